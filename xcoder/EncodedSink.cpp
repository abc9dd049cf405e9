// An encoder feeding a libavformat muxer, writing to the temporary output file.
#include <cstdlib>

#include "xcoder/AudioSink.h"
#include "xcoder/CommandLine.h"
#include "xcoder/OutputFormats.h"
#include "xcoder/Protocol.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace tonecast::xcoder {
namespace {

// Samples per frame handed to encoders that take any frame size.
constexpr int kVariableFrameChunk = 4096;

// The output AVIO is closed before the context is freed, because avformat_free_context does not
// close pb for an output.
struct OutputContextFreer {
  void operator()(AVFormatContext* context) const {
    if (context->pb) avio_closep(&context->pb);
    avformat_free_context(context);
  }
};
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextFreer>;

// Freeing through the address lets the owner release whatever the dictionary pointer holds at
// exit, including what avformat_write_header leaves behind.
struct DictionaryFreer {
  void operator()(AVDictionary** dictionary) const { av_dict_free(dictionary); }
};

// The requested rate when the encoder takes it; else the source rate, or the
// nearest rate the encoder takes.
bool ChooseSampleRate(const AVCodec* codec, int requested, int source_rate, int& chosen, std::string& error) {
  // An exact match returns at once. Otherwise the nearest rate is kept and ties go to the higher
  // one: wanted 24000 with 16000 and 32000 offered gives 32000. An explicit request that is not
  // offered fails and lists the offered rates.
  const int wanted = requested > 0 ? requested : source_rate;
  if (!codec->supported_samplerates) {
    chosen = wanted;
    return true;
  }
  int best = 0;
  std::string offered;
  for (const int* rate = codec->supported_samplerates; *rate; ++rate) {
    if (*rate == wanted) {
      chosen = wanted;
      return true;
    }
    offered += (offered.empty() ? "" : ", ") + std::to_string(*rate);
    if (best == 0 || std::abs(*rate - wanted) < std::abs(best - wanted) ||
        (std::abs(*rate - wanted) == std::abs(best - wanted) && *rate > best))
      best = *rate;
  }
  if (requested > 0) {
    error = std::string(codec->name) + " cannot write " + std::to_string(requested) + " Hz (it takes " + offered + ")";
    return false;
  }
  chosen = best;
  return true;
}

bool ChooseLayout(const AVCodec* codec, int requested, const AVChannelLayout& source, AVChannelLayout& chosen,
                  std::string& error) {
  const int wanted = requested > 0 ? requested : source.nb_channels;
  if (!codec->ch_layouts) {
    // Without a rate list, a native-ordered source layout is kept when no count was requested;
    // otherwise the default layout of the wanted count is used.
    if (requested <= 0 && source.order == AV_CHANNEL_ORDER_NATIVE) return av_channel_layout_copy(&chosen, &source) == 0;
    av_channel_layout_default(&chosen, wanted);
    return true;
  }
  // Same layout as the source first, then the standard layout of that many
  // channels, then any of that count.
  const AVChannelLayout* same_count = nullptr;
  const AVChannelLayout* fewer = nullptr;
  AVChannelLayout standard{};
  av_channel_layout_default(&standard, wanted);
  for (const AVChannelLayout* layout = codec->ch_layouts; layout->nb_channels; ++layout) {
    if (requested <= 0 && av_channel_layout_compare(layout, &source) == 0) return av_channel_layout_copy(&chosen, layout) == 0;
    // The first layout with the wanted count is kept, replaced by the standard layout if that one
    // appears later.
    if (layout->nb_channels == wanted && (!same_count || av_channel_layout_compare(layout, &standard) == 0))
      same_count = layout;
    // The largest count below the wanted count is the fallback: a 6-channel source with only mono
    // and stereo offered gets stereo.
    if (layout->nb_channels < wanted && (!fewer || layout->nb_channels > fewer->nb_channels)) fewer = layout;
  }
  if (same_count) return av_channel_layout_copy(&chosen, same_count) == 0;
  if (requested > 0) {
    error = std::string(codec->name) + " cannot write " + std::to_string(requested) + " channels";
    return false;
  }
  // If no offered layout is smaller either, the codec's first listed layout is used.
  return av_channel_layout_copy(&chosen, fewer ? fewer : codec->ch_layouts) == 0;
}

AVSampleFormat ChooseSampleFormat(const AVCodec* codec, AVSampleFormat source) {
  if (!codec->sample_fmts) return source;
  for (const AVSampleFormat* format = codec->sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format)
    if (*format == source) return *format;
  // Same precision in the other arrangement (planar/packed) costs only a reorder.
  for (const AVSampleFormat* format = codec->sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format)
    if (av_get_packed_sample_fmt(*format) == av_get_packed_sample_fmt(source)) return *format;
  // When no listed format shares the precision, the codec's first listed format is used and
  // conversion is left to the caller.
  return codec->sample_fmts[0];
}

class EncodedSink final : public AudioSink {
 public:
  // Releases the layout copied into format_ by Open.
  ~EncodedSink() override { av_channel_layout_uninit(&format_.layout); }

