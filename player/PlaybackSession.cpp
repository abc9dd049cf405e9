/*
 * Plays one medium. Open opens the input, the SDL audio device and the resampler, and queues a
 * seek to the window start. Run then decodes on its caller's thread, while SDL's callback drains
 * the sample FIFO and a presenter thread, for video, hands frames over against the clock. Decode
 * alternates between serving seek requests, sleeping on changed_ while the queues are full, and
 * reading packets; DeliverAudio and DeliverVideo trim each packet's frames to the window and queue
 * them. Each change to guarded state is followed by a notify on changed_, and the waiters re-check
 * stop_ and seek_request_.
 */
#include "player/PlaybackSession.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "player/avplay.h"

namespace tonecast::player {
namespace {

using namespace std::chrono_literals;

// The decoder rests when this much audio is queued (and the frame queue is full).
constexpr double kAudioAheadSeconds = 0.5;
// Beyond this much queued audio it rests even when frames are wanted (badly
// interleaved files must not fill the memory).
constexpr double kAudioCapSeconds = 4.0;
// Below this much queued audio the oldest waiting frame is dropped rather than
// letting the decoder wait for the presenter (whose clock would stall with it).
constexpr double kAudioLowSeconds = 0.1;
// The presenter's queue of scaled frames holds at most this many.
constexpr std::size_t kMaxQueuedFrames = 6;
// Bounds the waits that re-check state on a timer rather than on a notify.
constexpr auto kIdleWait = 20ms;

struct PacketFreer {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Channel counts 1, 2, 4, 6 and 8 are asked of SDL unchanged; any other count, such as 3 or 7,
// asks for stereo. The resampler then mixes to whatever SDL grants.
int OutputChannels(int source_channels) {
  switch (source_channels) {
    case 1: case 2: case 4: case 6: case 8: return source_channels;
    default: return 2;
  }
}

}  // namespace

// Stop waits until Run has ended and closes the device first, so neither the decoder nor the audio
// callback touches the resampler, scaler or FIFO while they are freed.
PlaybackSession::~PlaybackSession() {
  Stop();
  swr_free(&resampler_);
  sws_freeContext(scaler_);
  if (samples_ != nullptr) av_audio_fifo_free(samples_);
}

int PlaybackSession::Open(const std::string& source, Options options) {
  options_ = std::move(options);
  const int error = input_.Open(source, options_.with_video);
  if (error != AVP_OK) return error;
  has_video_ = input_.Video() != nullptr;
  if (has_video_) {
    const AVStream* stream = input_.Format()->streams[input_.VideoStream()];
    // avg_frame_rate is preferred. With neither rate known, frame_interval_ keeps its 0.04 s
    // default.
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) frame_interval_ = av_q2d(av_inv_q(rate));
  }
  if (AVCodecContext* audio = input_.Audio()) {
    SDL_AudioSpec wanted{};
    // A decoder that reports no rate asks for 44100 Hz. SDL may change the frequency and channel
    // count; the obtained values drive the resampler and the FIFO.
    wanted.freq = audio->sample_rate > 0 ? audio->sample_rate : 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(OutputChannels(audio->ch_layout.nb_channels));
    wanted.samples = 1024;
    wanted.callback = &PlaybackSession::FeedAudio;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) return AVP_ERROR_AUDIO_OUTPUT;
    out_rate_ = obtained.freq;
    out_channels_ = obtained.channels;
    // Signed 16-bit samples take 2 bytes per channel, for example 4 bytes per sample frame in
    // stereo.
    out_frame_bytes_ = 2 * out_channels_;

