/*
 * Tests JobList, the table of conversion jobs: adding files, folders, cue sheets and dropped
 * paths, each probed for its duration, type and tags into a profile owned by that job. Other tests
 * cover checking and selection, removal that stops a running converter, the queries the scheduler
 * makes, and choosing or copying profiles. The fixture sets an MP3 profile whose empty tag
 * parameters are filled from each added file's tags. Row() gives a snapshot view, while LockRows
 * and TryLockRows give locked access to the Job objects themselves, and some tests use them from
 * several threads.
 */
#include "app/conversion/JobList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/config/MemoryProfile.h"
#include "tests/conversion/MediaFixtures.h"
#include "tests/conversion/ProcessTestSupport.h"

extern "C" {
#include <libavutil/log.h>
}

namespace tonecast::conversion {
namespace {

using tonecast::testing::MemoryProfile;
using tonecast::testing::Param;
using testing::MediaFolder;

// The tag parameters are left empty so the probed tags fill them, next to the audio settings.
std::vector<config::ProfileParameter> TagAndAudioParameters() {
  return {Param("title", "", ""),  Param("author", "", ""), Param("album", "", ""),
          Param("year", "", ""),   Param("ar", "44100", "44100"), Param("ab", "128", "128"),
          Param("ac", "2", "2"),   Param("acodec", "mp3", "mp3"), Param("vol_factor", "", "")};
}

class RecordingStatusSink : public StatusSink {
 public:
  void ShowStatus(std::string text) override { texts.push_back(std::move(text)); }
  std::vector<std::string> texts;
};

class RecordingObserver : public JobListObserver {
 public:
  void RowInserted(int row) override { events.push_back("insert " + std::to_string(row)); }
  void RowRemoved(int row) override { events.push_back("remove " + std::to_string(row)); }
  // The column is recorded as its integer value.
  void CellChanged(int row, JobColumn column) override {
    events.push_back("cell " + std::to_string(row) + "/" + std::to_string(static_cast<int>(column)));
  }
  std::vector<std::string> events;
};

class JobListTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { av_log_set_level(AV_LOG_QUIET); }
  // Each test starts with "MP3 128k" as the current profile, so every new row gets a copy of it.
  void SetUp() override { list.SetCurrentProfile(MemoryProfile(TagAndAudioParameters(), "mp3", "mp3", "MP3 128k")); }

