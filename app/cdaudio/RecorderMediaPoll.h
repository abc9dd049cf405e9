#pragma once
// The creator's media poll without its window: once a second the front end's poll
// worker runs a pass that reads the selected recorder's disc state and capacity and
// says whether they changed since the last reading (the speed list is then
// refilled). While a burn or an erase works on a recorder, the poll stays off the
// drive: the work holds a pause for its whole run, and taking the pause waits for a
// pass that is under way, so no poll command lands between the work's commands.
//
// Threads: passes run on the front end's poll worker(s), pauses are taken and
// released by the burn procedure's and the eraser's workers. Everything is guarded
// by pause_lock; no pass or pause calls back into the front end.
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "burnkit/CdRecorder.h"

namespace tonecast::cdaudio {

class MediaPollPause {
 public:
  // Held while a burn or an erase runs; moves, never copies. A hold of a null
  // pause does nothing.
  class Hold {
   public:
    Hold() = default;
    explicit Hold(MediaPollPause* pause);
    ~Hold();
    Hold(Hold&& other) noexcept : pause_(other.pause_) { other.pause_ = nullptr; }
    Hold& operator=(Hold&& other) noexcept;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    MediaPollPause* pause_ = nullptr;
  };

  bool Paused() const;

 private:
  friend class RecorderMediaPoll;
  friend class Hold;
  void Acquire();  // waits for a pass under way to end
  void Release();
  bool BeginPass();  // false while paused or while another pass runs
  void EndPass();

  mutable std::mutex pause_lock;  // guards the two fields below
  std::condition_variable pass_ended_;
  int holders_ = 0;
  bool pass_running_ = false;
};

// What the poll reads of a recorder.
struct RecorderMediaReading {
  burnkit::ICdRecorder* recorder = nullptr;
  bool readable = false;  // GetDiscState answered
  int32_t status = 0;     // 0 blank, 1 appendable, 2 complete
  int32_t capacity = 0;   // the last possible lead-out

  bool operator==(const RecorderMediaReading&) const = default;
};

enum class PollOutcome {
  kSkipped,    // paused, or another pass runs: the drive was not asked
  kUnchanged,  // also the first reading after a change of selection, which refills the list itself
  kChanged,    // the disc state or capacity differ from the last reading: refill the speed list
};

class RecorderMediaPoll {
 public:
  explicit RecorderMediaPoll(MediaPollPause& pause) : pause_(pause) {}

  // One pass for the selected recorder (null: none). After a pause the next pass
  // compares with the reading from before it, so a burned or erased disc is noticed.
  PollOutcome PollPass(burnkit::ICdRecorder* recorder);
  RecorderMediaReading LastReading() const;

 private:
  MediaPollPause& pause_;
  mutable std::mutex reading_lock;  // guards last_
  RecorderMediaReading last_;
};

}  // namespace tonecast::cdaudio
