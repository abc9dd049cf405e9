// The rip panel's disc handling with scripted drives and timers: manual loads,
// the poll that notices arrivals and removals, the load timer, and the names order.
#include "app/cdaudio/DiscLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "app/cdaudio/DiscCache.h"
#include "app/cdaudio/DiscId.h"
#include "tests/cdaudio/CueTestFiles.h"

namespace tonecast::cdaudio {
namespace {

// Counts how often the load timer is armed and cancelled, using atomics because the poll thread
// can call them. It also checks that every arm uses kLoadDelay.
class RecordingTimers : public DiscPollTimers {
 public:
  std::atomic<int> armed{0};
  std::atomic<int> cancelled{0};
  void ArmLoadTimer(std::chrono::milliseconds delay) override {
    EXPECT_EQ(delay, kLoadDelay);
    ++armed;
  }
  void CancelLoadTimer() override { ++cancelled; }
};

// Track 2 starts at `second_start`, and the lead-out comes 4500 frames (60 s) after it.
DiscToc TwoTrackDisc(int32_t second_start) {
  DiscToc toc;
  toc.first_track = 1;
  toc.last_track = 2;
  toc.tracks = {{1, 0, true}, {2, second_start, true}};
  toc.leadout_lsn = second_start + 4500;
  return toc;
}

class DiscLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture has two drives, D at index 0 and E at index 1.
    loader_.SetDrives({{'D', "/dev/sr0", false}, {'E', "/dev/sr1", false}});
    // The reader serves the TOC stored for the drive's device path; a device that has none reads
    // as an empty drive.
    loader_.SetTocReader([this](const CdDrive& drive) -> std::optional<DiscToc> {
      std::lock_guard lock(discs_lock_);
      auto found = discs_.find(drive.device);
      if (found == discs_.end()) return std::nullopt;
      return found->second;
    });
    loader_.SetCdTextReader({});
  }
  void Insert(const std::string& device, const DiscToc& toc) {
    std::lock_guard lock(discs_lock_);
    discs_[device] = toc;
  }
  void Remove(const std::string& device) {
    std::lock_guard lock(discs_lock_);
    discs_.erase(device);
  }

  std::mutex discs_lock_;  // guards discs_ (the poll test reads it from a thread)
  std::map<std::string, DiscToc> discs_;
  RipTrackModel model_;
  RecordingTimers timers_;
  // loader_ is declared after model_ and timers_ so that both exist before the loader is
  // constructed with them.
  DiscLoader loader_{model_, timers_};
};

// An insertion seen by a poll arms the load timer once, and nothing else happens until the timer
// fires. Firing cancels the timer, fills two rows and selects drive E. Each row's source is
// TrackNN.cda under the device root.
TEST_F(DiscLoaderTest, ArrivalLoadsOnceAndRemovalEmptiesTheList) {
  EXPECT_FALSE(loader_.LoadDrive(0));  // nothing in D
  EXPECT_TRUE(loader_.View().no_disc);
  ASSERT_TRUE(loader_.PollPass());     // the tick after a manual load is skipped
  Insert("/dev/sr1", TwoTrackDisc(3000));
  ASSERT_TRUE(loader_.PollPass());
  EXPECT_EQ(timers_.armed, 1);
  ASSERT_TRUE(loader_.PollPass());     // the same arrival arms nothing more
  EXPECT_EQ(timers_.armed, 1);
  loader_.LoadTimerFired();
  EXPECT_EQ(timers_.cancelled, 1);
  EXPECT_EQ(model_.RowCount(), 2);
  DiscPanelView view = loader_.View();
  EXPECT_EQ(view.selected_drive, 1);
  EXPECT_EQ(view.current_root, "/dev/sr1/");
  EXPECT_EQ(model_.Row(1).track.source_path, "/dev/sr1/Track02.cda");

  Remove("/dev/sr1");
  // The next poll after a removal empties the list, and inserting a disc again arms the timer a
  // second time.
  ASSERT_TRUE(loader_.PollPass());
  EXPECT_EQ(model_.RowCount(), 0);
  EXPECT_TRUE(loader_.View().no_disc);
  Insert("/dev/sr1", TwoTrackDisc(2000));
  ASSERT_TRUE(loader_.PollPass());
  EXPECT_EQ(timers_.armed, 2);
}

