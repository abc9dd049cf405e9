#pragma once
// The playback of one opened medium.
//
// Threads:
// - Run's caller (the decoder): reads, decodes, resamples and scales, and fills the
//   audio queue and the frame queue;
// - SDL's audio thread: takes samples from the audio queue; the samples it has taken
//   are the clock (a medium without audio runs on a steady clock instead);
// - the presenter (video only): hands each frame to the sink once the clock reaches
//   its time;
// - any other thread: Stop, TogglePause, Seek, Position, Length.
// lock_ guards the queues, the clocks, the seek request and the run state; stop_ and
// paused_ are atomics. pause_lock_ keeps the device's pause state in step with
// paused_; it is taken before SDL's device lock, which is taken before lock_ (SDL
// holds its device lock while it calls FeedAudio), so the device is never paused or
// closed with lock_ held.
#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "player/MediaInput.h"

struct AVAudioFifo;
struct SwrContext;
struct SwsContext;

namespace tonecast::player {

// A picture as 32-bit 0xffRRGGBB pixels in native byte order, rows without padding.
struct VideoFrame {
  double seconds = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

class PlaybackSession {
 public:
  struct Options {
    int box_width = 0;  // frames are scaled down into this box; 0: native size
    int box_height = 0;
    // False: the video stream is not decoded at all (a sound).
    bool with_video = true;
    // May be null: frames are then timed but shown nowhere.
    std::function<void(const VideoFrame&)> frames;
  };

  PlaybackSession() = default;
  ~PlaybackSession();
  PlaybackSession(const PlaybackSession&) = delete;
  PlaybackSession& operator=(const PlaybackSession&) = delete;

  // AVP_OK or an avp_error code. The audio output is opened here (paused).
  int Open(const std::string& source, Options options);
  bool HasAudio() const { return has_audio_; }
  double Length() const { return input_.LengthSeconds(); }

  // Plays until the end or Stop; a second Run starts from the beginning again.
  void Run();
  // Makes Run return, waits until it has, and closes the audio output.
  void Stop();
  void TogglePause();
  bool Paused() const { return paused_; }
  // Seconds from the start; a pending seek target counts as reached.
  double Position() const;
  void Seek(double seconds);

 private:
  static void FeedAudio(void* self, Uint8* stream, int length);
  void Decode();
  void Present();
  bool PendingSeek(double& target) const;
  void DoSeek(double target);
  void DecodePacket(AVCodecContext* codec, const AVPacket* packet, AVFrame* frame);
  void DeliverAudio(const AVFrame* frame);
  void DeliverVideo(const AVFrame* frame);
  bool ScaleFrame(const AVFrame* frame, VideoFrame& out);
  double ClockLocked() const;
  bool QueuesFullLocked() const;
  bool DrainedLocked() const;
  int64_t QueuedSamplesLocked() const;
  void CloseOutput();

  MediaInput input_;
  Options options_;
  bool has_audio_ = false;
  bool has_video_ = false;
  int out_rate_ = 0;
  int out_channels_ = 0;
  int out_frame_bytes_ = 0;
  SDL_AudioDeviceID device_ = 0;  // written only before Run and after it has ended
  SwrContext* resampler_ = nullptr;  // decoder thread only
  SwsContext* scaler_ = nullptr;     // decoder thread only
  std::vector<uint8_t> converted_;   // decoder thread only
  double frame_interval_ = 0.04;

  // Decoder thread only.
  double skip_until_ = 0;  // material before this time (after a seek) is dropped
  double next_audio_seconds_ = 0;
  double next_video_seconds_ = 0;
  bool at_end_ = false;
  bool reached_window_end_ = false;

  std::atomic<bool> stop_{false};
  std::atomic<bool> paused_{false};

  std::mutex pause_lock_;
  mutable std::mutex lock_;
  std::condition_variable changed_;  // any state below changed
  AVAudioFifo* samples_ = nullptr;   // guarded by lock_
  int64_t played_samples_ = 0;       // guarded by lock_: taken by SDL since the clock base
  double clock_base_ = 0;            // guarded by lock_
  double wall_base_ = 0;             // guarded by lock_: the steady clock's reading at its anchor
  std::chrono::steady_clock::time_point wall_anchor_;  // guarded by lock_
  std::deque<VideoFrame> frames_;    // guarded by lock_
  bool first_after_seek_ = false;    // guarded by lock_: shown even while paused
  std::optional<double> seek_request_;  // guarded by lock_
  bool running_ = false;             // guarded by lock_
  bool ran_before_ = false;          // guarded by lock_
  bool presenter_stop_ = false;      // guarded by lock_
};

}  // namespace tonecast::player
