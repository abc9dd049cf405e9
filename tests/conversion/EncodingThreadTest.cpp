/*
 * Tests the encoding scheduler against a fake converter program that each source scripts through a
 * sibling ".steps" file. Tests let a waiting step go on by writing a gate file next to the source,
 * and read one line per converter start back from a ".starts" file. The fixture gives every test
 * its own temporary folder, a JobList with an MP3 profile, a scripted prompt and an event
 * recorder, then builds and starts an EncodingThread with chosen limits and scan period. Tests
 * drive it with Encode, Pause and Stop while changing which rows are checked, then poll with
 * Eventually for statuses, counters, run-end events and output names.
 */
#include "app/conversion/EncodingThread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/conversion/ConversionCommand.h"
#include "tests/config/MemoryProfile.h"
#include "tests/conversion/MediaFixtures.h"
#include "tests/conversion/ProcessTestSupport.h"

extern "C" {
#include <libavutil/log.h>
}

namespace tonecast::conversion {
namespace {

namespace fs = std::filesystem;
using testing::Eventually;
using testing::MediaFolder;
using tonecast::testing::MemoryProfile;
using tonecast::testing::Param;

// Answers questions from a script (No when it runs out) and records everything.
class ScriptedPrompt : public config::UserPrompt {
 public:
  // Records every question, then takes the oldest queued answer. With nothing queued the answer is
  // No, so an unplanned question declines. Answers must be queued before the call that asks,
  // because nothing here waits for one.
  bool AskYesNo(std::string_view text, config::MessageKind) override {
    std::lock_guard lock(lock_);
    questions_.emplace_back(text);
    if (answers_.empty()) return false;
    const bool answer = answers_.front();
    answers_.erase(answers_.begin());
    return answer;
  }
  // Only records; it never blocks, so a scheduler posting here carries on at once.
  void ShowMessage(std::string_view text, config::MessageKind) override {
    std::lock_guard lock(lock_);
    messages_.emplace_back(text);
  }
  // Queues answers in order; AskYesNo uses them first in, first out.
  void Answer(bool answer) {
    std::lock_guard lock(lock_);
    answers_.push_back(answer);
  }
  // Returns a copy so the test can read while the scheduler thread is still appending.
  std::vector<std::string> Questions() const {
    std::lock_guard lock(lock_);
    return questions_;
  }
  std::vector<std::string> Messages() const {
    std::lock_guard lock(lock_);
    return messages_;
  }

 private:
  // Mutable so the const getters can lock it.
  mutable std::mutex lock_;
  std::vector<bool> answers_;
  std::vector<std::string> questions_;
  std::vector<std::string> messages_;
};

// A message box that stays open until the test closes it.
class BlockingPrompt : public ScriptedPrompt {
 public:
  // Records the text through the base class first, then blocks until Close. A scheduler that
  // waited on a message would hang here, which is what the test built on this class detects. This
  // class has its own mutex, separate from the base class's private one, so Messages() still works
  // while a caller is blocked.
  void ShowMessage(std::string_view text, config::MessageKind kind) override {
    ScriptedPrompt::ShowMessage(text, kind);
    std::unique_lock lock(lock_);
    // The predicate copes with spurious wake-ups and with a Close that came before the wait.
    closed_.wait(lock, [&] { return close_; });
  }
  void Close() {
    std::lock_guard lock(lock_);
    close_ = true;
    closed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable closed_;
  bool close_ = false;
};

// The counters and the flag are atomic because the scheduler thread writes them while the test
// thread polls. tabs_enabled starts true, so a false value proves the scheduler turned the tabs
// off.
class RecordingEvents : public ConversionEvents {
 public:
  void JobChanged(const Job&) override { ++changes; }
  void RunEnded() override { ++runs_ended; }
  void FunctionTabsEnabled(bool enabled) override { tabs_enabled = enabled; }
  void MessagePosted(const std::string& text, config::MessageKind) override {
    std::lock_guard lock(messages_lock_);
    messages_.push_back(text);
  }
  std::vector<std::string> Messages() {
    std::lock_guard lock(messages_lock_);
    return messages_;
  }
  std::mutex messages_lock_;
  std::vector<std::string> messages_;  // guarded by messages_lock_
  std::atomic<int> changes{0};
  std::atomic<int> runs_ended{0};
  std::atomic<bool> tabs_enabled{true};
};

class EncodingThreadTest : public ::testing::Test {
 protected:
  // Keeps FFmpeg's log quiet while media files are probed.
  static void SetUpTestSuite() { av_log_set_level(AV_LOG_QUIET); }

