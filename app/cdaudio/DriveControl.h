#pragma once
// What the rip panel does to a drive besides reading it: the door, the medium
// lock while a rip runs, and the tray and disc state read without waiting.
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>

#include "app/cdaudio/CdDrives.h"
#include "app/platform/OpticalMediaMonitor.h"

namespace tonecast::cdaudio {

// The door button: the panel believes the door closed at start, so the first
// toggle opens it. Images have no door; a toggle on one changes nothing.
class DoorToggle {
 public:
  // Opens or closes the door and flips the belief; false when the drive refused
  // (the belief flips all the same, as the button's image does).
  bool Toggle(const CdDrive& drive);
  bool believed_open() const { return open_; }

 private:
  bool open_ = false;
};

// PREVENT ALLOW MEDIUM REMOVAL, sent with SG_IO. Linux unlocks a drive when its
// last descriptor closes, so the descriptor that locked stays open until unlocked.
class MediumLock {
 public:
  static MediumLock& Shared();
  ~MediumLock();

  // 1 when the command was sent (its outcome does not count), 0 when the device
  // cannot be opened or takes no SCSI commands.
  int Lock(const std::string& device, int prevent);

 private:
  std::mutex lock_;  // guards held_
  std::unordered_map<std::string, int> held_;  // device -> descriptor kept while locked
};

// lockMedium by drive letter.
int LockMedium(char letter, int prevent);

enum class DriveState { kNoInfo, kNoDisc, kTrayOpen, kNotReady, kDiscOk };
// CDROM_DRIVE_STATUS on a descriptor opened without waiting for the medium; an
// image counts as a closed drive holding its disc while its file exists.
DriveState ReadDriveState(const CdDrive& drive);

// A udev media change as the burning library's device-change test sees it: 1 when
// it is a medium arriving at `letter`, 2 for one leaving, else 0.
int32_t DeviceChangeAt(const platform::MediaChange& change, char letter, std::span<const CdDrive> drives);

}  // namespace tonecast::cdaudio
