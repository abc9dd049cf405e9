#pragma once
// Discs arriving in and leaving optical drives, as udev reports them: a monitor on
// the block subsystem whose descriptor can be polled, so that nobody has to poll
// the drives themselves.
#include <chrono>
#include <optional>
#include <string>

struct udev;
struct udev_monitor;

namespace tonecast::platform {

struct MediaChange {
  std::string device;  // /dev/srN
  bool medium_present = false;
};

class OpticalMediaMonitor {
 public:
  OpticalMediaMonitor();
  ~OpticalMediaMonitor();
  OpticalMediaMonitor(const OpticalMediaMonitor&) = delete;
  OpticalMediaMonitor& operator=(const OpticalMediaMonitor&) = delete;

  // False when udev could not be reached (no netlink in a container, for one).
  bool ok() const { return monitor_ != nullptr; }
  // For the front end's own poll loop; -1 when not ok.
  int fd() const;
  // The next change of an optical drive, waiting at most `timeout`; nullopt when
  // none came (other devices' events are passed over).
  std::optional<MediaChange> Next(std::chrono::milliseconds timeout);

 private:
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
};

}  // namespace tonecast::platform