    AVChannelLayout in_layout{};
    // An unspecified order gets the default layout for its channel count, since the resampler
    // needs a concrete layout to mix.
    if (audio->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
      av_channel_layout_default(&in_layout, audio->ch_layout.nb_channels);
    } else {
      av_channel_layout_copy(&in_layout, &audio->ch_layout);
    }
    AVChannelLayout out_layout{};
    av_channel_layout_default(&out_layout, out_channels_);
    const int made = swr_alloc_set_opts2(&resampler_, &out_layout, AV_SAMPLE_FMT_S16, out_rate_, &in_layout,
                                         audio->sample_fmt, audio->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in_layout);
    av_channel_layout_uninit(&out_layout);
    if (made < 0 || swr_init(resampler_) < 0) return AVP_ERROR_NOT_MEDIA;
    // Starts with one second of capacity; av_audio_fifo_write grows it when more is written.
    samples_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_S16, out_channels_, out_rate_);
    if (samples_ == nullptr) return AVP_ERROR_AUDIO_OUTPUT;
    has_audio_ = true;
  }
  // A cue track starts somewhere inside its file.
  std::lock_guard lock(lock_);
  // Decode's first pass takes this request and seeks to the window's start. That also sets the
  // clocks and skip_until_.
  seek_request_ = 0.0;
  return AVP_OK;
}

void PlaybackSession::Run() {
  {
    std::lock_guard lock(lock_);
    // A stopped session never runs again, and a second Run while one is running returns at once.
    if (stop_ || running_) return;
    running_ = true;
    presenter_stop_ = false;
    // The first Run uses the seek that Open queued; each later Run rewinds to 0.
    if (ran_before_) seek_request_ = 0.0;
    ran_before_ = true;
    wall_anchor_ = std::chrono::steady_clock::now();
  }
  // The device starts in step with paused_. pause_lock_ is taken without lock_ around the SDL
  // call, following the header's lock order.
  if (device_ != 0) {
    std::lock_guard pause_lock(pause_lock_);
    SDL_PauseAudioDevice(device_, paused_ ? 1 : 0);
  }
  std::thread presenter;
  if (has_video_) presenter = std::thread([this] { Present(); });
  // Returns on stop_, or once the input has ended and the queues have drained.
  Decode();
  {
    std::lock_guard lock(lock_);
    // Ends the presenter even when Decode finished by reaching the end rather than by stop_.
    presenter_stop_ = true;
  }
  changed_.notify_all();
  if (presenter.joinable()) presenter.join();
  {
    std::lock_guard pause_lock(pause_lock_);
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
    std::lock_guard lock(lock_);
    // Computed before running_ is cleared, because from then on ClockLocked returns wall_base_
    // unchanged for media without audio.
    wall_base_ = ClockLocked();  // the steady clock stops where playback ended
    running_ = false;
  }
  changed_.notify_all();
}

void PlaybackSession::Stop() {
  {
    std::unique_lock lock(lock_);
    stop_ = true;
    changed_.notify_all();
    // The notify above wakes any decoder or presenter wait. With no Run in progress, running_ is
    // already false and this returns at once.
    changed_.wait(lock, [this] { return !running_; });
  }
  CloseOutput();
}

void PlaybackSession::CloseOutput() {
  // Only after Run has ended (or never ran): nothing else touches device_ then.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
}

// Pausing freezes the steady clock into wall_base_; resuming re-anchors it at now, so paused time
// is not counted. The audio clock needs neither, because SDL takes no samples while the device is
// paused.
void PlaybackSession::TogglePause() {
  std::lock_guard pause_lock(pause_lock_);
  bool running = false;
  {
    std::lock_guard lock(lock_);
    if (!paused_) {
      wall_base_ = ClockLocked();
      paused_ = true;
    } else {
      wall_anchor_ = std::chrono::steady_clock::now();
      paused_ = false;
    }
    running = running_;
  }
  changed_.notify_all();
  // The device is touched only while Run runs; otherwise Run applies paused_ when it starts.
  if (running && device_ != 0) SDL_PauseAudioDevice(device_, paused_ ? 1 : 0);
}

double PlaybackSession::Position() const {
  std::lock_guard lock(lock_);
  if (seek_request_) return *seek_request_;
  return std::max(0.0, ClockLocked());
}

void PlaybackSession::Seek(double seconds) {
  {
    std::lock_guard lock(lock_);
    seek_request_ = std::max(0.0, seconds);
  }
  changed_.notify_all();
}

