/*
 * Wraps a udev netlink monitor filtered to whole block disks. The constructor leaves monitor_ null
 * on any setup failure, which ok() and fd() report. Next polls the monitor's descriptor against a
 * deadline and drains events until one is a change event of an optical drive.
 */
#include "app/platform/OpticalMediaMonitor.h"

#include <libudev.h>
#include <poll.h>

#include <cstring>

namespace tonecast::platform {

OpticalMediaMonitor::OpticalMediaMonitor() {
  udev_ = udev_new();
  if (udev_ == nullptr) return;
  monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
  // Filtering on block/disk keeps partitions and other subsystems from waking the poll.
  if (monitor_ == nullptr || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", "disk") < 0 ||
      udev_monitor_enable_receiving(monitor_) < 0) {
    if (monitor_ != nullptr) udev_monitor_unref(monitor_);
    monitor_ = nullptr;
  }
}

OpticalMediaMonitor::~OpticalMediaMonitor() {
  if (monitor_ != nullptr) udev_monitor_unref(monitor_);
  if (udev_ != nullptr) udev_unref(udev_);
}

int OpticalMediaMonitor::fd() const { return monitor_ != nullptr ? udev_monitor_get_fd(monitor_) : -1; }

std::optional<MediaChange> OpticalMediaMonitor::Next(std::chrono::milliseconds timeout) {
  if (monitor_ == nullptr) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // The remaining time is recomputed each round, so other devices' events never extend the total
    // wait: with a 500 ms timeout, an unrelated event at 300 ms leaves 200 ms.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return std::nullopt;
    pollfd watch{udev_monitor_get_fd(monitor_), POLLIN, 0};
    // A poll error and a timeout both end the wait with nullopt.
    if (::poll(&watch, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    udev_device* device = udev_monitor_receive_device(monitor_);
    if (device == nullptr) continue;
    const char* node = udev_device_get_devnode(device);
    const char* action = udev_device_get_action(device);
    const char* optical = udev_device_get_property_value(device, "ID_CDROM");
    std::optional<MediaChange> change;
    if (node != nullptr && action != nullptr && optical != nullptr && std::strcmp(optical, "1") == 0 &&
        std::strcmp(action, "change") == 0) {
      const char* media = udev_device_get_property_value(device, "ID_CDROM_MEDIA");
      // A medium counts as present only when ID_CDROM_MEDIA is exactly "1"; a missing property
      // reads as no medium.
      change = MediaChange{node, media != nullptr && std::strcmp(media, "1") == 0};
    }
    udev_device_unref(device);
    if (change) return change;
  }
}

}  // namespace tonecast::platform
