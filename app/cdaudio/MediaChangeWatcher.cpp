/*
 * Runs an optical media monitor on a worker thread and passes each change it yields to the
 * callback, until the destructor sets stop_ and joins the thread.
 */
#include "app/cdaudio/MediaChangeWatcher.h"

#include <memory>

namespace tonecast::cdaudio {

MediaChangeWatcher::MediaChangeWatcher(Callback callback) : callback_(std::move(callback)) {
  auto monitor = std::make_shared<platform::OpticalMediaMonitor>();
  watching_ = monitor->ok();
  if (!watching_) return;
  // The lambda holds its own shared copy of the monitor for as long as the thread runs.
  thread_ = std::thread([this, monitor] {
    while (!stop_) {
      if (std::optional<platform::MediaChange> change = monitor->Next(std::chrono::milliseconds(250))) {
        callback_(*change);
      }
    }
  });
}

MediaChangeWatcher::~MediaChangeWatcher() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

}  // namespace tonecast::cdaudio
