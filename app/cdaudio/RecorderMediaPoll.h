#pragma once
// The creator's media poll: what disc the chosen recorder holds (its profile, its
// status and capacity, the write speeds it offers), read once a period on a worker
// of its own and reported when it changed, so that the front end keeps its disc line,
// capacity bar and speed list current without reading the drive on its own thread.
// A udev change at the recorder's drive asks for a pass at once.
//
// Threads: the worker reads the recorder and calls `report` (which must return
// quickly and never wait for the front end). Watch, ReadNow, Pause and Resume come
// from the front end's thread; Watch and Pause wait for a pass in flight to end, so
// that afterwards nobody but the caller uses the recorder. Everything shared is
// guarded by lock_.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/platform/OpticalMediaMonitor.h"
#include "burnkit/CdRecorder.h"

namespace tonecast::cdaudio {

struct RecorderMedia {
  int32_t profile = -1;    // the current MMC profile; -1 when it could not be read
  bool state_known = false;
  int32_t status = 0;      // 0 empty, 1 incomplete, 2 complete (when state_known)
  int32_t capacity = 0;    // last possible lead-out, in sectors (when state_known)
  std::vector<int> speed_factors;  // the write speeds, as multiples of 176 kB/s

  // The disc as the poll compares it from pass to pass (speeds are read on a change).
  bool SameDisc(const RecorderMedia& other) const {
    return profile == other.profile && state_known == other.state_known && status == other.status &&
           capacity == other.capacity;
  }
};

// One reading of the disc (profile, status and capacity), without the speeds.
RecorderMedia ReadRecorderDisc(burnkit::ICdRecorder* recorder);
// The write speeds the recorder offers for its disc (at most 100), in its order.
std::vector<int> ReadWriteSpeedFactors(burnkit::ICdRecorder* recorder);

// A udev change as the burning library's device-change test sees it for the drive
// `letter`: 1 a medium arriving, 2 one leaving, 0 a change elsewhere.
int32_t RecorderDeviceChange(const platform::MediaChange& change, char letter);

// What the burn procedure and the eraser hold while they work on a recorder, so
// that a front end's poll stays off the drive meanwhile: no poll command lands
// between theirs, and the disc they changed is read afresh afterwards.
class MediaPollPause {
 public:
  virtual ~MediaPollPause() = default;
  // Pause returns once no pass is in flight; pauses nest.
  virtual void Pause() = 0;
  virtual void Resume() = 0;

  // Pauses for its lifetime; moves, never copies. A hold of a null pause does
  // nothing. Taking one may wait for a pass, so take it on a worker.
  class Hold {
   public:
    Hold() = default;
    explicit Hold(MediaPollPause* pause) : pause_(pause) {
      if (pause_ != nullptr) pause_->Pause();
    }
    ~Hold() { Release(); }
    Hold(Hold&& other) noexcept : pause_(other.pause_) { other.pause_ = nullptr; }
    Hold& operator=(Hold&& other) noexcept {
      if (this != &other) {
        Release();
        pause_ = other.pause_;
        other.pause_ = nullptr;
      }
      return *this;
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    void Release() {
      if (pause_ != nullptr) pause_->Resume();
      pause_ = nullptr;
    }
    MediaPollPause* pause_ = nullptr;
  };
};

class RecorderMediaPoll final : public MediaPollPause {
 public:
  // `watch` numbers the Watch call a reading belongs to: a report of an earlier one
  // may still be on its way to the front end when the next recorder is chosen.
  using Report = std::function<void(uint64_t watch, const RecorderMedia& media)>;

  RecorderMediaPoll(std::chrono::milliseconds period, Report report);
  ~RecorderMediaPoll();
  RecorderMediaPoll(const RecorderMediaPoll&) = delete;
  RecorderMediaPoll& operator=(const RecorderMediaPoll&) = delete;

  // Watches `recorder` (null: none) from now on; its first reading is reported at
  // once. Returns the watch number. The earlier recorder may be released afterwards.
  uint64_t Watch(burnkit::ICdRecorder* recorder);
  // A pass at once, reported even when the disc looks the same (a device change).
  void ReadNow();
  // Passes stop until as many Resume calls came; the first reading after that is
  // reported. Pause returns once no pass is in flight.
  void Pause() override;
  void Resume() override;
  bool Paused() const;

 private:
  void Loop();

  const std::chrono::milliseconds period_;
  const Report report_;
  mutable std::mutex lock_;          // guards everything below
  std::condition_variable wake_;     // the worker: a pass is wanted or the poll ends
  std::condition_variable pass_done_;
  burnkit::ICdRecorder* recorder_ = nullptr;
  uint64_t watch_ = 0;
  int pauses_ = 0;
  bool in_pass_ = false;
  bool read_now_ = false;
  bool report_next_ = true;
  bool stop_ = false;
  std::optional<RecorderMedia> last_;
  std::thread worker_;
};

}  // namespace tonecast::cdaudio
