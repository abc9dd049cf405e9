// Monkey's Audio output through our own encoder: signed 16-bit interleaved
// samples, mono or stereo, at the normal compression level, APEv2 tags.
#include <fstream>
#include <optional>

#include "xcoder/AudioSink.h"
#include "xcoder/CommandLine.h"
#include "xcoder/Protocol.h"
#include "xcoder/Tags.h"
#include "xcoder/ape/ApeEncoder.h"

namespace tonecast::xcoder {
namespace {

constexpr int kChunkFrames = 4096;

class ApeSink final : public AudioSink {
 public:
  ~ApeSink() override { av_channel_layout_uninit(&format_.layout); }

  bool Open(const ConversionRequest& request, const SourceAudioFormat& source, const std::string& file_path,
            std::string& error) {
    // Lossless output keeps what the source holds or refuses: the encoder writes
    // 16-bit mono or stereo, so more is never folded or cut here unasked.
    const int channels = request.channels > 0 ? request.channels : source.layout->nb_channels;
    if (channels > 2) {
      error = "cannot write " + std::to_string(channels) + " channels as ape (mono or stereo only" +
              (request.channels > 0 ? ")" : "; ask for 2 channels to mix them down)");
      return false;
    }
    if (source.lossless_bits > 16) {
      error = "cannot write the source's " + std::to_string(source.lossless_bits) +
              "-bit audio as ape without losing bits (16-bit only); choose FLAC to keep them";
      return false;
    }
    format_.sample_rate = request.sample_rate > 0 ? request.sample_rate : source.sample_rate;
    if (request.channels <= 0 && source.layout->nb_channels == channels &&
        source.layout->order == AV_CHANNEL_ORDER_NATIVE)
      av_channel_layout_copy(&format_.layout, source.layout);
    else
      av_channel_layout_default(&format_.layout, channels);
    format_.sample_format = AV_SAMPLE_FMT_S16;
    format_.frame_size = kChunkFrames;
    if (request.bitrate_bps > 0) ReportWarning("-ab has no effect on lossless ape output; ignored");
    for (auto& [key, value] : MetadataEntries(request.tags, TagStyle::Apev2)) tags_.emplace_back(key, value);
    path_ = file_path;
    try {
      encoder_.emplace(ape::ApeEncoderSettings{format_.sample_rate, channels, ape::CompressionLevel::Normal});
    } catch (const ape::ApeEncoderError& e) {
      error = e.what();
      return false;
    }
    return true;
  }

  const SinkAudioFormat& audio_format() const override { return format_; }

  std::string Describe() const override {
    return "ape, Monkey's Audio normal " + std::to_string(format_.sample_rate) + " Hz " +
           std::to_string(format_.layout.nb_channels) + " ch";
  }

  bool Write(AVFrame* frame, std::string& error) override {
    try {
      encoder_->Write(reinterpret_cast<const std::int16_t*>(frame->data[0]),
                      static_cast<std::size_t>(frame->nb_samples));
    } catch (const ape::ApeEncoderError& e) {
      error = e.what();
      return false;
    }
    return true;
  }

  bool Finish(std::string& error) override {
    // The file is written whole at the end: the header and seek table need
    // every frame's size first.
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot write " + path_;
      return false;
    }
    try {
      encoder_->Finish(out, tags_);
    } catch (const ape::ApeEncoderError& e) {
      error = e.what();
      return false;
    }
    return true;
  }

 private:
  SinkAudioFormat format_;
  std::optional<ape::ApeEncoder> encoder_;
  ape::TagItems tags_;
  std::string path_;
};

}  // namespace

std::unique_ptr<AudioSink> OpenApeSink(const ConversionRequest& request, const SourceAudioFormat& source,
                                       const std::string& file_path, std::string& error) {
  auto sink = std::make_unique<ApeSink>();
  if (!sink->Open(request, source, file_path, error)) return nullptr;
  return sink;
}

}  // namespace tonecast::xcoder
