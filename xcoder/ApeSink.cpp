// Monkey's Audio output through our own encoder: interleaved 8-, 16- or 24-bit
// samples, mono or stereo, at the normal compression level, APEv2 tags.
#include <fstream>
#include <optional>
#include <vector>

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
    // mono or stereo of up to 24 bits, so more is never folded or cut here unasked.
    const int channels = request.channels > 0 ? request.channels : source.layout->nb_channels;
    if (channels > 2) {
      error = "cannot write " + std::to_string(channels) + " channels as ape (mono or stereo only" +
              (request.channels > 0 ? ")" : "; ask for 2 channels to mix them down)");
      return false;
    }
    if (source.lossless_bits > 24) {
      error = "cannot write the source's " + std::to_string(source.lossless_bits) +
              "-bit audio as ape without losing bits (up to 24-bit only)";
      return false;
    }
    // A lossless source keeps its depth (rounded up to a whole byte); decoded
    // lossy audio has none of its own and is written as 16-bit.
    bits_ = source.lossless_bits > 16 ? 24 : source.lossless_bits > 0 && source.lossless_bits <= 8 ? 8 : 16;
    format_.sample_rate = request.sample_rate > 0 ? request.sample_rate : source.sample_rate;
    if (request.channels <= 0 && source.layout->nb_channels == channels &&
        source.layout->order == AV_CHANNEL_ORDER_NATIVE)
      av_channel_layout_copy(&format_.layout, source.layout);
    else
      av_channel_layout_default(&format_.layout, channels);
    // 24-bit samples arrive in the top bits of 32-bit ones, 8-bit ones unsigned.
    format_.sample_format = bits_ == 24 ? AV_SAMPLE_FMT_S32 : bits_ == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
    format_.frame_size = kChunkFrames;
    if (request.bitrate_bps > 0) ReportWarning("-ab has no effect on lossless ape output; ignored");
    for (auto& [key, value] : MetadataEntries(request.tags, TagStyle::Apev2)) tags_.emplace_back(key, value);
    path_ = file_path;
    try {
      encoder_.emplace(ape::ApeEncoderSettings{format_.sample_rate, channels, ape::CompressionLevel::Normal, bits_});
    } catch (const ape::ApeEncoderError& e) {
      error = e.what();
      return false;
    }
    return true;
  }

  const SinkAudioFormat& audio_format() const override { return format_; }

  std::string Describe() const override {
    return "ape, Monkey's Audio normal " + std::to_string(format_.sample_rate) + " Hz " +
           std::to_string(format_.layout.nb_channels) + " ch " + std::to_string(bits_) + "-bit";
  }

  bool Write(AVFrame* frame, std::string& error) override {
    const auto blocks = static_cast<std::size_t>(frame->nb_samples);
    try {
      if (bits_ == 16) {
        encoder_->Write(reinterpret_cast<const std::int16_t*>(frame->data[0]), blocks);
      } else {
        const std::size_t count = blocks * static_cast<std::size_t>(format_.layout.nb_channels);
        widened_.resize(count);
        if (bits_ == 24) {
          const auto* samples = reinterpret_cast<const std::int32_t*>(frame->data[0]);
          for (std::size_t i = 0; i < count; ++i) widened_[i] = samples[i] >> 8;
        } else {
          const std::uint8_t* samples = frame->data[0];
          for (std::size_t i = 0; i < count; ++i) widened_[i] = samples[i] - 128;
        }
        encoder_->Write(widened_.data(), blocks);
      }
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
  int bits_ = 16;
  std::vector<std::int32_t> widened_;  // a frame's 8- or 24-bit samples as the encoder takes them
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
