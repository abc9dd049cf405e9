#pragma once
// The rip's hold on a drive through libcdio: the medium locked with PREVENT ALLOW
// MEDIUM REMOVAL on one descriptor kept open while locked, and the door opened or
// closed in turn. A BIN/CUE image standing in for a drive has neither.
#include <memory>
#include <string>

#include "app/cdaudio/RipSession.h"

namespace tonecast::cdaudio {

class CdioDriveControl final : public RipDriveControl {
 public:
  CdioDriveControl(std::string device, bool image);
  ~CdioDriveControl() override;  // unlocks a medium still locked

  int LockMedium(bool prevent) override;
  // The first call opens the door (the drive is taken to be closed), the next closes it.
  void ToggleDoor() override;

 private:
  struct Held;
  std::string device_;
  bool image_;
  bool door_open_ = false;
  std::unique_ptr<Held> locked_;
};

}  // namespace tonecast::cdaudio
