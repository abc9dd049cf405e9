#pragma once
// The rip session's hold on the drive it rips from: the panel's medium lock and
// door toggle for that drive.
#include "app/cdaudio/CdDrives.h"
#include "app/cdaudio/DriveControl.h"
#include "app/cdaudio/RipSession.h"

namespace tonecast::cdaudio {

class RipDrive final : public RipDriveControl {
 public:
  // door: the panel's toggle (it keeps what the panel believes of the door).
  RipDrive(CdDrive drive, DoorToggle& door) : drive_(std::move(drive)), door_(door) {}

  int LockMedium(bool prevent) override {
    return drive_.image ? 0 : MediumLock::Shared().Lock(drive_.device, prevent ? 1 : 0);
  }
  void ToggleDoor() override { door_.Toggle(drive_); }

 private:
  CdDrive drive_;
  DoorToggle& door_;
};

}  // namespace tonecast::cdaudio