// When the TOC cannot be read as the timer fires, nothing is loaded and the disc stays unloaded,
// so a later poll that sees it arms the timer again.
TEST_F(DiscLoaderTest, ADiscUnreadableWhenTheLoadTimerRunsOutIsTriedAgain) {
  ASSERT_TRUE(loader_.PollPass());
  Insert("/dev/sr0", TwoTrackDisc(3000));
  ASSERT_TRUE(loader_.PollPass());
  EXPECT_EQ(timers_.armed, 1);
  Remove("/dev/sr0");  // the TOC cannot be read when the timer runs out
  loader_.LoadTimerFired();
  EXPECT_EQ(model_.RowCount(), 0);
  Insert("/dev/sr0", TwoTrackDisc(3000));
  ASSERT_TRUE(loader_.PollPass());
  EXPECT_EQ(timers_.armed, 2);
  loader_.LoadTimerFired();
  EXPECT_EQ(model_.RowCount(), 2);
}

// A disc loaded by hand is not taken for an arrival: three polls arm nothing.
TEST_F(DiscLoaderTest, ManualLoadIsNotTakenForAnArrival) {
  Insert("/dev/sr0", TwoTrackDisc(3000));
  EXPECT_TRUE(loader_.LoadDrive(0));
  EXPECT_EQ(model_.RowCount(), 2);
  for (int tick = 0; tick < 3; ++tick) ASSERT_TRUE(loader_.PollPass());
  EXPECT_EQ(timers_.armed, 0);
}

TEST_F(DiscLoaderTest, NamesComeFromTheFirstSourceOfTheOrder) {
  testing::ScratchFolder folder;
  const DiscToc toc = TwoTrackDisc(3000);
  Insert("/dev/sr0", toc);
  DiscInfo cached;
  cached.SetNames("Cache Artist", "Cache Album", "2001", "rock");
  cached.AddTitle("Cached One");
  // The cache file is named by the id computed from this TOC's positions, so the loader finds it
  // for this disc.
  ASSERT_TRUE(WriteDiscCache(folder.path(), ComputeDiscId(PositionList(toc)), cached));
  loader_.SetCacheFolder(folder.path());
  loader_.SetCdTextReader([](const CdDrive&) {
    DiscInfo text;
    text.SetNames("Text Artist", "Text Album", "", "");
    text.AddTitle("Text One");
    text.AddTitle("Text Two");
    return std::optional<DiscInfo>(text);
  });
  struct Case {
    int order;
    std::string first_title;
  };
  // Orders 0 and 9 put the cache first and order 4 puts CD-Text first; 9 lies outside 0..5 and
  // gives the same result as 0.
  for (const Case& c : {Case{0, "Cached One"}, Case{4, "Text One"}, Case{9, "Cached One"}}) {
    loader_.SetNamesOrder(c.order);
    ASSERT_TRUE(loader_.LoadDrive(0));
    EXPECT_EQ(model_.CellText(0, RipColumn::kTitle), c.first_title) << c.order;
  }
  // The cache knows one title: the second row keeps its track name.
  loader_.SetNamesOrder(0);
  loader_.LoadDrive(0);
  EXPECT_EQ(model_.CellText(1, RipColumn::kTitle), "Track02");
  // The album comes from the same first source as the titles.
  EXPECT_EQ(loader_.View().names.album, "Cache Album");
}