  bool Open(const OutputPlan& plan, const ConversionRequest& request, const SourceAudioFormat& source,
            const std::string& file_path, std::string& error) {
    const AVCodec* codec = avcodec_find_encoder_by_name(plan.encoder.c_str());
    if (!codec) {
      error = "the encoder " + plan.encoder + " is not available";
      return false;
    }
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, std::string(plan.format->muxer).c_str(), nullptr) < 0 || !raw) {
      error = "the format " + std::string(plan.format->name) + " is not available";
      return false;
    }
    // From here on, output_ owns the context, so each early return frees it.
    output_.reset(raw);
    encoder_.reset(avcodec_alloc_context3(codec));
    if (!encoder_) {
      error = "out of memory";
      return false;
    }
    if (!ChooseSampleRate(codec, request.sample_rate, source.sample_rate, encoder_->sample_rate, error)) return false;
    if (!ChooseLayout(codec, request.channels, *source.layout, encoder_->ch_layout, error)) return false;
    encoder_->sample_fmt = ChooseSampleFormat(codec, source.sample_format);
    // A time base of one sample lets Write count pts in samples.
    encoder_->time_base = AVRational{1, encoder_->sample_rate};
    encoder_->thread_count = request.threads;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec->id);
    if (request.bitrate_bps > 0) {
      // For lossless codecs bit_rate stays at the context default.
      if (descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS))
        ReportWarning("-ab has no effect on lossless " + std::string(codec->name) + " output; ignored");
      else
        encoder_->bit_rate = request.bitrate_bps;
    }
    if (request.bitexact) {
      encoder_->flags |= AV_CODEC_FLAG_BITEXACT;
      output_->flags |= AVFMT_FLAG_BITEXACT;
    }
    // Must be set before avcodec_open2, which is where the encoder decides whether its headers go
    // out of band.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    int result = avcodec_open2(encoder_.get(), codec, nullptr);
    if (result < 0) {
      error = "cannot open the " + std::string(codec->name) + " encoder with these settings (" +
              std::to_string(encoder_->sample_rate) + " Hz, " + std::to_string(encoder_->ch_layout.nb_channels) +
              " channels" + (request.bitrate_bps > 0 ? ", " + std::to_string(request.bitrate_bps / 1000) + " kbit/s" : "") +
              "): " + FfmpegErrorText(result);
      return false;
    }

    // The stream parameters are copied only after the encoder is open, so frame size and extradata
    // are already filled in.
    stream_ = avformat_new_stream(output_.get(), nullptr);
    if (!stream_ || avcodec_parameters_from_context(stream_->codecpar, encoder_.get()) < 0) {
      error = "cannot set up the output stream";
      return false;
    }
    // This is only a request; avformat_write_header may change it, which is why packets are
    // rescaled in Encode.
    stream_->time_base = encoder_->time_base;

    // Tags go on before the header is written, because the header carries them.
    for (const auto& [key, value] : MetadataEntries(request.tags, plan.format->tags))
      av_dict_set(&output_->metadata, key.c_str(), value.c_str(), 0);

    AVDictionary* options = nullptr;
    std::unique_ptr<AVDictionary*, DictionaryFreer> options_owner(&options);
    if (plan.format->tags == TagStyle::Id3v2) {
      av_dict_set(&options, "id3v2_version", "3", 0);  // v2.3: what most players read
      if (request.want_id3v1) av_dict_set(&options, "write_id3v1", "1", 0);
    }
    result = avio_open(&output_->pb, LocalFileUrl(file_path).c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
      error = "cannot open the output: " + FfmpegErrorText(result);
      return false;
    }
    // Options the muxer does not take stay in options and are freed by options_owner.
    result = avformat_write_header(output_.get(), &options);
    if (result < 0) {
      error = "cannot write the output header: " + FfmpegErrorText(result);
      return false;
    }

    format_.sample_rate = encoder_->sample_rate;
    av_channel_layout_copy(&format_.layout, &encoder_->ch_layout);
    format_.sample_format = encoder_->sample_fmt;
    // Encoders that take any size, or report no fixed frame size, get 4096-sample chunks. Padding
    // is asked for only for a fixed size whose encoder cannot take a short final frame.
    const bool variable = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || encoder_->frame_size <= 0;
    format_.frame_size = variable ? kVariableFrameChunk : encoder_->frame_size;
    format_.pad_last_frame = !variable && !(codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    description_ = std::string(plan.format->name) + ", " + codec->name + " " + std::to_string(encoder_->sample_rate) +
                   " Hz " + std::to_string(encoder_->ch_layout.nb_channels) + " ch";
    return true;
  }

  const SinkAudioFormat& audio_format() const override { return format_; }
  std::string Describe() const override { return description_; }

  // Consecutive frames of 1024 samples get pts 0, 1024, 2048, and so on.
  bool Write(AVFrame* frame, std::string& error) override {
    frame->pts = next_pts_;
    next_pts_ += frame->nb_samples;
    return Encode(frame, error);
  }

  bool Finish(std::string& error) override {
    // A null frame flushes the encoder so its buffered packets reach the muxer before the trailer.
    if (!Encode(nullptr, error)) return false;
    int result = av_write_trailer(output_.get());
    if (result < 0) {
      error = "cannot complete the output: " + FfmpegErrorText(result);
      return false;
    }
    // AVIO write errors are kept in pb->error and are not always returned by the calls that caused
    // them.
    if (output_->pb->error < 0) {
      error = "writing the output failed: " + FfmpegErrorText(output_->pb->error);
      return false;
    }
    // Closing flushes the buffered bytes, so its result is checked as well.
    result = avio_closep(&output_->pb);
    if (result < 0) {
      error = "writing the output failed: " + FfmpegErrorText(result);
      return false;
    }
    return true;
  }

 private:
  // Sends one frame, or null to flush, then drains every packet now ready. EAGAIN means more input
  // is needed, and EOF means the flush is done.
  bool Encode(AVFrame* frame, std::string& error) {
    int result = avcodec_send_frame(encoder_.get(), frame);
    if (result < 0) {
      error = "encoding failed: " + FfmpegErrorText(result);
      return false;
    }
    for (;;) {
      result = avcodec_receive_packet(encoder_.get(), packet_.get());
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
      if (result < 0) {
        error = "encoding failed: " + FfmpegErrorText(result);
        return false;
      }
      av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      result = av_interleaved_write_frame(output_.get(), packet_.get());
      // pb->error is checked too, since a failed write inside the muxer may not show in the
      // result.
      if (result < 0 || output_->pb->error < 0) {
        error = "writing the output failed: " + FfmpegErrorText(result < 0 ? result : output_->pb->error);
        return false;
      }
    }
  }

  OutputContextPtr output_;
  CodecContextPtr encoder_;
  // Reused for every packet; receive fills it and the interleaved write takes its data, leaving it
  // blank.
  PacketPtr packet_{av_packet_alloc()};
  AVStream* stream_ = nullptr;
  int64_t next_pts_ = 0;
  SinkAudioFormat format_;
  std::string description_;
};

}  // namespace

// Returns null with error set when any step of Open fails; members release whatever was already
// set up.
std::unique_ptr<AudioSink> OpenEncodedSink(const OutputPlan& plan, const ConversionRequest& request,
                                           const SourceAudioFormat& source, const std::string& file_path,
                                           std::string& error) {
  auto sink = std::make_unique<EncodedSink>();
  if (!sink->Open(plan, request, source, file_path, error)) return nullptr;
  return sink;
}

}  // namespace tonecast::xcoder
