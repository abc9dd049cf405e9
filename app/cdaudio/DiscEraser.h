#pragma once
// Blanking a rewritable disc: the erase sequence on a worker thread, the
// time-driven progress (one step every 300 ms for a quick erase, every 6 seconds for
// a full one), the outcome, and when the Erase command may be offered.
//
// Threads: Start runs the sequence on a worker of its own; Wait joins it. The
// outcome is written by the worker before it ends and read after Wait (or once
// Done() is true: done_ is set last, with release order).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "app/cdaudio/RecorderMediaPoll.h"
#include "burnkit/CdRecorder.h"

namespace tonecast::cdaudio {

// The BLANK command's blanking types.
enum class EraseKind : int32_t { kFull = 0, kQuick = 1 };

// One step of the progress bar per this much time.
std::chrono::milliseconds EraseProgressStep(EraseKind kind);

// The sequence: the fastest write speed, default write parameters, removal
// prevented, BLANK without immediate return, waits, removal allowed, REZERO. True
// only when BLANK succeeded and the drive then reports a blank disc.
bool EraseRewritableDisc(burnkit::ICdRecorder* recorder, EraseKind kind);

// May the Erase command be offered for this recorder (null: none selected)?
bool EraseEnabled(burnkit::ICdRecorder* recorder);
// After a device change for the selected recorder's drive (IsDeviceChange's 1
// arrival, 2 removal, else none): the new enable state, or `current` unchanged.
bool EraseEnabledAfterDeviceChange(burnkit::ICdRecorder* recorder, int32_t change, bool current);

class DiscEraser {
 public:
  DiscEraser() = default;
  // The front end's media poll stays off the drive while an erase runs; the pause
  // must outlive the eraser.
  explicit DiscEraser(MediaPollPause* poll_pause) : poll_pause_(poll_pause) {}
  ~DiscEraser() { Wait(); }
  DiscEraser(const DiscEraser&) = delete;
  DiscEraser& operator=(const DiscEraser&) = delete;

  // Starts the worker; `done` (may be empty) runs on it once the sequence ended
  // (the completion message). False when an erase is still running.
  bool Start(burnkit::ICdRecorder* recorder, EraseKind kind, std::function<void(bool erased)> done);
  bool Done() const { return done_.load(std::memory_order_acquire); }
  void Wait();
  // Valid once Done().
  bool Erased() const { return erased_; }

 private:
  MediaPollPause* const poll_pause_ = nullptr;
  std::thread worker_;
  bool erased_ = false;            // written by the worker before done_
  std::atomic<bool> done_{true};
};

}  // namespace tonecast::cdaudio