// With audio, time is the seek target plus the samples SDL has taken. Example: clock_base_ 30 s
// and 88,200 taken samples at 44,100 Hz give 32 s.
double PlaybackSession::ClockLocked() const {
  if (has_audio_) return clock_base_ + static_cast<double>(played_samples_) / out_rate_;
  if (paused_ || !running_) return wall_base_;
  const std::chrono::duration<double> since = std::chrono::steady_clock::now() - wall_anchor_;
  return wall_base_ + since.count();
}

int64_t PlaybackSession::QueuedSamplesLocked() const {
  return samples_ != nullptr ? av_audio_fifo_size(samples_) : 0;
}

// Example at 48,000 Hz: audio counts as full at 24,000 queued samples and is capped at 192,000.
// The cap alone makes the decoder rest; below it, both queues must be full.
bool PlaybackSession::QueuesFullLocked() const {
  const int64_t queued = QueuedSamplesLocked();
  if (has_audio_ && static_cast<double>(queued) >= kAudioCapSeconds * out_rate_) return true;
  const bool audio_full = !has_audio_ || static_cast<double>(queued) >= kAudioAheadSeconds * out_rate_;
  const bool video_full = !has_video_ || frames_.size() >= kMaxQueuedFrames;
  return audio_full && video_full;
}

bool PlaybackSession::DrainedLocked() const {
  // With audio the medium ends with its sound; frames beyond it are not waited for.
  if (has_audio_) return QueuedSamplesLocked() == 0;
  return frames_.empty();
}

// Runs on SDL's audio thread. Only the samples actually taken advance the clock, and the rest of
// the buffer is silence. Example: 4096 bytes in stereo asks for 1024 samples; with 300 queued, the
// last 2896 bytes are zeroed.
void PlaybackSession::FeedAudio(void* self_pointer, Uint8* stream, int length) {
  auto* self = static_cast<PlaybackSession*>(self_pointer);
  const int wanted = length / self->out_frame_bytes_;
  int taken = 0;
  {
    std::lock_guard lock(self->lock_);
    void* target = stream;
    taken = std::max(0, av_audio_fifo_read(self->samples_, &target, wanted));
    self->played_samples_ += taken;
  }
  std::memset(stream + taken * self->out_frame_bytes_, 0, static_cast<std::size_t>(length - taken * self->out_frame_bytes_));
  self->changed_.notify_all();
}

// Copies the target under lock_ so that DoSeek runs without holding it.
bool PlaybackSession::PendingSeek(double& target) const {
  std::lock_guard lock(lock_);
  if (!seek_request_) return false;
  target = *seek_request_;
  return true;
}

// The container seek lands on a key frame at or before the target; skip_until_ makes the Deliver
// methods drop what decodes before it. The queues and clocks are reset together under lock_, so no
// reader sees the new clock alongside old samples or frames.
void PlaybackSession::DoSeek(double target) {
  input_.SeekTo(target);
  if (resampler_ != nullptr) {
    // Drops the samples it still holds from before the seek.
    swr_close(resampler_);
    swr_init(resampler_);
  }
  skip_until_ = target;
  next_audio_seconds_ = target;
  next_video_seconds_ = target;
  at_end_ = false;
  reached_window_end_ = false;
  {
    std::lock_guard lock(lock_);
    if (samples_ != nullptr) av_audio_fifo_reset(samples_);
    frames_.clear();
    played_samples_ = 0;
    // Together with played_samples_ at 0, this makes ClockLocked read exactly the target until SDL
    // takes new samples.
    clock_base_ = target;
    wall_base_ = target;
    wall_anchor_ = std::chrono::steady_clock::now();
    first_after_seek_ = true;
    // A newer request stays for the next pass.
    if (seek_request_ && *seek_request_ == target) seek_request_.reset();
  }
  changed_.notify_all();
}

