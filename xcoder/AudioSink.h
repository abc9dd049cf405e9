#pragma once
// Where converted samples go: an encoder and a muxer, or our own WAV writer.
#include <memory>
#include <string>

#include "xcoder/FfmpegHandles.h"

namespace tonecast::xcoder {

struct ConversionRequest;
struct OutputPlan;

// The samples a sink takes: what the resampler must produce.
struct SinkAudioFormat {
  int sample_rate = 0;
  AVChannelLayout layout{};
  AVSampleFormat sample_format = AV_SAMPLE_FMT_NONE;
  int frame_size = 0;           // samples per Write; the last one may be shorter
  bool pad_last_frame = false;  // the encoder takes only whole frames
};

// What the source offers, for the sink to keep where it can.
struct SourceAudioFormat {
  int sample_rate = 0;
  const AVChannelLayout* layout = nullptr;
  AVSampleFormat sample_format = AV_SAMPLE_FMT_NONE;
  // Bits per sample of a lossless source (PCM, FLAC, ...); 0 for a lossy one,
  // whose decoded samples have no depth of their own to keep.
  int lossless_bits = 0;
};

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual const SinkAudioFormat& audio_format() const = 0;
  // A frame of audio_format() samples; nb_samples tells how many.
  virtual bool Write(AVFrame* frame, std::string& error) = 0;
  // Drains the encoder and completes the file.
  virtual bool Finish(std::string& error) = 0;
  // A short description for the status line ("mp3, libmp3lame 44100 Hz 2 ch").
  virtual std::string Describe() const = 0;
};

std::unique_ptr<AudioSink> OpenEncodedSink(const OutputPlan& plan, const ConversionRequest& request,
                                           const SourceAudioFormat& source, const std::string& file_path,
                                           std::string& error);

std::unique_ptr<AudioSink> OpenApeSink(const ConversionRequest& request, const SourceAudioFormat& source,
                                       const std::string& file_path, std::string& error);

std::unique_ptr<AudioSink> OpenCanonicalWavSink(const ConversionRequest& request, const SourceAudioFormat& source,
                                                const std::string& file_path, std::string& error);

}  // namespace tonecast::xcoder
