// The creator's media poll against an image recorder: it reports the disc it finds,
// stays quiet while nothing changes, reports a change, holds still while paused,
// and tells which watch a reading belongs to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/cdaudio/RecorderMediaPoll.h"
#include "burnkit/BurnResult.h"
#include "burnkit/CdRecorder.h"
#include "burnkit/ImageRecorder.h"

namespace {

using namespace tonecast;
using namespace tonecast::cdaudio;
using namespace std::chrono_literals;

struct Reading {
  uint64_t watch;
  RecorderMedia media;
};

// The reports the poll's worker hands over, waited for by the test.
class Reports {
 public:
  RecorderMediaPoll::Report Sink() {
    return [this](uint64_t watch, const RecorderMedia& media) {
      std::lock_guard guard(lock_);
      readings_.push_back({watch, media});
      arrived_.notify_all();
    };
  }
  bool WaitFor(std::size_t count, std::chrono::milliseconds limit = 5s) {
    std::unique_lock guard(lock_);
    return arrived_.wait_for(guard, limit, [&] { return readings_.size() >= count; });
  }
  // Until the latest reading satisfies `test`.
  template <typename Test>
  bool WaitForLatest(Test test, std::chrono::milliseconds limit = 5s) {
    std::unique_lock guard(lock_);
    return arrived_.wait_for(guard, limit, [&] { return !readings_.empty() && test(readings_.back().media); });
  }
  std::vector<Reading> Taken() {
    std::lock_guard guard(lock_);
    return readings_;
  }

 private:
  std::mutex lock_;  // guards readings_
  std::condition_variable arrived_;
  std::vector<Reading> readings_;
};

class RecorderMediaPollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "mediapoll-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    burnkit::SetSystemDriveScan(0);
    burnkit::RemoveImageRecorders();
    spec_ = "image:" + folder_ + "/disc.cue?cdr21&swap=cdr80";
    ASSERT_EQ(burnkit::AddImageRecorder(spec_.c_str(), nullptr), burnkit::S_OK);
    burnkit::RecorderArray_t found{};
    ASSERT_GE(burnkit::RetryRecorder(&found), 0);
    ASSERT_EQ(found.count, 1);
    recorder_ = found.recorders[0];
  }
  void TearDown() override {
    if (recorder_ != nullptr) recorder_->Release();
    burnkit::RemoveImageRecorders();
    std::filesystem::remove_all(folder_);
  }

  std::string folder_;
  std::string spec_;
  burnkit::ICdRecorder* recorder_ = nullptr;
};

TEST_F(RecorderMediaPollTest, ReportsTheDiscThenOnlyItsChanges) {
  Reports reports;
  RecorderMediaPoll poll(20ms, reports.Sink());
  const uint64_t watch = poll.Watch(recorder_);
  ASSERT_TRUE(reports.WaitFor(1));
  const RecorderMedia first = reports.Taken()[0].media;
  EXPECT_EQ(reports.Taken()[0].watch, watch);
  EXPECT_EQ(first.profile, 9);  // CD-R
  EXPECT_TRUE(first.state_known);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.capacity, 94349);
  EXPECT_FALSE(first.speed_factors.empty());
  // Many passes over the same disc report nothing more.
  EXPECT_FALSE(reports.WaitFor(2, 300ms));

  // The tray opens: the disc is gone for the poll. (A pass the eject cuts in two
  // still has the profile of the disc and is followed by one of the empty drive.)
  ASSERT_EQ(recorder_->Eject(), burnkit::S_OK);
  EXPECT_TRUE(reports.WaitForLatest([](const RecorderMedia& media) { return media.profile == 0; }));
  EXPECT_FALSE(reports.Taken().back().media.state_known);

  // Paused, the poll neither reads nor reports; resumed, it reports what came meanwhile.
  poll.Pause();  // no pass in flight from here on: every report so far has been taken
  const std::size_t before_pause = reports.Taken().size();
  ASSERT_EQ(recorder_->LoadTray(), burnkit::S_OK);  // the swap brings an 80-minute blank
  EXPECT_FALSE(reports.WaitFor(before_pause + 1, 300ms));
  EXPECT_TRUE(poll.Paused());
  poll.Resume();
  ASSERT_TRUE(reports.WaitFor(before_pause + 1));
  EXPECT_EQ(reports.Taken()[before_pause].media.capacity, 359849);
}

TEST_F(RecorderMediaPollTest, ReadNowReportsAnUnchangedDiscAndWatchNumbersTellRecordersApart) {
  Reports reports;
  // A period far longer than the test: only Watch and ReadNow make passes.
  RecorderMediaPoll poll(1h, reports.Sink());
  const uint64_t first = poll.Watch(recorder_);
  ASSERT_TRUE(reports.WaitFor(1));
  poll.ReadNow();
  ASSERT_TRUE(reports.WaitFor(2));
  EXPECT_EQ(reports.Taken()[1].media.capacity, 94349);
  // Nothing is watched: no pass reports, and the recorder may go.
  const uint64_t none = poll.Watch(nullptr);
  EXPECT_GT(none, first);
  poll.ReadNow();
  EXPECT_FALSE(reports.WaitFor(3, 200ms));
  // Pauses nest, and a watch begun while paused reads nothing until the last resume
  // (watching first would let its own pass report before the pause).
  poll.Pause();
  poll.Pause();
  poll.Watch(recorder_);
  poll.Resume();
  poll.ReadNow();
  EXPECT_FALSE(reports.WaitFor(3, 200ms));
  poll.Resume();
  ASSERT_TRUE(reports.WaitFor(3));
  EXPECT_GT(reports.Taken()[2].watch, none);
}

TEST(RecorderDeviceChange, OnlyTheRecordersOwnDriveCounts) {
  burnkit::SetSystemDriveScan(0);
  burnkit::RemoveImageRecorders();
  std::string pattern = (std::filesystem::temp_directory_path() / "mediachange-XXXXXX").string();
  const std::string folder = ::mkdtemp(pattern.data());
  const std::string first = "image:" + folder + "/a.cue";
  const std::string second = "image:" + folder + "/b.cue";
  ASSERT_EQ(burnkit::AddImageRecorder(first.c_str(), nullptr), burnkit::S_OK);
  ASSERT_EQ(burnkit::AddImageRecorder(second.c_str(), nullptr), burnkit::S_OK);
  burnkit::RecorderArray_t found{};
  ASSERT_GE(burnkit::RetryRecorder(&found), 0);
  ASSERT_EQ(found.count, 2);
  const char letter = burnkit::LetterForDevice(second.c_str());
  ASSERT_NE(letter, 0);
  EXPECT_EQ(RecorderDeviceChange({second, true}, letter), 1);
  EXPECT_EQ(RecorderDeviceChange({second, false}, letter), 2);
  EXPECT_EQ(RecorderDeviceChange({first, false}, letter), 0);
  EXPECT_EQ(RecorderDeviceChange({"/dev/sr9", true}, letter), 0);  // no drive of ours
  for (int32_t i = 0; i < found.count; ++i) found.recorders[i]->Release();
  burnkit::RemoveImageRecorders();
  std::filesystem::remove_all(folder);
}

}  // namespace
