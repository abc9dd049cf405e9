#pragma once
// Resamples, remixes and scales the volume of decoded samples into the sink's
// format, and cuts them into the sink's frame size.
#include <string>

#include "xcoder/AudioSink.h"
#include "xcoder/FfmpegHandles.h"

namespace tonecast::xcoder {

class SampleConverter {
 public:
  SampleConverter() = default;
  ~SampleConverter();
  SampleConverter(const SampleConverter&) = delete;
  SampleConverter& operator=(const SampleConverter&) = delete;

  // volume: 256 leaves the loudness unchanged, 512 doubles it, 128 halves it.
  bool Open(const SourceAudioFormat& source, const SinkAudioFormat& sink, int volume, std::string& error);

  bool Push(const uint8_t* const* planes, int frames, std::string& error);
  // Pushes what the resampler still holds (end of input).
  bool Drain(std::string& error);

  // Takes one full frame of the sink's frame size, or with `allow_partial` the
  // rest (padded with silence when the sink needs whole frames). False when
  // there is not enough.
  bool Pop(bool allow_partial, AVFrame*& frame, std::string& error);

 private:
  bool Convert(const uint8_t* const* planes, int frames, std::string& error);

  ResamplerPtr resampler_;
  FifoPtr fifo_;
  FramePtr frame_{av_frame_alloc()};
  uint8_t** buffer_ = nullptr;
  int buffer_frames_ = 0;
  SinkAudioFormat sink_;
};

}  // namespace tonecast::xcoder
