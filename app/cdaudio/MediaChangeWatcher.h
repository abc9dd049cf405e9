#pragma once
// Watches udev for discs arriving in and leaving optical drives on a thread of its
// own and hands each change to a callback (on that thread), so that a front end
// learns of a disc without polling the drives. Stopping waits at most a quarter
// of a second.
#include <atomic>
#include <functional>
#include <thread>

#include "app/platform/OpticalMediaMonitor.h"

namespace tonecast::cdaudio {

class MediaChangeWatcher {
 public:
  using Callback = std::function<void(const platform::MediaChange&)>;

  explicit MediaChangeWatcher(Callback callback);
  ~MediaChangeWatcher();
  MediaChangeWatcher(const MediaChangeWatcher&) = delete;
  MediaChangeWatcher& operator=(const MediaChangeWatcher&) = delete;

  // False when udev could not be reached; the front end then keeps polling.
  bool watching() const { return watching_; }

 private:
  Callback callback_;
  std::atomic<bool> stop_{false};
  bool watching_ = false;
  std::thread thread_;
};

}  // namespace tonecast::cdaudio
