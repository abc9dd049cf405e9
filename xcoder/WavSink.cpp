// The canonical WAV output: signed 16-bit interleaved samples, any rate.
#include "xcoder/AudioSink.h"
#include "xcoder/CanonicalWavWriter.h"
#include "xcoder/CommandLine.h"
#include "xcoder/Protocol.h"

namespace tonecast::xcoder {
namespace {

// The frame size this sink declares in the format it reports.
constexpr int kChunkFrames = 4096;

class WavSink final : public AudioSink {
 public:
  // The layout may hold allocated data, so it is released here.
  ~WavSink() override { av_channel_layout_uninit(&format_.layout); }

  bool Open(const ConversionRequest& request, const SourceAudioFormat& source, const std::string& file_path,
            std::string& error) {
    // A requested rate or channel count wins; otherwise the source's value is kept.
    format_.sample_rate = request.sample_rate > 0 ? request.sample_rate : source.sample_rate;
    const int channels = request.channels > 0 ? request.channels : source.layout->nb_channels;
    // The source layout is copied only when no channel count was asked for and the layout is in
    // native order; every other case gets the default layout for the count.
    if (request.channels <= 0 && source.layout->order == AV_CHANNEL_ORDER_NATIVE)
      av_channel_layout_copy(&format_.layout, source.layout);
    else
      av_channel_layout_default(&format_.layout, channels);
    // Write relies on packed S16, reading frame->data[0] as interleaved 16-bit samples.
    format_.sample_format = AV_SAMPLE_FMT_S16;
    format_.frame_size = kChunkFrames;
    if (request.bitrate_bps > 0) ReportWarning("-ab has no effect on PCM WAV output; ignored");
    // The WAV output is 16-bit by contract (the CD creator and other readers rely
    // on its fixed header); a deeper source is reduced, and the user is told.
    if (source.lossless_bits > 16)
      ReportWarning("the WAV output holds 16-bit samples: the source's " + std::to_string(source.lossless_bits) +
                    "-bit audio is reduced to 16 bits");
    // The writer takes its channel count from the chosen layout.
    return writer_.Open(file_path, format_.layout.nb_channels, format_.sample_rate, error);
  }

  const SinkAudioFormat& audio_format() const override { return format_; }

  std::string Describe() const override {
    return "wav, pcm_s16le " + std::to_string(format_.sample_rate) + " Hz " +
           std::to_string(format_.layout.nb_channels) + " ch";
  }

  bool Write(AVFrame* frame, std::string& error) override {
    return writer_.Write(reinterpret_cast<const int16_t*>(frame->data[0]), frame->nb_samples, error);
  }

  bool Finish(std::string& error) override { return writer_.Finish(error); }

 private:
  CanonicalWavWriter writer_;
  SinkAudioFormat format_;
};

}  // namespace

// Returns null, with `error` set by Open or by the writer, when the sink cannot be opened.
std::unique_ptr<AudioSink> OpenCanonicalWavSink(const ConversionRequest& request, const SourceAudioFormat& source,
                                                const std::string& file_path, std::string& error) {
  auto sink = std::make_unique<WavSink>();
  if (!sink->Open(request, source, file_path, error)) return nullptr;
  return sink;
}

}  // namespace tonecast::xcoder