// Polls on a second thread race manual loads, removals and insertions; the test requires no crash
// or deadlock and at most two rows.
TEST_F(DiscLoaderTest, PollPassesRunOneAtATimeBesideLoads) {
  Insert("/dev/sr0", TwoTrackDisc(3000));
  std::atomic<bool> stop{false};
  std::thread poller([&] {
    while (!stop) loader_.PollPass();
  });
  for (int i = 0; i < 200; ++i) {
    loader_.LoadDrive(i % 2);
    if (i % 50 == 0) Remove("/dev/sr0");
    if (i % 50 == 25) Insert("/dev/sr0", TwoTrackDisc(3000));
    (void)loader_.View();
  }
  stop = true;
  poller.join();
  EXPECT_LE(model_.RowCount(), 2);
}

TEST(DiscNamesOrder, SixOrdersAndCdTextFromAnImage) {
  // Each order lists the three sources: 0 is local, remote, CD-Text and 5 is the reverse; -1 falls
  // back to 0.
  EXPECT_EQ(NamesOrder(0), (std::array{NamesSource::kLocal, NamesSource::kRemote, NamesSource::kCdText}));
  EXPECT_EQ(NamesOrder(5), (std::array{NamesSource::kCdText, NamesSource::kRemote, NamesSource::kLocal}));
  EXPECT_EQ(NamesOrder(-1), NamesOrder(0));
  testing::ScratchFolder folder;
  // 600 sectors of 2352 bytes hold both tracks; track 2 starts at 00:04:00, which is 300 frames.
  folder.Write("disc.bin", std::string(2352 * 600, '\0'));
  const std::filesystem::path cue = folder.Write(
      "disc.cue",
      "PERFORMER \"Sheet Artist\"\nTITLE \"Sheet Album\"\nFILE \"disc.bin\" BINARY\n"
      "  TRACK 01 AUDIO\n    TITLE \"First\"\n    INDEX 01 00:00:00\n"
      "  TRACK 02 AUDIO\n    TITLE \"Second\"\n    INDEX 01 00:04:00\n");
  const std::optional<DiscInfo> names = ReadCdTextNames(cue.string());
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(names->artist, "Sheet Artist");
  EXPECT_EQ(names->album, "Sheet Album");
  EXPECT_EQ(names->titles, (std::vector<std::string>{"First", "Second"}));
  const std::filesystem::path plain = folder.Write(
      "plain.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  // A sheet with no titles or performer gives no names at all.
  EXPECT_FALSE(ReadCdTextNames(plain.string()).has_value());
}

TEST(DiscLibrary, ReadsOnTwoThreadsAtOnceAllSucceed) {
  // The poll worker reads the TOC while the GUI thread loads the disc; libcdio's
  // cue-sheet parser is not safe for that on its own (reads failed, or the
  // process ended in its logger).
  testing::ScratchFolder folder;
  folder.Write("disc.bin", std::string(2352 * 600, '\0'));
  const std::string cue = folder.Write(
      "disc.cue",
      "TITLE \"Sheet Album\"\nFILE \"disc.bin\" BINARY\n"
      "  TRACK 01 AUDIO\n    TITLE \"First\"\n    INDEX 01 00:00:00\n"
      "  TRACK 02 AUDIO\n    TITLE \"Second\"\n    INDEX 01 00:04:00\n").string();
  std::atomic<int> failed_tocs{0};
  std::atomic<int> failed_names{0};
  // Both threads read 3000 times each, and every read must return both tracks.
  std::thread poller([&] {
    for (int i = 0; i < 3000; ++i) {
      const std::optional<DiscToc> toc = ReadDiscToc(cue);
      if (!toc || toc->tracks.size() != 2) ++failed_tocs;
    }
  });
  for (int i = 0; i < 3000; ++i) {
    const std::optional<DiscInfo> names = ReadCdTextNames(cue);
    if (!names || names->titles.size() != 2) ++failed_names;
  }
  poller.join();
  EXPECT_EQ(failed_tocs, 0);
  EXPECT_EQ(failed_names, 0);
}

}  // namespace
}  // namespace tonecast::cdaudio
