#include "app/cdaudio/DriveControl.h"

#include <gtest/gtest.h>

#include <chrono>

#include "app/cdaudio/MediaChangeWatcher.h"
#include "tests/cdaudio/CueTestFiles.h"
#include "tests/cdaudio/DiscImageFiles.h"

namespace tonecast::cdaudio {
namespace {

TEST(DriveControl, ImagesHaveNoDoorNoLockAndADiscWhileTheFileIsThere) {
  testing::ScratchFolder folder;
  const CdDrive image{'D', testing::WriteDiscImage(folder.path(), "disc", {{true, 300}}).string(), true};
  DoorToggle door;
  EXPECT_FALSE(door.believed_open());
  door.Toggle(image);
  EXPECT_TRUE(door.believed_open());  // the first click opens
  door.Toggle(image);
  EXPECT_FALSE(door.believed_open());  // the second closes

  EXPECT_EQ(MediumLock::Shared().Lock(image.device, 1), 0);  // a file takes no SCSI commands
  EXPECT_EQ(MediumLock::Shared().Lock((folder.path() / "none").string(), 1), 0);
  EXPECT_EQ(ReadDriveState(image), DriveState::kDiscOk);
  EXPECT_EQ(ReadDriveState(CdDrive{'E', (folder.path() / "gone.cue").string(), true}), DriveState::kNoDisc);
}

TEST(DriveControl, MediaChangesReachTheBurningLibrarysDeviceChangeTest) {
  const std::vector<CdDrive> drives = {{'D', "/dev/sr0", false}, {'E', "/dev/sr1", false}};
  EXPECT_EQ(DeviceChangeAt({"/dev/sr1", true}, 'E', drives), 1);
  EXPECT_EQ(DeviceChangeAt({"/dev/sr1", false}, 'E', drives), 2);
  EXPECT_EQ(DeviceChangeAt({"/dev/sr1", true}, 'D', drives), 0);
  EXPECT_EQ(DeviceChangeAt({"/dev/sr7", true}, 'D', drives), 0);
}

TEST(DriveControl, MediaWatcherStopsPromptlyWithOrWithoutUdev) {
  const auto started = std::chrono::steady_clock::now();
  {
    MediaChangeWatcher watcher([](const platform::MediaChange&) {});
    // In a container without netlink there is nothing to watch; either way the
    // watcher must end without waiting for an event.
    (void)watcher.watching();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

}  // namespace
}  // namespace tonecast::cdaudio
