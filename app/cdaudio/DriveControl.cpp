/*
 * Acts on optical drives beyond reading them. It opens and closes the door through libcdio, locks
 * the medium with a raw SCSI PREVENT ALLOW MEDIUM REMOVAL over SG_IO, and reads the tray state
 * with the CDROM_DRIVE_STATUS ioctl. It also turns a udev media change into the form the burning
 * library's device-change test takes. MediumLock::Shared is the one process-wide instance;
 * LockMedium finds a drive by letter and passes its device to it.
 */
#include "app/cdaudio/DriveControl.h"

#include <cdio/cdio.h>
#include <climits>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

#include "app/cdaudio/DiscToc.h"
#include "burnkit/CdRecorder.h"

namespace tonecast::cdaudio {
namespace {

constexpr unsigned char kPreventAllowMediumRemoval = 0x1E;
constexpr unsigned kSenseBytes = 14;
constexpr unsigned kCommandTimeoutMs = 20000;

// Read-write is tried before read-only; O_NONBLOCK lets a CD-ROM device open with no medium in it.
int OpenDevice(const std::string& device) {
  int fd = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  return fd;
}

void SendPreventAllow(int fd, int prevent) {
  // Byte 4 bit 0 is the Prevent bit; any non-zero `prevent` sends 1.
  unsigned char cdb[6] = {kPreventAllowMediumRemoval, 0, 0, 0, static_cast<unsigned char>(prevent != 0 ? 1 : 0), 0};
  unsigned char sense[kSenseBytes] = {};
  sg_io_hdr_t command{};
  command.interface_id = 'S';
  command.dxfer_direction = SG_DXFER_NONE;
  command.cmd_len = sizeof cdb;
  command.cmdp = cdb;
  command.mx_sb_len = sizeof sense;
  command.sbp = sense;
  command.timeout = kCommandTimeoutMs;
  ::ioctl(fd, SG_IO, &command);
}

}  // namespace

bool DoorToggle::Toggle(const CdDrive& drive) {
  // Whether to open or close is decided from the belief before it flips.
  const bool opening = !open_;
  open_ = !open_;
  if (drive.image) return false;
  const auto library = LockDiscLibrary();
  return opening ? cdio_eject_media_drive(drive.device.c_str()) == DRIVER_OP_SUCCESS
                 : cdio_close_tray(drive.device.c_str(), nullptr) == DRIVER_OP_SUCCESS;
}

MediumLock& MediumLock::Shared() {
  static MediumLock medium_lock;
  return medium_lock;
}

MediumLock::~MediumLock() {
  for (auto& [device, fd] : held_) ::close(fd);
}

// The whole call runs under lock_, so held_ and its descriptors change one call at a time.
int MediumLock::Lock(const std::string& device, int prevent) {
  std::lock_guard guard(lock_);
  auto held = held_.find(device);
  // A device that is already locked reuses its kept descriptor instead of opening a second one.
  int fd = held != held_.end() ? held->second : OpenDevice(device);
  if (fd < 0) return 0;
  int version = 0;
  // SG_GET_VERSION_NUM tests whether the descriptor takes SG_IO; a freshly opened descriptor is
  // closed on failure, but a kept one is left in place.
  if (::ioctl(fd, SG_GET_VERSION_NUM, &version) != 0) {
    if (held == held_.end()) ::close(fd);
    return 0;
  }
  SendPreventAllow(fd, prevent);
  if (prevent != 0) {
    // Locking twice keeps the same descriptor and sends the command again.
    held_[device] = fd;
  } else {
    ::close(fd);
    if (held != held_.end()) held_.erase(held);
  }
  return 1;
}

int LockMedium(char letter, int prevent) {
  const std::vector<CdDrive> drives = ListCdDrives();
  const std::optional<CdDrive> drive = FindCdDrive(std::string(1, letter), drives);
  // An unknown letter gives 0 without opening any device.
  return drive ? MediumLock::Shared().Lock(drive->device, prevent) : 0;
}

DriveState ReadDriveState(const CdDrive& drive) {
  if (drive.image) {
    std::error_code error;
    // The error_code overload keeps a missing or unreadable path from throwing; it simply counts
    // as no disc.
    return std::filesystem::is_regular_file(drive.device, error) ? DriveState::kDiscOk : DriveState::kNoDisc;
  }
  const int fd = ::open(drive.device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return DriveState::kNoInfo;
  const int status = ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
  ::close(fd);
  switch (status) {
    case CDS_NO_DISC:
      return DriveState::kNoDisc;
    case CDS_TRAY_OPEN:
      return DriveState::kTrayOpen;
    case CDS_DRIVE_NOT_READY:
      return DriveState::kNotReady;
    case CDS_DISC_OK:
      return DriveState::kDiscOk;
    default:
      return DriveState::kNoInfo;
  }
}

int32_t DeviceChangeAt(const platform::MediaChange& change, char letter, std::span<const CdDrive> drives) {
  burnkit::DeviceBroadcast header{burnkit::kDeviceTypeVolume, 0, burnkit::kVolumeFlagMedia};
  for (const CdDrive& drive : drives) {
    if (drive.device == change.device && drive.letter >= 'A' && drive.letter <= 'Z') {
      // Each letter whose drive matches the changed device sets its bit, e.g. 'E' sets 0x10;
      // letters outside A-Z set none.
      header.unitMask |= 1u << (drive.letter - 'A');
    }
  }
  const uint32_t event = change.medium_present ? burnkit::kDeviceArrival : burnkit::kDeviceRemoveComplete;
  return burnkit::IsDeviceChange(event, &header, letter);
}

}  // namespace tonecast::cdaudio
