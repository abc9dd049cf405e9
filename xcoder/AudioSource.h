#pragma once
// Decodes one audio stream of a source file, limited to a window of samples
// (the -ss/-t range, or a cue sheet track).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "xcoder/FfmpegHandles.h"
#include "xcoder/SampleSource.h"

namespace tonecast::xcoder {

class AudioSource final : public SampleSource {
 public:
  // Opens `path` and the audio stream number `audio_track` among its audio
  // streams (0 = the first, also for video files).
  bool Open(const std::string& path, int audio_track, int threads, std::string& error);

  // Decodes only [start, start + length) in source samples; no length: to the end.
  void SetWindow(int64_t start_samples, std::optional<int64_t> length_samples) override;

  // The next decoded piece inside the window.
  Step Next(const uint8_t* const*& planes, int& frames, std::string& error) override;

  int sample_rate() const override { return decoder_->sample_rate; }
  const AVChannelLayout& channel_layout() const override { return layout_; }
  AVSampleFormat sample_format() const override { return decoder_->sample_fmt; }
  std::string codec_name() const override { return decoder_->codec ? decoder_->codec->name : "?"; }
  int lossless_bits() const override;

  // The source's length in samples when the container states it reliably.
  std::optional<int64_t> stated_length_samples() const override;
  int64_t samples_delivered() const override { return samples_delivered_; }
  int decode_errors() const override { return decode_errors_; }

  ~AudioSource() override { av_channel_layout_uninit(&layout_); }

 private:
  bool ReceiveFrame(std::string& error, bool& got);
  bool FeedDecoder(std::string& error);
  bool SeekToWindow();

  InputContextPtr input_;
  CodecContextPtr decoder_;
  FramePtr frame_{av_frame_alloc()};
  PacketPtr packet_{av_packet_alloc()};
  AVStream* stream_ = nullptr;
  AVChannelLayout layout_{};
  int64_t window_start_ = 0;
  std::optional<int64_t> window_length_;
  bool position_known_ = true;  // after a seek, the next frame's timestamp tells it
  int64_t next_position_ = 0;   // source sample of the next decoded frame
  bool input_ended_ = false;
  bool decoder_drained_ = false;
  int64_t samples_delivered_ = 0;
  int decode_errors_ = 0;
  std::vector<const uint8_t*> planes_;
};

}  // namespace tonecast::xcoder