  void SetUp() override {
    // The process id and a per-process counter give each test a folder of its own, even when
    // several test processes run in parallel.
    static int counter = 0;
    folder_ = fs::temp_directory_path() / ("tonecast-sched-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Clears anything left behind by an earlier process that had the same id.
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "in");
    output_ = (folder_ / "out").string();
    // Every added job gets this profile, which is why the outputs end in .mp3.
    list.SetCurrentProfile(MemoryProfile({Param("ab", "128", "128")}, "mp3", "mp3", "MP3"));
  }
  void TearDown() override {
    // The scheduler is destroyed before the folder, so its converters never lose their working
    // directory while they run.
    scheduler.reset();
    std::error_code ignored;
    // The error_code overload keeps TearDown from throwing when removal fails.
    fs::remove_all(folder_, ignored);
  }

  // A 2-second source whose converter follows `steps` (none: converts at once).
  std::string AddSource(const std::string& name, const std::string& steps = {}) {
    const fs::path source = folder_ / "in" / name;
    fs::copy_file(media / "tone.wav", source);
    // No ".steps" file means the fake converter writes its output at once.
    if (!steps.empty()) std::ofstream(source.string() + ".steps") << steps;
    // AddFile returns the new row, or a negative value when nothing was added.
    EXPECT_GE(list.AddFile(source.string()), 0);
    return source.string();
  }
  // Creates the gate file that a "wait:<gate>" step in the source's script waits for.
  void Release(const std::string& source, const std::string& gate = "go") {
    std::ofstream(source + "." + gate) << "";
  }
  // A missing ".starts" file gives an empty list, because getline fails at once on a stream that
  // did not open.
  std::vector<std::string> Starts(const std::string& source) {
    std::ifstream file(source + ".starts");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  void StartScheduler(SchedulerLimits limits = {}, std::chrono::milliseconds period = std::chrono::milliseconds(500),
                      std::string program = TONECAST_FAKE_CONVERTER) {
    EncodingOptions options;
    options.converter_program = program;
    options.working_directory = folder_;
    // The scheduler asks for the folder each time it needs one, under the lock, so a test can
    // change output_ in the middle of a run.
    options.output_folder = [this] {
      std::lock_guard lock(output_lock_);
      return output_;
    };
    // Returns a copy of naming on each call, so tests set naming before StartScheduler.
    options.naming = [this] { return naming; };
    options.period = period;
    scheduler = std::make_unique<EncodingThread>(list, prompt, events, options);
    // The limits are set before Start, so the first scan already uses them.
    scheduler->SetLimits(limits);
    scheduler->Start();
  }

  // The LockedRows guard holds the list lock until it goes out of scope at return.
  JobStatus StatusOf(int row) {
    const JobList::LockedRows rows = list.LockRows();
    return rows.JobAt(row).status;
  }
  // Both counters at zero means no converter is alive or running.
  bool AllCountersZero() { return scheduler->LiveCount() == 0 && scheduler->RunningCount() == 0; }
  int CountInStatus(JobStatus status) {
    const JobList::LockedRows rows = list.LockRows();
    int count = 0;
    for (int row = 0; row < rows.Count(); ++row) count += rows.JobAt(row).status == status ? 1 : 0;
    return count;
  }

  const MediaFolder& media = MediaFolder::Get();
  fs::path folder_;
  std::mutex output_lock_;
  std::string output_;  // guarded by output_lock_ once the scheduler runs
  NamingSettings naming;
  JobList list;
  ScriptedPrompt prompt;
  RecordingEvents events;
  // Declared last, so it is destroyed before the list, prompt and events it was given.
  std::unique_ptr<EncodingThread> scheduler;
};

TEST_F(EncodingThreadTest, OneRunningAtATimeAndPausingLetsTheNextOneStart) {
  // a reports 1 s of progress and then waits for its gate; b waits at once; c writes straight
  // away.
  const std::string a = AddSource("a.wav", "progress:1\nwait:go\nwrite\n");
  const std::string b = AddSource("b.wav", "wait:go\nwrite\n");
  const std::string c = AddSource("c.wav", "write\n");
  // With the second limit at 1, only one job encodes at a time in this test.
  StartScheduler({10, 1});
  scheduler->Encode();
  ASSERT_TRUE(Eventually([&] { return StatusOf(0) == JobStatus::kEncoding; }));
  EXPECT_EQ(StatusOf(1), JobStatus::kWaiting);
  EXPECT_EQ(StatusOf(2), JobStatus::kWaiting);
  EXPECT_TRUE(list.Row(0).selected);  // the started row becomes the selection
  EXPECT_FALSE(events.tabs_enabled);

  // Pausing the running job frees the running slot: b starts.
  list.SetChecked(1, false);
  list.SetChecked(2, false);
  scheduler->Pause();
  list.SetChecked(1, true);
  list.SetChecked(2, true);
  EXPECT_EQ(StatusOf(0), JobStatus::kPaused);
  const pid_t paused_pid = list.LockRows().JobAt(0).converter->ProcessId();
  // 'T' is the process-state letter for a stopped process: a's converter is suspended, not killed.
  EXPECT_TRUE(Eventually([&] { return testing::ProcessState(paused_pid) == 'T'; }));
  ASSERT_TRUE(Eventually([&] { return StatusOf(1) == JobStatus::kEncoding; }));
  // The suspended converter of a still counts as live, but only b counts as running.
  EXPECT_EQ(scheduler->LiveCount(), 2);
  EXPECT_EQ(scheduler->RunningCount(), 1);

  // Encoding the paused job again makes it pending until b ends.
  list.SetChecked(1, false);
  list.SetChecked(2, false);
  // Only a is checked here. The running slot is taken by b, so a becomes pending instead of being
  // resumed.
  scheduler->Encode();
  list.SetChecked(1, true);
  list.SetChecked(2, true);
  EXPECT_EQ(StatusOf(0), JobStatus::kPending);
  scheduler->Encode();  // again: still pending, never waiting with a suspended converter
  EXPECT_EQ(StatusOf(0), JobStatus::kPending);
  // 700 ms is longer than the 500 ms period, so at least one scan passes while a stays pending.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(StatusOf(0), JobStatus::kPending);
  // c stays waiting because b still holds the only running slot.
  EXPECT_EQ(StatusOf(2), JobStatus::kWaiting);

  // Once b ends, its slot goes to the pending a before the waiting c.
  Release(b);
  ASSERT_TRUE(Eventually([&] { return StatusOf(0) == JobStatus::kEncoding; }));
  Release(a);
  ASSERT_TRUE(Eventually([&] { return CountInStatus(JobStatus::kCompleted) == 3 && events.runs_ended == 1; }));
  EXPECT_TRUE(AllCountersZero());
  EXPECT_FALSE(scheduler->JobsStarted());
  // One start per source shows that a was resumed, not started again.
  for (const std::string& source : {a, b, c}) EXPECT_EQ(Starts(source).size(), 1u) << source;
  EXPECT_TRUE(fs::exists(output_ + "/a.mp3"));
  EXPECT_TRUE(fs::exists(output_ + "/c.mp3"));
  // Waits past another scan period so that a second end-of-run report would have time to show up.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(events.runs_ended, 1);  // reported once
}

TEST_F(EncodingThreadTest, AFreeSlotStartsTheNextJobWithoutWaitingForThePeriod) {
  std::vector<std::string> sources;
  for (int i = 0; i < 6; ++i) sources.push_back(AddSource("s" + std::to_string(i) + ".wav"));
  // With a one-minute period, only wake-ups can finish this batch in time.
  StartScheduler({10, 2}, std::chrono::minutes(1));
  scheduler->Encode();
  EXPECT_TRUE(Eventually([&] { return CountInStatus(JobStatus::kCompleted) == 6; }));
  EXPECT_TRUE(Eventually([&] { return AllCountersZero(); }));
}

TEST_F(EncodingThreadTest, FailuresEndAsFailWithExactCounters) {
  // The "exit:3" script makes the converter end with code 3 without writing any output.
  AddSource("bad.wav", "exit:3\n");
  AddSource("good.wav");
  StartScheduler({10, 2});
  scheduler->Encode();
  // The failed job still counts towards the end of the run.
  ASSERT_TRUE(Eventually([&] { return events.runs_ended == 1; }));
  EXPECT_EQ(StatusOf(0), JobStatus::kFailed);
  EXPECT_EQ(StatusOf(1), JobStatus::kCompleted);
  EXPECT_TRUE(AllCountersZero());
}

TEST_F(EncodingThreadTest, AConverterThatCannotStartFailsEveryJobAndTheRunStillEnds) {
  AddSource("a.wav");
  AddSource("b.wav");
  // The converter program path does not exist, so no job can start.
  StartScheduler({10, 1}, std::chrono::milliseconds(500), (folder_ / "no-such-xcoder").string());
  scheduler->Encode();
  ASSERT_TRUE(Eventually([&] { return events.runs_ended == 1; }));
  EXPECT_EQ(StatusOf(0), JobStatus::kFailed);
  EXPECT_EQ(StatusOf(1), JobStatus::kFailed);
  EXPECT_TRUE(AllCountersZero());
}

TEST_F(EncodingThreadTest, InvalidOutputFolderAbortsWaitingJobsButNotRunningOnes) {
  const std::string running = AddSource("run.wav", "wait:go\nwrite\n");
  AddSource("a.wav");
  AddSource("b.wav");
  StartScheduler({10, 1});
  // Only the first row is checked for the first Encode, so only it is queued and started.
  list.SetChecked(1, false);
  list.SetChecked(2, false);
  scheduler->Encode();
  ASSERT_TRUE(Eventually([&] { return StatusOf(0) == JobStatus::kEncoding; }));
  // A regular file named "blocker" means no directory can ever be created beneath it.
  std::ofstream(folder_ / "blocker") << "a file";
  {
    std::lock_guard lock(output_lock_);
    output_ = (folder_ / "blocker" / "sub").string();  // cannot be created
  }
  // Now only a and b are checked, so this Encode leaves the running job alone.
  list.SetChecked(0, false);
  list.SetChecked(1, true);
  list.SetChecked(2, true);
  scheduler->Encode();
  list.SetChecked(0, true);
  ASSERT_TRUE(Eventually([&] { return StatusOf(1) == JobStatus::kAborted && StatusOf(2) == JobStatus::kAborted; }));
  EXPECT_EQ(StatusOf(0), JobStatus::kEncoding);
  ASSERT_TRUE(Eventually([&] { return !events.Messages().empty(); }));
  // The error goes to ConversionEvents, not to the prompt.
  EXPECT_EQ(events.Messages().front(), "Output directory is not valid.: " + output_);
  EXPECT_TRUE(prompt.Messages().empty());  // posted, never waited for
  Release(running);
  ASSERT_TRUE(Eventually([&] { return StatusOf(0) == JobStatus::kCompleted; }));
  EXPECT_TRUE(Eventually([&] { return AllCountersZero(); }));
}

// The window closes while the scheduler has a message for it: the scheduler
// ends without anybody reading the message.
TEST_F(EncodingThreadTest, AMessageForTheUserNeverHoldsUpTheScheduler) {
  // Declared before the scheduler, so it outlives the scheduler's destruction on the closing
  // thread.
  BlockingPrompt blocking;
  AddSource("a.wav");
  {
    std::lock_guard lock(output_lock_);
    std::ofstream(folder_ / "blocker") << "a file";
    output_ = (folder_ / "blocker" / "sub").string();
  }
  EncodingOptions options;
  options.converter_program = TONECAST_FAKE_CONVERTER;
  options.output_folder = [this] {
    std::lock_guard lock(output_lock_);
    return output_;
  };
  // This scheduler uses the blocking prompt and has no working directory or period set.
  auto blocked = std::make_unique<EncodingThread>(list, blocking, events, options);
  blocked->Start();
  blocked->Encode();
  ASSERT_TRUE(Eventually([&] { return StatusOf(0) == JobStatus::kAborted; }));
  std::atomic<bool> ended{false};
  // Destroying the scheduler on another thread turns a hang into ended staying false instead of a
  // stuck test. The Close call afterwards frees a thread that did block, so join returns either
  // way.
  std::thread closing([&] {
    blocked.reset();
    ended = true;
  });
  // Taken before Close, so only a destructor that finished without Close counts as ending in time.
  const bool ended_in_time = Eventually([&] { return ended.load(); });
  blocking.Close();
  closing.join();
  EXPECT_TRUE(ended_in_time);
  // The blocking prompt never received a message, so the scheduler never waited on one.
  EXPECT_TRUE(blocking.Messages().empty());
}

TEST_F(EncodingThreadTest, StopAsksThenStopsConvertersAndCancelsTheEndOfRun) {
  // a and b both wait for gates, and c would finish at once if it ever started.
  const std::string a = AddSource("a.wav", "wait:go\nwrite\n");
  AddSource("b.wav", "wait:go\nwrite\n");
  AddSource("c.wav");
  StartScheduler({10, 1});
  scheduler->Encode();
  ASSERT_TRUE(Eventually([&] { return StatusOf(0) == JobStatus::kEncoding; }));
  // a became the selection when it started, so this pauses a and frees the slot for b.
  scheduler->PauseSelected();
  ASSERT_TRUE(Eventually([&] { return StatusOf(1) == JobStatus::kEncoding; }));

  // No is queued before Stop asks: Stop returns false and b keeps encoding.
  prompt.Answer(false);
  EXPECT_FALSE(scheduler->Stop());
  EXPECT_EQ(StatusOf(1), JobStatus::kEncoding);
  EXPECT_TRUE(scheduler->JobsStarted());

  // Yes to the second question: Stop goes ahead and returns true.
  prompt.Answer(true);
  EXPECT_TRUE(scheduler->Stop());
  ASSERT_EQ(prompt.Questions().size(), 2u);
  EXPECT_EQ(prompt.Questions()[0], "Are you sure to stop encoding?");
  EXPECT_TRUE(Eventually([&] { return AllCountersZero(); }));
  EXPECT_EQ(StatusOf(0), JobStatus::kAborted);  // was paused: 8, then the stop's exit code
  EXPECT_EQ(StatusOf(1), JobStatus::kAborted);
  // c never started, so Stop leaves it idle.
  EXPECT_EQ(StatusOf(2), JobStatus::kIdle);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // No end of run is reported after a stop, even after another scan period.
  EXPECT_EQ(events.runs_ended, 0);
  EXPECT_TRUE(Starts(folder_ / "in/c.wav").empty());
  (void)a;
}

TEST_F(EncodingThreadTest, ReencodeQuestionDecidesForCompletedJobs) {
  const std::string a = AddSource("a.wav");
  StartScheduler({10, 1});
  // Nothing has completed yet, so this first Encode asks no question.
  scheduler->Encode();
  ASSERT_TRUE(Eventually([&] { return events.runs_ended == 1; }));
  EXPECT_TRUE(prompt.Questions().empty());

  // The re-encode question is asked inside Encode: one question is recorded as soon as Encode
  // returns, and No leaves the row completed.
  prompt.Answer(false);
  scheduler->Encode();
  EXPECT_EQ(prompt.Questions().size(), 1u);
  EXPECT_EQ(StatusOf(0), JobStatus::kCompleted);
  prompt.Answer(true);
  scheduler->Encode();
  ASSERT_TRUE(Eventually([&] { return events.runs_ended == 2; }));
  // Not overwriting: the second run got its own name.
  EXPECT_EQ(Starts(a), (std::vector<std::string>{output_ + "/a.mp3", output_ + "/a-1.mp3"}));
}

TEST_F(EncodingThreadTest, LiveJobsNeverShareAnOutputEvenWhenOverwriting) {
  // Overwriting is on, yet two jobs alive at the same time must still get different names.
  naming.overwrite = true;
  fs::create_directories(folder_ / "in/other");
  const std::string first = AddSource("song.wav", "wait:go\nwrite\n");
  fs::copy_file(media / "tone.wav", folder_ / "in/other/song.wav");
  std::ofstream((folder_ / "in/other/song.wav").string() + ".steps") << "wait:go\nwrite\n";
  // Added directly because AddSource only copies into the top of the "in" folder, where the name
  // would clash.
  list.AddFile((folder_ / "in/other/song.wav").string());
  StartScheduler({10, 2});
  scheduler->Encode();
  ASSERT_TRUE(Eventually([&] { return scheduler->RunningCount() == 2; }));
  const std::string second = (folder_ / "in/other/song.wav").string();
  ASSERT_TRUE(Eventually([&] { return Starts(first).size() == 1 && Starts(second).size() == 1; }));
  EXPECT_EQ(Starts(first).front(), output_ + "/song.mp3");
  EXPECT_EQ(Starts(second).front(), output_ + "/song-1.mp3");
  Release(first);
  Release(second);
  ASSERT_TRUE(Eventually([&] { return events.runs_ended == 1; }));
  // Overwriting once they are done: the same names again.
  const auto rerun = [&] {
    // Yes to the re-encode question, so both completed jobs run again.
    prompt.Answer(true);
    scheduler->Encode();
  };
  rerun();
  ASSERT_TRUE(Eventually([&] { return events.runs_ended == 2; }));
  // With no other live job using the name, the overwrite setting gives song.mp3 again.
  EXPECT_EQ(Starts(first).back(), output_ + "/song.mp3");
}

TEST_F(EncodingThreadTest, OverwritingKeepsTheOldOutputWhenTheNewRunFails) {
  naming.overwrite = true;
  fs::create_directories(output_);
  // An earlier output with the name the job would write, which the failed run must leave as it is.
  std::ofstream(output_ + "/song.mp3") << "the old output";
  AddSource("song.wav", "exit:3\n");
  StartScheduler({10, 1});
  scheduler->Encode();
  ASSERT_TRUE(Eventually([&] { return events.runs_ended == 1; }));
  EXPECT_EQ(StatusOf(0), JobStatus::kFailed);
  std::ifstream old(output_ + "/song.mp3");
  const std::string content((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "the old output");
}

TEST_F(EncodingThreadTest, OverallProgressCountsReportedTimeAndFailedJobs) {
  const std::string a = AddSource("a.wav", "progress:1\nwait:go\nwrite\n");
  AddSource("b.wav", "exit:1\n");
  StartScheduler({10, 2});
  // Before any run there is no converter, so progress is 0.
  EXPECT_EQ(scheduler->OverallProgress(), 0);
  scheduler->Encode();
  // a: 1 of 2 s, b failed: its whole 2 s count as done.
  ASSERT_TRUE(Eventually([&] { return scheduler->OverallProgress() == 75; }));
  Release(a);
  ASSERT_TRUE(Eventually([&] { return events.runs_ended == 1; }));
  EXPECT_EQ(scheduler->OverallProgress(), 0);  // no converter left
}

TEST_F(EncodingThreadTest, EncodeAgainDuringARunCountsOnlyTheNewRunsJobs) {
  const std::string a = AddSource("a.wav", "progress:1\nwait:go\nwrite\n");
  StartScheduler({10, 2});
  scheduler->Encode();
  ASSERT_TRUE(Eventually([&] { return scheduler->OverallProgress() == 50; }));
  // b is added after the first Encode, so it is idle until the next Encode.
  const std::string b = AddSource("b.wav", "progress:0.5\nwait:go\nwrite\n");
  // a is still running and ticked: it is left alone and belongs to the old run.
  scheduler->Encode();
  ASSERT_TRUE(Eventually([&] {
    const JobList::LockedRows rows = list.LockRows();
    // Waits until b's converter has reported 0.5 s, so the progress value checked next is settled.
    return rows.JobAt(1).converter != nullptr && rows.JobAt(1).converter->LastReportedTime() == 0.5;
  }));
  // b: 0.5 of 2 s; a's second done would make it 37.
  EXPECT_EQ(scheduler->OverallProgress(), 25);
  EXPECT_EQ(StatusOf(0), JobStatus::kEncoding);
  Release(a);
  Release(b);
  ASSERT_TRUE(Eventually([&] { return AllCountersZero(); }));
}

// Commands from another thread while converters start and end: run under
// ThreadSanitizer, this shows the statuses and counters are shared safely.
TEST_F(EncodingThreadTest, CommandsRacingTheScanAndExitsKeepCountersExact) {
  // Rows 0, 3, 6 and 9 get the failing script; the other eight write an output.
  for (int i = 0; i < 12; ++i) AddSource("r" + std::to_string(i) + ".wav", i % 3 == 0 ? "sleep:30\nexit:2\n" : "sleep:20\nwrite\n");
  // Four live, two running, and a 20 ms scan period so that scans overlap the commands often.
  StartScheduler({4, 2}, std::chrono::milliseconds(20));
  std::atomic<bool> done{false};
  std::thread commands([&] {
    for (int round = 0; round < 25 && !done; ++round) {
      scheduler->Encode();
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      if (round % 4 == 1) scheduler->Pause();
      if (round % 4 == 2) scheduler->PauseSelected();
      if (round % 7 == 3) scheduler->StopSelected();
      (void)scheduler->OverallProgress();
      (void)scheduler->Buttons();
    }
  });
  // Reads every row view while the other threads change them, to take part in the race.
  std::thread viewer([&] {
    while (!done) {
      for (int row = 0; row < list.RowCount(); ++row) (void)list.Row(row);
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  commands.join();
  // Let every queued or paused job run to its end.
  prompt.Answer(false);
  scheduler->Encode();
  const bool settled = Eventually([&] {
    return CountInStatus(JobStatus::kCompleted) + CountInStatus(JobStatus::kFailed) == 12;
  });
  done = true;
  viewer.join();
  EXPECT_TRUE(settled);
  EXPECT_TRUE(Eventually([&] { return AllCountersZero(); }));
  // Exactly the four rows with the failing script end as failed.
  EXPECT_EQ(CountInStatus(JobStatus::kFailed), 4);
}

}  // namespace
}  // namespace tonecast::conversion
