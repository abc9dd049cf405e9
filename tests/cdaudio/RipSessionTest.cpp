// The rip session with a stand-in converter: one process per track, names and
// folders, failures, the re-rip question, pause, resume and stop, and the hold on
// the drive.
#include "app/cdaudio/RipSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/config/LanguageManager.h"
#include "tests/config/MemoryProfile.h"
#include "tests/config/ScratchFolder.h"
#include "tests/config/ScriptedPrompt.h"

namespace tonecast::cdaudio {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Records each drive call as a word, so a test can compare their exact order; LockMedium returns 1
// for every call.
class RecordingDrive : public RipDriveControl {
 public:
  int LockMedium(bool prevent) override {
    calls.push_back(prevent ? "lock" : "unlock");
    return 1;
  }
  void ToggleDoor() override { calls.push_back("door"); }
  std::vector<std::string> calls;  // written by the owner and, at the end, by the worker; read after the rip
};

// Keeps finished track numbers in arrival order; both methods take the mutex, so finished() may be
// read while the worker still calls TrackFinished.
class CollectingListener : public RipListener {
 public:
  void TrackFinished(const RipTrackOutcome& outcome) override {
    std::lock_guard lock(lock_);
    finished_.push_back(outcome.track_number);
  }
  std::vector<int> finished() const {
    std::lock_guard lock(lock_);
    return finished_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<int> finished_;
};

// A three-track disc whose root is a folder, so that each track's steps file can
// lie beside its source name.
class RipSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // English texts, so row states read as the words the tests compare, such as Completed, Fail,
    // Pause and Abort.
    config::LanguageManager::Shared().SetLanguageFromLines("english", {});
    disc_ = scratch_ / "disc";
    fs::create_directories(disc_);
    DiscToc toc;
    toc.first_track = 1;
    toc.last_track = 3;
    // Tracks start 7500 sectors apart, 100 seconds each at 75 sectors a second, and the last ends
    // at the lead-out, 22500.
    toc.tracks = {{1, 0, true}, {2, 7500, true}, {3, 15000, true}};
    toc.leadout_lsn = 22500;
    // The root ends in a slash, so each track's source is disc_/Track0N.cda, the name that Steps
    // and Touch build their files beside.
    model_.Load(toc, DiscInfo{}, disc_.string() + "/", RipProfileValues{});
    settings_.output_root = (scratch_ / "music").string();
  }

