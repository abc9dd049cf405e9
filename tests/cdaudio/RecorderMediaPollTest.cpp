// The creator's media poll: it notices a disc going and coming, stays off the drive
// while a pause is held and then notices what changed meanwhile, and an erase holds
// the pause for exactly its run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/cdaudio/DiscEraser.h"
#include "app/cdaudio/RecorderMediaPoll.h"
#include "burnkit/BurnResult.h"
#include "burnkit/ImageRecorder.h"

namespace {

using namespace tonecast;
using namespace tonecast::cdaudio;

class RecorderMediaPollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "mediapoll-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    std::ofstream(folder_ + "/used.cue") << "FILE \"used.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    std::ofstream(folder_ + "/used.bin") << std::string(2352 * 300, '\0');
    burnkit::SetSystemDriveScan(0);
    burnkit::RemoveImageRecorders();
    ASSERT_EQ(burnkit::AddImageRecorder(("image:" + folder_ + "/used.cue?cdrw&load").c_str(), nullptr, 0),
              burnkit::S_OK);
    burnkit::RecorderArray_t recorders{};
    ASSERT_GE(burnkit::RetryRecorder(&recorders), 0);
    ASSERT_EQ(recorders.count, 1);
    recorder_ = recorders.recorders[0];
  }
  void TearDown() override {
    if (recorder_ != nullptr) recorder_->Release();
    burnkit::RemoveImageRecorders();
    std::filesystem::remove_all(folder_);
  }

  std::string folder_;
  burnkit::ICdRecorder* recorder_ = nullptr;
};

TEST_F(RecorderMediaPollTest, ChangesAreSeenAndAPauseKeepsThePollOffTheDrive) {
  MediaPollPause pause;
  RecorderMediaPoll poll(pause);
  EXPECT_EQ(poll.PollPass(recorder_), PollOutcome::kUnchanged);  // the first reading
  EXPECT_EQ(poll.LastReading().status, 2);
  EXPECT_EQ(poll.PollPass(recorder_), PollOutcome::kUnchanged);
  ASSERT_EQ(recorder_->Eject(), burnkit::S_OK);
  EXPECT_EQ(poll.PollPass(recorder_), PollOutcome::kChanged);
  EXPECT_FALSE(poll.LastReading().readable);
  {
    MediaPollPause::Hold held(&pause);
    EXPECT_TRUE(pause.Paused());
    ASSERT_EQ(recorder_->LoadTray(), burnkit::S_OK);
    EXPECT_EQ(poll.PollPass(recorder_), PollOutcome::kSkipped);
    EXPECT_FALSE(poll.LastReading().readable);  // not asked
    MediaPollPause::Hold moved = std::move(held);
    EXPECT_EQ(poll.PollPass(recorder_), PollOutcome::kSkipped);
  }
  EXPECT_FALSE(pause.Paused());
  EXPECT_EQ(poll.PollPass(recorder_), PollOutcome::kChanged);  // the disc loaded during the pause
  EXPECT_EQ(poll.PollPass(recorder_), PollOutcome::kUnchanged);
  // Another recorder, or none: a new selection, not a change.
  EXPECT_EQ(poll.PollPass(nullptr), PollOutcome::kUnchanged);
}

TEST_F(RecorderMediaPollTest, AnEraseHoldsThePauseUntilItsCompletion) {
  MediaPollPause pause;
  RecorderMediaPoll poll(pause);
  ASSERT_EQ(poll.PollPass(recorder_), PollOutcome::kUnchanged);
  DiscEraser eraser(&pause);
  std::atomic<bool> paused_at_completion{true};
  ASSERT_TRUE(eraser.Start(recorder_, EraseKind::kQuick,
                           [&](bool) { paused_at_completion = pause.Paused(); }));
  eraser.Wait();
  ASSERT_TRUE(eraser.Erased());
  EXPECT_FALSE(paused_at_completion.load());
  EXPECT_EQ(poll.PollPass(recorder_), PollOutcome::kChanged);
  EXPECT_EQ(poll.LastReading().status, 0);
}

}  // namespace
