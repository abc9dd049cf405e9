#pragma once
// What the conversion reads samples from: a decoded media file, or a CD track.
#include <cstdint>
#include <optional>
#include <string>

#include "xcoder/FfmpegHandles.h"

namespace tonecast::xcoder {

class SampleSource {
 public:
  virtual ~SampleSource() = default;

  // Delivers only [start, start + length) in source samples; no length: to the end.
  virtual void SetWindow(int64_t start_samples, std::optional<int64_t> length_samples) = 0;

  enum class Step { Samples, End, Failed };
  // The next piece inside the window: planes (one per channel for a planar format,
  // else one) and its frame count, valid until the next call.
  virtual Step Next(const uint8_t* const*& planes, int& frames, std::string& error) = 0;

  virtual int sample_rate() const = 0;
  virtual const AVChannelLayout& channel_layout() const = 0;
  virtual AVSampleFormat sample_format() const = 0;
  virtual std::string codec_name() const = 0;
  // Bits per sample when the source is lossless, else 0.
  virtual int lossless_bits() const = 0;

  // The source's length in samples when it is known reliably.
  virtual std::optional<int64_t> stated_length_samples() const = 0;
  virtual int64_t samples_delivered() const = 0;
  // Damaged parts skipped on the way (reported as a warning at the end).
  virtual int decode_errors() const = 0;
};

}  // namespace tonecast::xcoder