void PlaybackSession::Decode() {
  std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
  if (!packet || !frame) return;
  AVFormatContext* format = input_.Format();
  // stop_ is atomic, so this check needs no lock.
  while (!stop_) {
    double target = 0;
    if (PendingSeek(target)) {
      DoSeek(target);
      continue;
    }
    {
      std::unique_lock lock(lock_);
      // Once the input has ended, nothing more is read. The loop polls until the queues drain and
      // still takes seeks, which clear at_end_.
      if (at_end_) {
        if (DrainedLocked()) break;
        changed_.wait_for(lock, kIdleWait);
        continue;
      }
      changed_.wait(lock, [this] { return stop_ || seek_request_ || !QueuesFullLocked(); });
      if (stop_ || seek_request_) continue;
    }
    const int read = av_read_frame(format, packet.get());
    // EAGAIN means no packet yet, so the read is retried.
    if (read == AVERROR(EAGAIN)) continue;
    if (read < 0) {
      // End of file or a read error: what the decoders still hold comes out first.
      if (input_.Audio() != nullptr) DecodePacket(input_.Audio(), nullptr, frame.get());
      if (input_.Video() != nullptr) DecodePacket(input_.Video(), nullptr, frame.get());
      at_end_ = true;
      continue;
    }
    if (packet->stream_index == input_.AudioStream() && has_audio_) {
      DecodePacket(input_.Audio(), packet.get(), frame.get());
    } else if (packet->stream_index == input_.VideoStream() && has_video_) {
      DecodePacket(input_.Video(), packet.get(), frame.get());
    }
    av_packet_unref(packet.get());
    // A frame that crossed the window's end stops reading, just as the end of the file does.
    if (reached_window_end_) at_end_ = true;
  }
}

void PlaybackSession::DecodePacket(AVCodecContext* codec, const AVPacket* packet, AVFrame* frame) {
  // A damaged packet is skipped; the next one may decode again.
  if (avcodec_send_packet(codec, packet) < 0 && packet != nullptr) return;
  while (avcodec_receive_frame(codec, frame) == 0) {
    // Routes frames by comparing the codec pointer with the input's audio decoder.
    if (codec == input_.Audio()) DeliverAudio(frame);
    else DeliverVideo(frame);
    av_frame_unref(frame);
  }
}

void PlaybackSession::DeliverAudio(const AVFrame* frame) {
  if (reached_window_end_ || frame->nb_samples <= 0 || frame->sample_rate <= 0) return;
  // A frame without a timestamp continues from where the previous frame ended.
  double start = next_audio_seconds_;
  if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
    start = input_.ToSeconds(frame->best_effort_timestamp, input_.AudioStream());
  }
  next_audio_seconds_ = start + static_cast<double>(frame->nb_samples) / frame->sample_rate;
  // Includes the samples the resampler still buffers, so swr_convert can write all it has.
  const int capacity = swr_get_out_samples(resampler_, frame->nb_samples);
  if (capacity <= 0) return;
  converted_.resize(static_cast<std::size_t>(capacity) * static_cast<std::size_t>(out_frame_bytes_));
  uint8_t* out = converted_.data();
  const int count = swr_convert(resampler_, &out, capacity,
                                const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  if (count <= 0) return;
  int64_t first = 0;
  // Example at 48,000 Hz: a frame starting at 9.98 s with skip_until_ 10.0 s drops its first 960
  // samples.
  if (start < skip_until_) first = std::min<int64_t>(count, std::llround((skip_until_ - start) * out_rate_));
  int64_t last = count;
  if (input_.EndSeconds() > 0) {
    // Example: with the end at 180 s and a frame starting at 179.99 s, 480 samples are kept at
    // 48,000 Hz.
    const int64_t allowed = std::llround((input_.EndSeconds() - start) * out_rate_);
    if (allowed < last) {
      // Never below first, so a frame that crosses both the seek point and the end keeps nothing
      // rather than a negative count.
      last = std::max(first, allowed);
      reached_window_end_ = true;
    }
  }
  if (last <= first) return;
  std::lock_guard lock(lock_);
  if (seek_request_) return;  // about to be thrown away
  void* from = out + first * out_frame_bytes_;
  av_audio_fifo_write(samples_, &from, static_cast<int>(last - first));
}