  const MediaFolder& media = MediaFolder::Get();
  JobList list;
};

TEST_F(JobListTest, AddedFileShowsItsCellsAndOwnsAProfileWithItsTags) {
  ASSERT_EQ(list.AddFile(media / "tone.wav"), 0);
  const JobRowView row = list.Row(0);
  // New rows start checked but not selected.
  EXPECT_TRUE(row.checked);
  EXPECT_FALSE(row.selected);
  EXPECT_EQ(row.source_path, media / "tone.wav");
  EXPECT_EQ(row.name, "tone");
  EXPECT_EQ(row.duration, "00:00:02");
  EXPECT_EQ(row.type, "wav");
  // The target cell shows the format in capitals, not the profile's name.
  EXPECT_EQ(row.target, "MP3");
  EXPECT_EQ(row.status.text, "-");

  // The guard keeps the list locked until the end of the test.
  auto rows = list.LockRows();
  Job& job = rows.JobAt(0);
  EXPECT_EQ(job.volume, 50);
  EXPECT_EQ(job.status, JobStatus::kIdle);
  EXPECT_EQ(job.converter, nullptr);
  ASSERT_NE(job.profile, nullptr);
  EXPECT_EQ(job.profile->GetValue("title"), "Sine Song");
  EXPECT_EQ(job.profile->GetValue("author"), "Tone Maker");
  EXPECT_EQ(job.profile->GetValue("year"), "1999");
  // The target file name is the source's stem with the profile's extension.
  EXPECT_EQ(job.target_file_name, "tone.mp3");
}

TEST(JobListStartUp, RowsAddedBeforeAnyProfileTakeTheFirstCurrentOne) {
  av_log_set_level(AV_LOG_QUIET);
  JobList list;
  ASSERT_EQ(list.AddFile(MediaFolder::Get() / "tone.wav"), 0);
  // Without a profile a row shows no target; the first SetCurrentProfile fills in rows that have
  // none.
  EXPECT_EQ(list.Row(0).target, "");
  list.SetCurrentProfile(MemoryProfile(TagAndAudioParameters(), "mp3", "mp3", "MP3 128k"));
  EXPECT_EQ(list.Row(0).target, "MP3");
  auto rows = list.LockRows();
  ASSERT_NE(rows.JobAt(0).profile, nullptr);
  EXPECT_EQ(rows.JobAt(0).profile->GetValue("title"), "Sine Song");
  EXPECT_EQ(rows.JobAt(0).target_file_name, "tone.mp3");
}

TEST_F(JobListTest, SameFileTwiceGivesIndependentJobsAndPositionsClamp) {
  EXPECT_EQ(list.AddFile(media / "tone.wav"), 0);
  // Position 0 puts the new row first, and 99 is beyond the end so it clamps to the last place,
  // row 2.
  EXPECT_EQ(list.AddFile(media / "tone.mp3", 0), 0);
  EXPECT_EQ(list.AddFile(media / "tone.wav", 99), 2);
  ASSERT_EQ(list.RowCount(), 3);
  EXPECT_EQ(list.Row(0).type, "mp3");
  auto rows = list.LockRows();
  // Changing one job's profile leaves the other copy untouched, because each row owns its own
  // profile.
  rows.JobAt(1).profile->SetValue("title", "changed");
  EXPECT_EQ(rows.JobAt(2).profile->GetValue("title"), "Sine Song");
  EXPECT_NE(rows.JobAt(1).profile.get(), rows.JobAt(2).profile.get());
}

TEST_F(JobListTest, FilesThatCannotBeProbedAreUnknownRows) {
  // Unreadable content, a file that does not exist, and an empty file are each still added as a
  // row.
  media.Write("broken.mp3", std::string(2000, '\x17'));
  for (const std::string& path : {media / "broken.mp3", media / "gone.wav", media.Write("z.wav", "").string()}) {
    SCOPED_TRACE(path);
    const int row = list.AddFile(path);
    ASSERT_GE(row, 0);
    const JobRowView view = list.Row(row);
    EXPECT_EQ(view.status.text, "Unknown file");
    EXPECT_EQ(view.status.text_colour, kUnknownFileTextColour);
    EXPECT_EQ(view.duration, "00:00:00");
  }
  EXPECT_EQ(list.RowCount(), 3);
}

TEST_F(JobListTest, CueSheetAddsOneRowPerTrackWithStatusTexts) {
  // Cue times are minutes:seconds:frames, so the tracks start at 0, 4 and 9 seconds.
  const auto sheet = media.Write("list.cue",
                                 "TITLE \"Album\"\nPERFORMER \"Band\"\nFILE \"Whole Album.wav\" WAVE\n"
                                 "TRACK 01 AUDIO\nTITLE \"First\"\nINDEX 01 00:00:00\n"
                                 "TRACK 02 AUDIO\nTITLE \"Second\"\nINDEX 01 00:04:00\n"
                                 "TRACK 03 AUDIO\nTITLE \"Third\"\nINDEX 01 00:09:00\n");
  RecordingStatusSink sink;
  int pumped = 0;
  list.SetStatusSink(&sink);
  // The pump is called once per track, so the window can keep handling events during a long load.
  list.SetMessagePump([&] { ++pumped; });
  list.AddFile(media / "tone.wav");
  // The result is the first track's row, 1: the position argument is not used for cue sheets.
  EXPECT_EQ(list.AddFile(sheet.string(), 0), 1);  // tracks go to the end
  ASSERT_EQ(list.RowCount(), 4);
  const std::string names[] = {"First", "Second", "Third"};
  for (int i = 1; i <= 3; ++i) {
    const JobRowView row = list.Row(i);
    // Each track's source is the sheet path followed by "|" and the track number.
    EXPECT_EQ(row.source_path, sheet.string() + "|" + std::to_string(i));
    EXPECT_EQ(row.name, names[i - 1]);
    EXPECT_EQ(row.status.text, "-");
  }
  // Track 2 runs from 4 s to 9 s, so its duration is 5 s.
  EXPECT_EQ(list.Row(2).duration, "00:00:05");
  EXPECT_EQ(list.LockRows().JobAt(2).profile->GetValue("album"), "Album");
  EXPECT_EQ(sink.texts, (std::vector<std::string>{"Add " + sheet.string() + "|1...",
                                                  "Add " + sheet.string() + "|2...",
                                                  "Add " + sheet.string() + "|3...",
                                                  "Load Finished!"}));
  EXPECT_EQ(pumped, 3);

  sink.texts.clear();
  // A sheet with a track of no lines, and a sheet with only a data track, both return -1, add no
  // row and post no status text.
  for (const char* bad_text : {"TITLE x\nTRACK 01 AUDIO\n",  // a track of no lines
                               "FILE \"d.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"}) {
    const auto bad = media.Write("bad.cue", bad_text);
    EXPECT_EQ(list.AddFile(bad.string()), -1);
    EXPECT_EQ(list.RowCount(), 4);
    EXPECT_TRUE(sink.texts.empty());
  }
}

TEST_F(JobListTest, CueSheetWithADataTrackAddsItsAudioTracksTaggedFromItsRemarks) {
  const auto sheet = media.Write("mixed.cue",
                                 "REM GENRE \"Hard Rock\"\nREM DATE 1999/05/01\nREM COMMENT \"Ripper v1.6\"\n"
                                 "TITLE \"Album\"\nFILE \"Whole Album.wav\" WAVE\n"
                                 "TRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
                                 "TRACK 02 AUDIO\nTITLE \"Second\"\nINDEX 01 00:04:00\n"
                                 "TRACK 03 AUDIO\nTITLE \"Third\"\nINDEX 01 00:09:00\n");
  std::vector<config::ProfileParameter> parameters = TagAndAudioParameters();
  parameters.push_back(Param("genre", "", ""));
  parameters.push_back(Param("comment", "", ""));
  // genre and comment are added to the profile so the sheet's remarks have parameters to fill.
  list.SetCurrentProfile(MemoryProfile(parameters, "mp3", "mp3", "MP3 128k"));
  ASSERT_EQ(list.AddFile(sheet.string()), 0);
  ASSERT_EQ(list.RowCount(), 2);
  // Sources keep the sheet's numbering, data track counted.
  EXPECT_EQ(list.Row(0).source_path, sheet.string() + "|2");
  EXPECT_EQ(list.Row(1).source_path, sheet.string() + "|3");
  // Track 2 still runs from 4 s to the next index at 9 s, so its duration is 5 s.
  EXPECT_EQ(list.Row(0).duration, "00:00:05");
  // The window's way (probed on a worker, then inserted) gives the same rows.
  list.InsertPrepared(list.PrepareRows(sheet.string()));
  ASSERT_EQ(list.RowCount(), 4);
  EXPECT_EQ(list.Row(2).source_path, sheet.string() + "|2");
  EXPECT_EQ(list.Row(3).source_path, sheet.string() + "|3");
  auto rows = list.LockRows();
  const auto& profile = *rows.JobAt(1).profile;
  EXPECT_EQ(profile.GetValue("title"), "Third");
  EXPECT_EQ(profile.GetValue("genre"), "Hard Rock");
  // The year comes from the REM DATE remark.
  EXPECT_EQ(profile.GetValue("year"), "1999");
  EXPECT_EQ(profile.GetValue("comment"), "Ripper v1.6");
}

TEST_F(JobListTest, CueTrackWithoutItsAudioFileIsUnknownAndItsProfileGetsNoTags) {
  const auto sheet = media.Write("orphan.cue",
                                 "TITLE \"Lost\"\nFILE \"nowhere.wav\" WAVE\n"
                                 "TRACK 01 AUDIO\nTITLE \"Gone\"\nINDEX 01 00:00:00\n");
  ASSERT_EQ(list.AddFile(sheet.string()), 0);
  EXPECT_EQ(list.Row(0).name, "Gone");
  EXPECT_EQ(list.Row(0).status.text, "Unknown file");
  // With its audio file missing, the track takes its name from the sheet but gets no tags, not
  // even the sheet's title.
  EXPECT_EQ(list.LockRows().JobAt(0).profile->GetValue("title"), "");
}

TEST_F(JobListTest, FolderAndDroppedPathsAddOnlyMediaFiles) {
  const std::filesystem::path folder = media.path() / "folder";
  std::filesystem::create_directories(folder / "sub");
  std::filesystem::copy_file(media / "tone.wav", folder / "a.WAV", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(media / "tone.mp3", folder / "b.mp3", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(media / "tone.wav", folder / "sub" / "c.wav", std::filesystem::copy_options::overwrite_existing);
  std::ofstream(folder / "notes.txt") << "text";
  std::ofstream(folder / "Track01.cda") << "cda";
  // Only media files in the folder are counted; a folder that does not exist adds nothing and
  // returns 0.
  EXPECT_EQ(list.AddFolder(folder), 2);
  EXPECT_EQ(list.AddFolder(media.path() / "no-such-folder"), 0);

  const std::vector<std::string> dropped = {(folder / "sub").string(), (folder / "sub" / "c.wav").string(),
                                            (folder / "missing.wav").string(), (folder / "notes.txt").string()};
  // The folder and the missing file add nothing; the rest is probed on a worker,
  // as the window does, and inserted in the order given.
  EXPECT_EQ(JobList::DroppableFiles(dropped).size(), 2u);
  std::vector<JobList::PreparedRows> prepared;
  // PrepareRows runs on a worker thread, and the rows are inserted on this thread afterwards.
  std::thread worker([&] {
    for (const std::string& file : JobList::DroppableFiles(dropped)) prepared.push_back(list.PrepareRows(file));
  });
  worker.join();
  for (JobList::PreparedRows& rows : prepared) list.InsertPrepared(std::move(rows));
  ASSERT_EQ(list.RowCount(), 4);
  EXPECT_EQ(list.Row(2).name, "c");
  // notes.txt cannot be probed, so it becomes an "Unknown file" row.
  EXPECT_EQ(list.Row(3).status.text, "Unknown file");
}

TEST_F(JobListTest, RemovingARunningJobStopsItsConverter) {
  list.AddFile(media / "tone.wav");
  list.AddFile(media / "tone.mp3");
  list.AddFile(media / "tone.ogg");
  std::atomic<int> exit_code{-12345};
  {
    auto rows = list.LockRows();
    Job& job = rows.JobAt(1);
    // The callback stores the exit code it is given; the atomic lets the converter's thread write
    // it while this thread reads.
    job.converter = std::make_unique<ConverterProcess>(
        [&](ConverterProcess&, int code) { exit_code = code; });
    // Run returns 1 once the scripted converter has started.
    ASSERT_EQ(job.converter->Run(testing::Script({"sleep:20000"})), 1);
    job.status = JobStatus::kEncoding;
  }
  RecordingObserver observer;
  // The observer is set after the rows are added, so only the removals are recorded.
  list.SetObserver(&observer);
  list.SetSelected(0, true);
  list.SetSelected(1, true);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(list.RemoveSelected(), 2);
  // The converter is stopped, not waited for: the long sleep would take far more than 10 s.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(exit_code.load(), 0xffff);
  ASSERT_EQ(list.RowCount(), 1);
  EXPECT_EQ(list.Row(0).type, "ogg");
  // Rows are removed from the highest index down, so each index reported is still valid when it is
  // removed.
  EXPECT_EQ(observer.events, (std::vector<std::string>{"remove 1", "remove 0"}));
}

TEST_F(JobListTest, CheckSelectAndTheSchedulersQueries) {
  for (int i = 0; i < 4; ++i) list.AddFile(media / "tone.wav");
  list.UncheckAll();
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(list.Row(i).checked);
  list.CheckAll();
  list.SelectAll();
  EXPECT_TRUE(list.Row(3).checked && list.Row(3).selected);
  list.UnselectAll();
  EXPECT_FALSE(list.Row(0).selected);

  // With the argument true, waiting jobs count as active; without it they do not.
  EXPECT_FALSE(list.AnyJobActive(true));
  list.LockRows().JobAt(2).status = JobStatus::kWaiting;
  EXPECT_FALSE(list.AnyJobActive());
  EXPECT_TRUE(list.AnyJobActive(true));
  list.SetSelected(2, true);
  // A waiting job is in progress but not active; a pending one is both.
  EXPECT_FALSE(list.AnySelectedActive());
  EXPECT_TRUE(list.AnySelectedInProgress());
  list.LockRows().JobAt(2).status = JobStatus::kPending;
  EXPECT_TRUE(list.AnySelectedActive());
  list.LockRows().JobAt(2).status = JobStatus::kCompleted;
  EXPECT_FALSE(list.AnySelectedInProgress());

  // A null converter never matches a row.
  EXPECT_EQ(list.FindRow(nullptr), -1);
  list.LockRows().JobAt(3).converter = std::make_unique<ConverterProcess>();
  const ConverterProcess* converter = list.LockRows().JobAt(3).converter.get();
  EXPECT_EQ(list.FindRow(converter), 3);
  ConverterProcess stranger;
  // FindRow compares pointers, so a converter that is not in any row gives -1.
  EXPECT_EQ(list.FindRow(&stranger), -1);
}

class RecordingLogSink : public LogSink {
 public:
  void ClearLog() override { lines.clear(); }
  void AppendLogLine(std::string text, LogLineKind) override { lines.push_back(std::move(text)); }
  std::vector<std::string> lines;
};

TEST_F(JobListTest, SelectedJobsConverterGetsTheLogAndStatusViews) {
  list.AddFile(media / "tone.wav");
  list.AddFile(media / "tone.mp3");
  {
    auto rows = list.LockRows();
    for (int row : {0, 1}) {
      Job& job = rows.JobAt(row);
      job.converter = std::make_unique<ConverterProcess>();
      // Each script writes one error line to the converter's stderr, which becomes the job's log.
      ASSERT_EQ(job.converter->Run(testing::Script({"err:|Error>>> row " + std::to_string(row) + "\\n"})), 1);
      // Waits for the exit while the rows are locked, so both logs are complete before the views
      // are asked for.
      ASSERT_TRUE(job.converter->WaitForExit(testing::kGenerousWait));
    }
    rows.JobAt(0).status = JobStatus::kFailed;
    rows.JobAt(1).status = JobStatus::kWaiting;  // queued again: nothing to show
  }
  RecordingLogSink log;
  RecordingStatusSink status;
  log.lines = {"stale"};
  // The stale line is cleared before row 0's log is shown, and the call returns 2.0 for this
  // two-second source.
  EXPECT_DOUBLE_EQ(list.ShowSelectedJob(0, &log, &status), 2.0);
  EXPECT_EQ(log.lines, std::vector<std::string>{"row 0"});
  EXPECT_EQ(status.texts, std::vector<std::string>{""});

  list.ShowSelectedJob(1, &log, &status);
  EXPECT_TRUE(log.lines.empty());
  // A row index past the end returns 0.
  EXPECT_EQ(list.ShowSelectedJob(7, &log, &status), 0);
}

TEST_F(JobListTest, ChosenProfileReplacesOtherNamedProfilesOfSelectedJobs) {
  for (int i = 0; i < 3; ++i) list.AddFile(media / "tone.wav");
  // The job keeps this edited bitrate when a profile with its own name is chosen.
  list.LockRows().JobAt(0).profile->SetValue("ab", "320");  // same name: kept as it is
  list.SetSelected(0, true);
  list.SetSelected(1, true);
  // Choosing the profile both selected jobs already use leaves them unchanged.
  list.ChooseProfile(MemoryProfile(TagAndAudioParameters(), "mp3", "mp3", "MP3 128k"));
  // A differently named profile replaces the selected jobs' profiles but keeps their tags and
  // renames their targets.
  list.ChooseProfile(MemoryProfile(TagAndAudioParameters(), "ogg", "ogg", "Vorbis"));
  EXPECT_EQ(list.Row(0).target, "OGG");
  EXPECT_EQ(list.Row(2).target, "MP3");  // not selected
  auto rows = list.LockRows();
  EXPECT_EQ(rows.JobAt(1).profile->GetName(), "Vorbis");
  EXPECT_EQ(rows.JobAt(1).profile->GetValue("title"), "Sine Song");
  EXPECT_EQ(rows.JobAt(1).target_file_name, "tone.ogg");
  EXPECT_EQ(rows.JobAt(2).profile->GetName(), "MP3 128k");
}

TEST_F(JobListTest, ChosenProfileOfTheSameNameLeavesTheJobsOwn) {
  list.AddFile(media / "tone.wav");
  list.LockRows().JobAt(0).profile->SetValue("ab", "320");
  list.SetSelected(0, true);
  list.ChooseProfile(MemoryProfile(TagAndAudioParameters(), "mp3", "mp3", "MP3 128k"));
  EXPECT_EQ(list.LockRows().JobAt(0).profile->GetValue("ab"), "320");
  // The current profile decides only the profile of rows added after it.
  list.SetCurrentProfile(MemoryProfile(TagAndAudioParameters(), "flac", "flac", "FLAC"));
  EXPECT_EQ(list.Row(list.AddFile(media / "tone.wav")).target, "FLAC");
}

TEST_F(JobListTest, ConfigureToAllCopiesTheFirstSelectedJobsSettingsButNotItsTags) {
  list.AddFile(media / "tone.wav");
  list.AddFile(media / "tone.ogg");
  list.AddFile(media / "tone.mp3");
  {
    auto rows = list.LockRows();
    Job& model = rows.JobAt(1);
    model.profile = std::make_unique<MemoryProfile>(TagAndAudioParameters(), "ogg", "ogg", "Vorbis");
    model.profile->SetValue("ab", "192");
    model.profile->SetValue("ar", "48000");
    model.profile->SetValue("title", "Ogg Title");
    model.volume = 37;
  }
  // With no row selected there is no model job, so nothing is copied and the call returns false.
  EXPECT_FALSE(list.ConfigureToAll());  // nothing selected
  list.SetSelected(1, true);
  list.SetSelected(2, true);
  // Row 1, the first selected row, is the model; its settings are copied to row 0 as well, even
  // though row 0 is not selected.
  EXPECT_TRUE(list.ConfigureToAll());
  auto rows = list.LockRows();
  for (int row : {0, 2}) {
    SCOPED_TRACE(row);
    const Job& job = rows.JobAt(row);
    EXPECT_EQ(job.profile->GetName(), "Vorbis");
    EXPECT_EQ(job.volume, 37);
    EXPECT_EQ(job.profile->GetValue("ab"), "192");
    EXPECT_EQ(job.profile->GetValue("ar"), "48000");
    // The volume of 37 is carried over as a vol_factor of 75%.
    EXPECT_EQ(job.profile->GetValue("vol_factor"), "75%");
    EXPECT_NE(job.profile->GetValue("title"), "Ogg Title");
  }
  // Each job keeps its own tags: row 0 still has its probed title.
  EXPECT_EQ(rows.JobAt(0).profile->GetValue("title"), "Sine Song");
  EXPECT_EQ(rows.JobAt(0).target_file_name, "tone.ogg");
}

TEST_F(JobListTest, SchedulerTryLockSkipsWhileTheListIsBusy) {
  list.AddFile(media / "tone.wav");
  {
    auto held = list.LockRows();
    // The try is made from another thread, because locking a std::mutex again from the thread that
    // holds it is undefined.
    std::thread other([&] { EXPECT_FALSE(list.TryLockRows().has_value()); });
    other.join();
  }
  EXPECT_TRUE(list.TryLockRows().has_value());

  // A scheduler thread polls and changes statuses while rows are added and removed.
  std::atomic<bool> stop{false};
  std::thread scheduler([&] {
    while (!stop) {
      // Rows are only changed when the lock is free at once, the way the scheduler skips a busy
      // list.
      if (auto rows = list.TryLockRows()) {
        for (int i = 0; i < rows->Count(); ++i) {
          if (rows->Checked(i) && rows->JobAt(i).status == JobStatus::kIdle) {
            rows->JobAt(i).status = JobStatus::kWaiting;
          }
        }
      }
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 10; ++i) {
    // Each round appends a row and removes row 0, so the list goes back to one row every time.
    list.AddFile(media / "tone.wav");
    list.SetSelected(0, true);
    list.RemoveSelected();
    (void)list.Row(0);
  }
  // The last added row is checked and idle, so the polling thread eventually marks it waiting.
  EXPECT_TRUE(testing::Eventually([&] { return list.Row(0).status.text == "Waiting"; }));
  stop = true;
  scheduler.join();
  EXPECT_EQ(list.RowCount(), 1);
}

}  // namespace
}  // namespace tonecast::conversion