  void Steps(int track, const std::string& steps) {
    std::ofstream(disc_ / ("Track0" + std::to_string(track) + ".cda.steps")) << steps;
  }
  void Touch(int track, const std::string& name) {
    // Creates an empty file beside the track's source; a wait: step naming it, such as wait:go,
    // goes on once it exists.
    std::ofstream(disc_ / ("Track0" + std::to_string(track) + ".cda." + name)) << "";
  }
  fs::path Album() const { return scratch_ / "music" / "unknown artist" / "unknown album"; }
  std::unique_ptr<RipSession> Session(const fs::path& converter = TONECAST_FAKE_CONVERTER) {
    // A converter path that does not exist lets a test reach the start failure.
    return std::make_unique<RipSession>(model_, drive_, prompt_, listener_, converter);
  }
  bool Rip(RipSession& session, RipMode mode = RipMode::kChecked) {
    return session.Start(mode, profile_, RipDiscNames{}, settings_);
  }
  // Waits until a row's state text satisfies `test`.
  bool WaitForState(int row, const std::function<bool(const std::string&)>& test) {
    for (int i = 0; i < 1000; ++i) {
      if (test(model_.Row(row).state)) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  testing::ScratchFolder scratch_;
  fs::path disc_;
  RipTrackModel model_;
  RecordingDrive drive_;
  testing::ScriptedPrompt prompt_;
  CollectingListener listener_;
  RipSettings settings_;
  // A wav profile with a single codec parameter, so outputs end in .wav, as in 01-Track01.wav.
  testing::MemoryProfile profile_{{testing::Param("acodec", "", "pcm_s16le")}, "wav", "wav"};
};

TEST_F(RipSessionTest, TracksAreRippedOneAfterTheOtherIntoArtistAndAlbumFolders) {
  // With both set, the drive is locked before the first track, then unlocked and its door toggled
  // after the last.
  settings_.lock_while_ripping = true;
  settings_.eject_when_done = true;
  // Unchecking row 1 leaves track 2 out: it gets no outcome and no file, and its state stays -.
  model_.SetChecked(1, false);
  // Track 3 reports its AccurateRip sums in hexadecimal; 0000abcd is read as 0xabcd.
  Steps(3, "progress:1\nsay:AccurateRip v1 0000abcd v2 12345678\nwrite\n");
  auto session = Session();
  ASSERT_TRUE(Rip(*session));
  ASSERT_TRUE(session->WaitUntilEnded(20s));

  EXPECT_EQ(listener_.finished(), (std::vector<int>{1, 3}));
  EXPECT_TRUE(fs::exists(Album() / "01-Track01.wav"));
  EXPECT_FALSE(fs::exists(Album() / "02-Track02.wav"));
  EXPECT_TRUE(fs::exists(Album() / "03-Track03.wav"));
  EXPECT_EQ(model_.Row(0).state, "Completed");
  EXPECT_EQ(model_.Row(1).state, "-");
  const std::vector<RipTrackOutcome> outcomes = session->Outcomes();
  // Only checked rows give outcomes, so track 3 is at index 1.
  ASSERT_EQ(outcomes.size(), 2U);
  EXPECT_EQ(outcomes[1].status, RipTrackStatus::kCompleted);
  EXPECT_EQ(outcomes[1].accuraterip_v1, 0xabcdU);
  EXPECT_EQ(outcomes[1].accuraterip_v2, 0x12345678U);
  EXPECT_EQ(drive_.calls, (std::vector<std::string>{"lock", "unlock", "door"}));

  // Ripping the same rows again asks once; No skips them, Yes rips them under new names.
  prompt_.answers = {false};
  // Rows 1 and 3 are now marked ripped, so Start asks one question for both; with No they are
  // skipped.
  ASSERT_TRUE(Rip(*session));
  ASSERT_TRUE(session->WaitUntilEnded(20s));
  EXPECT_EQ(session->Outcomes()[0].status, RipTrackStatus::kSkipped);
  prompt_.answers = {true};
  ASSERT_TRUE(Rip(*session));
  ASSERT_TRUE(session->WaitUntilEnded(20s));
  // One question for each of the two later rips; Yes keeps the earlier files and takes the next
  // free names, with suffix -0.
  EXPECT_EQ(prompt_.questions.size(), 2U);
  EXPECT_TRUE(fs::exists(Album() / "01-Track01-0.wav"));
  EXPECT_TRUE(fs::exists(Album() / "03-Track03-0.wav"));
}

TEST_F(RipSessionTest, NoLockUnlessAskedAndFailuresAreNeverCountedAsRipped) {
  // A nonzero exit code fails track 1.
  Steps(1, "exit:3\n");
  Steps(2, "say:Error while reading\nwrite\n");  // exit 0, but the word fails it
  auto session = Session();
  ASSERT_TRUE(Rip(*session));
  ASSERT_TRUE(session->WaitUntilEnded(20s));
  const std::vector<RipTrackOutcome> outcomes = session->Outcomes();
  ASSERT_EQ(outcomes.size(), 3U);
  EXPECT_EQ(outcomes[0].status, RipTrackStatus::kFailed);
  EXPECT_EQ(outcomes[1].status, RipTrackStatus::kFailed);
  EXPECT_EQ(outcomes[2].status, RipTrackStatus::kCompleted);
  EXPECT_EQ(model_.Row(0).state, "Fail");
  // Neither lock_while_ripping nor eject_when_done is set, so the drive is never called.
  EXPECT_TRUE(drive_.calls.empty());
  EXPECT_FALSE(model_.Row(0).track.ripped);
  EXPECT_TRUE(model_.Row(2).track.ripped);

  // A converter that cannot be started fails its track (and the next goes on).
  auto broken = Session(scratch_ / "no-such-converter");
  // Track 3 is still marked ripped from the session above, so the re-rip question comes first and
  // is answered Yes.
  prompt_.answers = {true};
  ASSERT_TRUE(Rip(*broken));
  ASSERT_TRUE(broken->WaitUntilEnded(20s));
  for (const RipTrackOutcome& outcome : broken->Outcomes()) {
    EXPECT_EQ(outcome.status, RipTrackStatus::kFailed);
    EXPECT_NE(outcome.error.find("Unable to start"), std::string::npos) << outcome.error;
  }
}

TEST_F(RipSessionTest, PauseHoldsTheConverterAndResumeLetsItFinish) {
  Steps(1, "progress:1\nwait:go\nwrite\n");
  auto session = Session();
  ASSERT_TRUE(Rip(*session, RipMode::kChecked));
  // Paused once the converter has reported progress, so that it is surely running
  // (the row shows 0% from before the start).
  ASSERT_TRUE(WaitForState(0, [](const std::string& state) { return state.ends_with("%") && state != "0%"; }));
  // The pause shows on the running track's row; rows not yet reached keep -.
  ASSERT_TRUE(session->Pause());
  EXPECT_EQ(model_.Row(0).state, "Pause");
  EXPECT_EQ(model_.Row(1).state, "-");
  // The file that releases the script's wait is made during the pause; 300 ms later the output is
  // still missing, so the converter did not run on.
  Touch(1, "go");
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(fs::exists(Album() / "01-Track01.wav")) << "a paused converter wrote its output";
  EXPECT_TRUE(session->IsPaused());

  // Start on a paused session continues it instead of beginning a new rip.
  ASSERT_TRUE(session->Start(RipMode::kChecked, profile_, RipDiscNames{}, settings_));  // resumes
  ASSERT_TRUE(session->WaitUntilEnded(20s));
  EXPECT_TRUE(fs::exists(Album() / "01-Track01.wav"));
  EXPECT_EQ(listener_.finished(), (std::vector<int>{1, 2, 3}));
}

TEST_F(RipSessionTest, StopAsksThenAbortsTheTrackAndLeavesNoFile) {
  settings_.lock_while_ripping = true;
  settings_.eject_when_done = true;
  // wait:never keeps the converter running until it is stopped.
  Steps(1, "progress:1\nwait:never\nwrite\n");
  auto session = Session();
  ASSERT_TRUE(Rip(*session));
  ASSERT_TRUE(WaitForState(0, [](const std::string& state) { return state.ends_with("%"); }));
  // Answers are taken in order: the first Stop gets No and the rip goes on, the second gets Yes.
  prompt_.answers = {false, true};
  EXPECT_FALSE(session->Stop());
  EXPECT_TRUE(session->IsActive());
  ASSERT_TRUE(session->Pause());  // a paused converter is stopped as well
  ASSERT_TRUE(session->Stop());
  EXPECT_FALSE(session->IsActive());
  EXPECT_EQ(prompt_.questions, (std::vector<std::string>{"Are you sure to stop encoding?",
                                                          "Are you sure to stop encoding?"}));
  EXPECT_EQ(model_.Row(0).state, "Abort");
  EXPECT_EQ(model_.Row(1).state, "-");
  EXPECT_EQ(session->Outcomes()[0].status, RipTrackStatus::kAborted);
  EXPECT_EQ(session->Outcomes()[1].status, RipTrackStatus::kSkipped);
  // The aborted track's partial output is removed; the folder may not have been made at all.
  EXPECT_TRUE(!fs::exists(Album()) || fs::is_empty(Album()));
  // Unlocked, and no door opened after a stop.
  EXPECT_EQ(drive_.calls, (std::vector<std::string>{"lock", "unlock"}));
}

TEST_F(RipSessionTest, SelectedRowsAreRippedWithoutAStopQuestion) {
  // Row 1 is selected but unchecked; selected mode rips it anyway and marks it checked.
  model_.SetSelected(1, true);
  model_.SetChecked(1, false);
  // Track 2's converter waits for good, so it is surely running when Stop is called.
  Steps(2, "wait:never\n");
  auto session = Session();
  ASSERT_TRUE(Rip(*session, RipMode::kSelected));
  EXPECT_TRUE(model_.Row(1).checked);
  ASSERT_TRUE(WaitForState(1, [](const std::string& state) { return state.ends_with("%"); }));
  ASSERT_TRUE(session->Stop());  // no question in this mode
  EXPECT_TRUE(prompt_.questions.empty());
  ASSERT_EQ(session->Outcomes().size(), 1U);
  EXPECT_EQ(session->Outcomes()[0].track_number, 2);
}

}  // namespace
}  // namespace tonecast::cdaudio