void PlaybackSession::DeliverVideo(const AVFrame* frame) {
  if (reached_window_end_) return;
  double seconds = next_video_seconds_;
  if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
    seconds = input_.ToSeconds(frame->best_effort_timestamp, input_.VideoStream());
  }
  next_video_seconds_ = seconds + frame_interval_;
  // Without audio, the first video frame past the end stops decoding; with audio, the audio's end
  // decides.
  if (input_.EndSeconds() > 0 && seconds >= input_.EndSeconds()) {
    if (!has_audio_) reached_window_end_ = true;
    return;
  }
  // Example at 25 fps with a 10.0 s target: a frame at 9.97 s ends at 10.01 s and is kept.
  if (seconds + frame_interval_ <= skip_until_) return;
  VideoFrame picture;
  picture.seconds = seconds;
  // Scaling happens before lock_ is taken. Without a sink, frames are queued with empty pixels and
  // timed only.
  if (options_.frames && !ScaleFrame(frame, picture)) return;
  std::unique_lock lock(lock_);
  // Also proceeds when audio is nearly empty, and then the oldest frame is dropped below, so the
  // audio clock keeps advancing.
  changed_.wait(lock, [this] {
    return stop_ || seek_request_ || frames_.size() < kMaxQueuedFrames ||
           (has_audio_ && static_cast<double>(QueuedSamplesLocked()) < kAudioLowSeconds * out_rate_);
  });
  if (stop_ || seek_request_) return;
  if (frames_.size() >= kMaxQueuedFrames) frames_.pop_front();
  frames_.push_back(std::move(picture));
  changed_.notify_all();
}

bool PlaybackSession::ScaleFrame(const AVFrame* frame, VideoFrame& out) {
  if (frame->width <= 0 || frame->height <= 0) return false;
  double width = frame->width;
  double height = frame->height;
  if (frame->sample_aspect_ratio.num > 0 && frame->sample_aspect_ratio.den > 0) {
    // Non-square pixels rescale the width. Example: 720x576 with a 16:15 aspect becomes 768x576.
    width *= av_q2d(frame->sample_aspect_ratio);
  }
  if (options_.box_width > 0 && options_.box_height > 0) {
    // Only shrinks. Example: 1920x1080 into a 960x720 box gives scale 0.5 and a 960x540 picture.
    const double scale = std::min({1.0, options_.box_width / width, options_.box_height / height});
    width *= scale;
    height *= scale;
  }
  out.width = std::max(1, static_cast<int>(std::lround(width)));
  out.height = std::max(1, static_cast<int>(std::lround(height)));
  // The cached context is reused while the sizes and formats stay the same.
  scaler_ = sws_getCachedContext(scaler_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                 out.width, out.height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (scaler_ == nullptr) return false;
  out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4, 0);
  uint8_t* planes[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
  int strides[4] = {out.width * 4, 0, 0, 0};
  return sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, planes, strides) > 0;
}

void PlaybackSession::Present() {
  std::unique_lock lock(lock_);
  while (!presenter_stop_ && !stop_) {
    if (frames_.empty()) {
      changed_.wait_for(lock, kIdleWait);
      continue;
    }
    const double now = ClockLocked();
    const double due = frames_.front().seconds;
    // A frame due more than 5 ms ahead is waited for in steps of at most 20 ms, re-reading the
    // clock so pauses and seeks are noticed. The first frame after a seek skips this check and
    // shows even while paused.
    if (!first_after_seek_ && due > now + 0.005) {
      const double wait = std::min(due - now, 0.02);
      changed_.wait_for(lock, std::chrono::duration<double>(wait));
      continue;
    }
    // Late: skip a frame whose successor is due as well.
    if (!first_after_seek_ && frames_.size() > 1 && frames_[1].seconds <= now) {
      frames_.pop_front();
      changed_.notify_all();
      continue;
    }
    VideoFrame shown = std::move(frames_.front());
    frames_.pop_front();
    first_after_seek_ = false;
    changed_.notify_all();
    if (options_.frames) {
      // The sink runs without lock_, so the decoder and the audio callback are not blocked while a
      // frame is shown.
      lock.unlock();
      options_.frames(shown);
      lock.lock();
    }
  }
}

}  // namespace tonecast::player
