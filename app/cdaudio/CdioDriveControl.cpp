/*
 * Locks and unlocks the drive's tray and opens or closes it through libcdio, doing nothing for a
 * disc image. The lock holds an open libcdio handle in locked_ until it is released, by
 * LockMedium(false), ToggleDoor or the destructor.
 */
#include "app/cdaudio/CdioDriveControl.h"

#include <cdio/cdio.h>
#include <cdio/mmc_ll_cmds.h>

#include "app/cdaudio/DiscToc.h"

namespace tonecast::cdaudio {
namespace {

constexpr unsigned kLockTimeoutMs = 20'000;

}  // namespace

// Owns a libcdio handle and destroys it on release.
struct CdioDriveControl::Held {
  CdIo_t* cdio = nullptr;
  ~Held() {
    if (cdio != nullptr) cdio_destroy(cdio);
  }
};

CdioDriveControl::CdioDriveControl(std::string device, bool image) : device_(std::move(device)), image_(image) {}

CdioDriveControl::~CdioDriveControl() {
  if (locked_) LockMedium(false);
}

// Returns 1 when the drive ends in the requested state, 0 for an image or when the device cannot
// be opened; locking twice keeps the first handle.
int CdioDriveControl::LockMedium(bool prevent) {
  if (image_) return 0;
  QuietenDiscLibrary();
  if (!prevent) {
    if (!locked_) return 0;
    // Removal is allowed again through the same handle that prevented it; resetting then destroys
    // that handle.
    mmc_prevent_allow_medium_removal(locked_->cdio, false, false, kLockTimeoutMs);
    locked_.reset();
    return 1;
  }
  if (locked_) return 1;
  auto held = std::make_unique<Held>();
  held->cdio = cdio_open(device_.c_str(), DRIVER_DEVICE);
  if (held->cdio == nullptr) return 0;
  // The outcome of the command itself does not matter: the rip goes on either way.
  mmc_prevent_allow_medium_removal(held->cdio, false, true, kLockTimeoutMs);
  locked_ = std::move(held);
  return 1;
}

void CdioDriveControl::ToggleDoor() {
  if (image_) return;
  QuietenDiscLibrary();
  // A prevented medium removal would stop the eject, so the lock is released first.
  if (locked_) LockMedium(false);
  if (door_open_) {
    driver_id_t driver = DRIVER_DEVICE;
    cdio_close_tray(device_.c_str(), &driver);
  } else {
    cdio_eject_media_drive(device_.c_str());
  }
  // The door state is tracked here, not asked of the drive, and flips even if the command failed.
  door_open_ = !door_open_;
}

}  // namespace tonecast::cdaudio
