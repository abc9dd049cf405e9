/*
 * Converts one media file into an ASF output carrying video, plus audio when an audio stream is
 * present and -an is not given. VideoConversion owns the demuxer, both decoders, both encoders and
 * the shared muxer. Its Run calls, in order: hook parsing, source selection, source checks,
 * OpenSource, shaper and hook setup, output creation, Pump, Finish and Commit. Pump reads packets
 * and routes each to its decoder; Drain pulls decoded frames into TakeVideoFrame or
 * TakeAudioFrame. Those apply the -ss/-t window and send frames through Encode, which writes into
 * the muxer. Run returns nullopt instead of an exit code when the source is a cue track or has no
 * video, so the caller can take the audio path.
 */
#include "xcoder/VideoConversion.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "xcoder/AtomicOutput.h"
#include "xcoder/AudioSink.h"
#include "xcoder/CueSource.h"
#include "xcoder/FrameHooks.h"
#include "xcoder/Protocol.h"
#include "xcoder/SampleConverter.h"
#include "xcoder/SourceChecks.h"
#include "xcoder/VideoFrameShaper.h"

namespace tonecast::xcoder {
namespace {

// Exit code for every failure; Run returns 0 on success.
constexpr int kExitFailure = 1;
// Video bit rate used when the request gives none.
constexpr int kDefaultBitrateBps = 800'000;

int Fail(const std::string& message) {
  ReportError(message);
  return kExitFailure;
}

// Closes the output's I/O only when it was opened, then frees the context. This makes it valid
// both before and after avio_open; avio_closep in Finish leaves pb null.
struct OutputContextFreer {
  void operator()(AVFormatContext* context) const {
    if (context->pb) avio_closep(&context->pb);
    avformat_free_context(context);
  }
};

// One encoder writing into one stream of the shared muxer.
struct EncodedStream {
  // Owns the encoder. The stream itself belongs to the muxer in output_.
  CodecContextPtr encoder;
  AVStream* stream = nullptr;
};

// Holds references to the request and plan, so it must not outlive them. RunVideoConversion builds
// it as a temporary for exactly one Run.
class VideoConversion {
 public:
  explicit VideoConversion(const ConversionRequest& request, const OutputPlan& plan) : request_(request), plan_(plan) {}
  // Releases the channel layout that OpenAudioEncoder copies into sink_format_.
  ~VideoConversion() { av_channel_layout_uninit(&sink_format_.layout); }
  VideoConversion(const VideoConversion&) = delete;
  VideoConversion& operator=(const VideoConversion&) = delete;

  // nullopt: the source has no video.
  std::optional<int> Run() {
    std::vector<HookSpec> hooks;
    // The hook chain is parsed first, so a bad chain fails before the source is touched.
    if (!ParseHookChain(request_.video.hooks, hooks, error_)) return Fail(error_);
    // A cue sheet track is audio: the audio path cuts it from its file.
    const auto selection = SelectSource(request_.source, error_);
    if (!selection) return Fail(error_);
    // A source that resolves to another path, or to a start inside a file, is a cue sheet track.
    // Returning nullopt sends it to the audio path.
    if (selection->media_path != request_.source || selection->start_cd_frames) return std::nullopt;
    if (!CheckSourceFile(request_.source, error_)) return Fail(error_);
    if (!OpenSource()) return Fail(error_);
    // No usable video stream: the caller falls back to audio.
    if (!video_in_) return std::nullopt;
    struct stat status {};
    // The overwrite check comes after the source is known to have video, so audio-only sources
    // reach the audio path's own check.
    if (!request_.overwrite && stat(request_.output.c_str(), &status) == 0)
      return Fail("the output exists and -y was not given: " + request_.output);

    // The shaper opens with the decoder's picture size first, because the hooks are opened with
    // the shaper's source size.
    if (!shaper_.Open(request_.video, video_decoder_->width, video_decoder_->height, error_)) return Fail(error_);
    if (!shaper_.hooks().Open(hooks, request_.video.deinterlace, ExecutableFolder(), shaper_.source_width(),
                              shaper_.source_height(), error_))
      return Fail(error_);
    // The file is created before OpenOutput, which opens its temporary path for writing.
    if (!output_file_.Create(request_.output, error_) || !OpenOutput()) return Fail(error_);
    ReportStatus("Converting video " + std::string(avcodec_get_name(video_in_->codecpar->codec_id)) + " " +
                 std::to_string(shaper_.source_width()) + "x" + std::to_string(shaper_.source_height()) + " to " +
                 std::string(plan_.format->name) + ", " + video_out_.encoder->codec->name + " " +
                 std::to_string(shaper_.output_width()) + "x" + std::to_string(shaper_.output_height()));

    // Pump must run before Finish, which flushes the encoders and writes the trailer.
    if (!Pump() || !Finish()) return Fail(error_);
    if (!output_file_.Commit(error_)) return Fail(error_);
    // Final time is the frame count times one frame's duration, e.g. 250 frames at 25 fps give 10
    // s.
    progress_.Finish(static_cast<double>(video_frames_written_) * av_q2d(av_inv_q(frame_rate_)));
    ReportStatus("Done");
    return 0;
  }

 private:
  // The decoder is reset to null when no codec exists, so one check covers both a missing codec
  // and a failed allocation.
  bool OpenDecoder(AVStream* stream, CodecContextPtr& decoder) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    decoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) {
      error_ = "no decoder for the source's " + std::string(avcodec_get_name(stream->codecpar->codec_id)) + " stream";
      return false;
    }
    decoder->thread_count = request_.threads;
    // The packet time base lets the decoder fill timestamps in the stream's units, which
    // SourceSeconds reads.
    decoder->pkt_timebase = stream->time_base;
    const int result = avcodec_open2(decoder.get(), codec, nullptr);
    if (result < 0) {
      error_ = "cannot open the decoder: " + FfmpegErrorText(result);
      return false;
    }
    return true;
  }

  bool OpenSource() {
    AVFormatContext* raw = nullptr;
    int result = avformat_open_input(&raw, LocalFileUrl(request_.source).c_str(), nullptr, nullptr);
    // The comma expression stores the message and yields false.
    if (result < 0) return error_ = "cannot read the source as media: " + request_.source + " (" + FfmpegErrorText(result) + ")", false;
    input_.reset(raw);
    if ((result = avformat_find_stream_info(input_.get(), nullptr)) < 0)
      return error_ = "cannot read the streams of the source (" + FfmpegErrorText(result) + ")", false;
    int audio_seen = 0;
    for (unsigned i = 0; i < input_->nb_streams; ++i) {
      AVStream* stream = input_->streams[i];
      const auto type = stream->codecpar->codec_type;
      // A cover picture is not a video.
      if (type == AVMEDIA_TYPE_VIDEO && !video_in_ && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
        video_in_ = stream;
      // The index counts audio streams only, so audio_track 1 is the second audio stream. With -an
      // the counter never advances and audio_in_ stays null.
      if (type == AVMEDIA_TYPE_AUDIO && !request_.audio_disabled && audio_seen++ == request_.audio_track) audio_in_ = stream;
    }
    // Without video no decoder is opened; Run then returns nullopt.
    if (!video_in_) return true;
    if (!OpenDecoder(video_in_, video_decoder_)) return false;
    // Audio is optional: without an audio stream the output holds video alone.
    if (audio_in_ && !OpenDecoder(audio_in_, audio_decoder_)) return false;
    // A requested rate wins over the rate guessed from the stream.
    frame_rate_ = request_.video.rate_num > 0 ? AVRational{request_.video.rate_num, request_.video.rate_den}
                                              : av_guess_frame_rate(input_.get(), video_in_, nullptr);
    // An invalid guessed rate, or one above 1000 fps, falls back to 25 fps.
    if (frame_rate_.num <= 0 || frame_rate_.den <= 0 || av_q2d(frame_rate_) > 1000) frame_rate_ = AVRational{25, 1};
    return true;
  }

  // Opens the encoder and adds its stream to the shared muxer. Streams are added in call order, so
  // video gets index 0 and audio index 1.
  bool AddStream(EncodedStream& out) {
    // The flags must be set before avcodec_open2, which reads them.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) out.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (request_.bitexact) out.encoder->flags |= AV_CODEC_FLAG_BITEXACT;
    const int result = avcodec_open2(out.encoder.get(), out.encoder->codec, nullptr);
    // The comma expression stores the message and yields false.
    if (result < 0) return error_ = "cannot open the " + std::string(out.encoder->codec->name) + " encoder: " + FfmpegErrorText(result), false;
    out.stream = avformat_new_stream(output_.get(), nullptr);
    // Parameters are copied from the opened encoder, so the stream gets the frame size and
    // extradata set during opening.
    if (!out.stream || avcodec_parameters_from_context(out.stream->codecpar, out.encoder.get()) < 0)
      return error_ = "cannot set up the output stream", false;
    // This is the encoder's time base; the muxer may change it when the header is written, so
    // Encode rescales each packet.
    out.stream->time_base = out.encoder->time_base;
    out.stream->sample_aspect_ratio = out.encoder->sample_aspect_ratio;
    return true;
  }

  bool OpenVideoEncoder() {
    const std::string name = request_.video.codec;
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) return error_ = "unknown video codec \"" + name + "\"", false;
    // Only an answer of 0 rejects the codec; a negative "unknown" answer lets it through.
    if (avformat_query_codec(output_->oformat, codec->id, FF_COMPLIANCE_NORMAL) == 0)
      return error_ = "a " + std::string(plan_.format->name) + " file cannot hold " + name + " video", false;
    video_out_.encoder.reset(avcodec_alloc_context3(codec));
    if (!video_out_.encoder) return error_ = "out of memory", false;
    AVCodecContext& encoder = *video_out_.encoder;
    encoder.width = shaper_.output_width();
    encoder.height = shaper_.output_height();
    encoder.pix_fmt = AV_PIX_FMT_YUV420P;
    // A time base of one frame's duration makes a pts simply a frame index, as TakeVideoFrame
    // assigns it.
    encoder.time_base = av_inv_q(frame_rate_);
    encoder.framerate = frame_rate_;
    encoder.bit_rate = request_.video.bitrate_bps > 0 ? request_.video.bitrate_bps : kDefaultBitrateBps;
    encoder.thread_count = request_.threads;
    if (request_.video.aspect_num > 0) {
      // Display aspect = sample aspect x width / height.
      av_reduce(&encoder.sample_aspect_ratio.num, &encoder.sample_aspect_ratio.den,
                int64_t{request_.video.aspect_num} * encoder.height, int64_t{request_.video.aspect_den} * encoder.width,
                65535);
    } else {
      // Without a requested aspect, the shaper derives the sample aspect from the source's.
      encoder.sample_aspect_ratio = shaper_.KeptSampleAspect(video_decoder_->sample_aspect_ratio);
    }
    return AddStream(video_out_);
  }

  bool OpenAudioEncoder() {
    const AVCodec* codec = avcodec_find_encoder_by_name(plan_.encoder.c_str());
    if (!codec || codec->type != AVMEDIA_TYPE_AUDIO) return error_ = "unknown audio codec \"" + plan_.encoder + "\"", false;
    audio_out_.encoder.reset(avcodec_alloc_context3(codec));
    if (!audio_out_.encoder) return error_ = "out of memory", false;
    AVCodecContext& encoder = *audio_out_.encoder;
    // A requested sample rate wins over the source's. When the codec lists its rates and the
    // chosen one is not among them, the first listed rate is used.
    encoder.sample_rate = request_.sample_rate > 0 ? request_.sample_rate : audio_decoder_->sample_rate;
    if (codec->supported_samplerates) {
      bool offered = false;
      for (const int* rate = codec->supported_samplerates; *rate; ++rate) offered |= *rate == encoder.sample_rate;
      if (!offered) encoder.sample_rate = codec->supported_samplerates[0];
    }
    // The Windows Media coders carry mono or stereo.
    const int channels = std::clamp(request_.channels > 0 ? request_.channels : audio_decoder_->ch_layout.nb_channels, 1, 2);
    av_channel_layout_default(&encoder.ch_layout, channels);
    // The codec's first listed sample format is used, else the decoder's format.
    encoder.sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : audio_decoder_->sample_fmt;
    // A time base of one sample makes pts a sample count, as WriteAudio assigns it.
    encoder.time_base = AVRational{1, encoder.sample_rate};
    if (request_.bitrate_bps > 0) encoder.bit_rate = request_.bitrate_bps;
    if (!AddStream(audio_out_)) return false;

    // The sink format is read from the encoder after it opened, because opening sets frame_size.
    sink_format_.sample_rate = encoder.sample_rate;
    av_channel_layout_copy(&sink_format_.layout, &encoder.ch_layout);
    sink_format_.sample_format = encoder.sample_fmt;
    const bool variable = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || encoder.frame_size <= 0;
    // Fixed-size codecs get exactly their frame size. Variable-size codecs get chunks of 4096
    // samples.
    sink_format_.frame_size = variable ? 4096 : encoder.frame_size;
    // Padding is needed only for a fixed frame size when the codec cannot take a short last frame.
    sink_format_.pad_last_frame = !variable && !(codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    const SourceAudioFormat source{audio_decoder_->sample_rate, &audio_decoder_->ch_layout, audio_decoder_->sample_fmt};
    // Converts from the decoder's rate, layout and format into the encoder's.
    return converter_.Open(source, sink_format_, request_.volume, error_);
  }

  // The order matters: streams must exist and the metadata be set before the header is written,
  // and the header needs the I/O opened on the temporary file.
  bool OpenOutput() {
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, std::string(plan_.format->muxer).c_str(), nullptr) < 0 || !raw)
      return error_ = "the format " + std::string(plan_.format->name) + " is not available", false;
    output_.reset(raw);
    if (request_.bitexact) output_->flags |= AVFMT_FLAG_BITEXACT;
    if (!OpenVideoEncoder()) return false;
    if (audio_in_ && !OpenAudioEncoder()) return false;
    // Tags are written in the output format's own tag style.
    for (const auto& [key, value] : MetadataEntries(request_.tags, plan_.format->tags))
      av_dict_set(&output_->metadata, key.c_str(), value.c_str(), 0);
    int result = avio_open(&output_->pb, LocalFileUrl(output_file_.temporary_path()).c_str(), AVIO_FLAG_WRITE);
    if (result < 0) return error_ = "cannot open the output: " + FfmpegErrorText(result), false;
    result = avformat_write_header(output_.get(), nullptr);
    if (result < 0) return error_ = "cannot write the output header: " + FfmpegErrorText(result), false;
    return true;
  }

  // A null frame flushes the encoder. Every packet it yields is rescaled into the stream's time
  // base, labelled with its stream and handed to the muxer's interleaver.
  bool Encode(EncodedStream& out, AVFrame* frame) {
    int result = avcodec_send_frame(out.encoder.get(), frame);
    if (result < 0) return error_ = "encoding failed: " + FfmpegErrorText(result), false;
    for (;;) {
      result = avcodec_receive_packet(out.encoder.get(), packet_.get());
      // EAGAIN means the encoder needs more input; EOF means its flush has finished. Neither is a
      // failure.
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
      if (result < 0) return error_ = "encoding failed: " + FfmpegErrorText(result), false;
      av_packet_rescale_ts(packet_.get(), out.encoder->time_base, out.stream->time_base);
      packet_->stream_index = out.stream->index;
      result = av_interleaved_write_frame(output_.get(), packet_.get());
      // A write error may also show only on the I/O context; either one fails.
      if (result < 0 || output_->pb->error < 0)
        return error_ = "writing the output failed: " + FfmpegErrorText(result < 0 ? result : output_->pb->error), false;
    }
  }

  // Seconds from the start of the source for a decoded frame; nullopt without a time.
  std::optional<double> SourceSeconds(const AVFrame& frame, const AVStream& stream) const {
    // The stream's start time is subtracted, so a stream starting at a nonzero time still reads 0
    // at its first frame.
    const int64_t pts = frame.best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) return std::nullopt;
    const int64_t start = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
    return static_cast<double>(pts - start) * av_q2d(stream.time_base);
  }

  // Inside -ss / -t: -1 before the window, 0 inside, 1 past it.
  int WindowPosition(double seconds) const {
    // Example with -ss 10 s and -t 5 s: 9.9 s gives -1, 10 s gives 0, and 15 s gives 1, so the end
    // is exclusive.
    const double start = static_cast<double>(request_.start_us) / 1e6;
    if (seconds < start) return -1;
    if (request_.duration_us > 0 && seconds >= start + static_cast<double>(request_.duration_us) / 1e6) return 1;
    return 0;
  }

  bool TakeVideoFrame(const AVFrame& decoded) {
    // Frames without a time follow the last one.
    const double seconds = SourceSeconds(decoded, *video_in_).value_or(last_video_seconds_ + av_q2d(av_inv_q(frame_rate_)));
    last_video_seconds_ = seconds;
    const int window = WindowPosition(seconds);
    // Before the window the frame is skipped and true is returned. Past the window, video_done_ is
    // set; the assignment also yields true.
    if (window != 0) return window < 0 || (video_done_ = true);
    const double output_seconds = seconds - static_cast<double>(request_.start_us) / 1e6;
    // Each picture fills the output frames up to its own time: dropped when the
    // output rate is lower, repeated when it is higher.
    const int64_t target = std::llround(output_seconds * av_q2d(frame_rate_));
    if (target < video_frames_written_) return true;
    // Subtitles follow the source's timeline, whatever part of it is converted.
    AVFrame* shaped = shaper_.Shape(decoded, static_cast<int64_t>(seconds * 1000), error_);
    if (!shaped) return false;
    while (video_frames_written_ <= target) {
      // The pts advances by one per encoded copy, so output frames stay contiguous.
      shaped->pts = video_frames_written_++;
      if (!Encode(video_out_, shaped)) return false;
    }
    progress_.Update(output_seconds);
    return true;
  }

  bool WriteAudio(bool allow_partial) {
    AVFrame* frame = nullptr;
    while (converter_.Pop(allow_partial, frame, error_)) {
      // The pts is the running sample count, matching the encoder's time base of 1/sample rate.
      frame->pts = audio_samples_written_;
      audio_samples_written_ += frame->nb_samples;
      if (!Encode(audio_out_, frame)) return false;
    }
    // As on the audio path, Pop returning false with an empty error only means not enough samples.
    return error_.empty();
  }

  bool TakeAudioFrame(const AVFrame& decoded) {
    const std::optional<double> seconds = SourceSeconds(decoded, *audio_in_);
    if (seconds) {
      // A frame is judged by its end too, so one that straddles the window start is kept whole,
      // not trimmed.
      const double end = *seconds + static_cast<double>(decoded.nb_samples) / decoded.sample_rate;
      if (WindowPosition(end) < 0) return true;
      // The first frame starting past the window end sets audio_done_ and returns true. A frame
      // without a time is always pushed.
      if (WindowPosition(*seconds) > 0) return (audio_done_ = true);
    }
    return converter_.Push(decoded.extended_data, decoded.nb_samples, error_) && WriteAudio(false);
  }

  // Pulls every frame the decoder holds. Decoding errors are counted and skipped, and a finished
  // stream's frames are still pulled and discarded.
  bool Drain(AVCodecContext* decoder, bool video) {
    for (;;) {
      const int result = avcodec_receive_frame(decoder, frame_.get());
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
      if (result < 0) {
        ++decode_errors_;
        continue;
      }
      const bool ok = video ? (video_done_ || TakeVideoFrame(*frame_)) : (audio_done_ || TakeAudioFrame(*frame_));
      // Each frame is released before the next receive reuses frame_.
      av_frame_unref(frame_.get());
      if (!ok) return false;
    }
  }

  // Packets from streams other than the chosen two are read and dropped.
  bool Pump() {
    PacketPtr packet(av_packet_alloc());
    for (;;) {
      const int result = av_read_frame(input_.get(), packet.get());
      if (result == AVERROR_EOF) break;
      if (result < 0) return error_ = "reading the source failed: " + FfmpegErrorText(result), false;
      AVCodecContext* decoder = nullptr;
      bool video = false;
      if (packet->stream_index == video_in_->index) decoder = video_decoder_.get(), video = true;
      else if (audio_in_ && packet->stream_index == audio_in_->index) decoder = audio_decoder_.get();
      // A rejected packet counts as one damaged part; decoding carries on.
      if (decoder && avcodec_send_packet(decoder, packet.get()) < 0) ++decode_errors_;
      av_packet_unref(packet.get());
      if (decoder && !Drain(decoder, video)) return false;
      // Reading stops early once video is done and audio is done or absent.
      if (video_done_ && (!audio_in_ || audio_done_)) break;
    }
    // A null packet flushes each decoder, so frames it still holds pass through the window too.
    avcodec_send_packet(video_decoder_.get(), nullptr);
    if (!Drain(video_decoder_.get(), true)) return false;
    if (audio_in_) {
      avcodec_send_packet(audio_decoder_.get(), nullptr);
      if (!Drain(audio_decoder_.get(), false)) return false;
    }
    // An output without a single picture fails, even when audio was decoded.
    if (video_frames_written_ == 0) return error_ = "no picture could be decoded from the source", false;
    return true;
  }

  // Flushes the video encoder, then the converter and the audio encoder, before the trailer. The
  // I/O is checked and closed here, so write errors surface before Commit.
  bool Finish() {
    if (!Encode(video_out_, nullptr)) return false;
    // The converter's remainder is written with allow_partial before the audio encoder is flushed.
    if (audio_in_ && (!converter_.Drain(error_) || !WriteAudio(true) || !Encode(audio_out_, nullptr))) return false;
    int result = av_write_trailer(output_.get());
    if (result < 0) return error_ = "cannot complete the output: " + FfmpegErrorText(result), false;
    // A write error recorded on the I/O context fails even when the trailer reported success.
    if (output_->pb->error < 0) return error_ = "writing the output failed: " + FfmpegErrorText(output_->pb->error), false;
    result = avio_closep(&output_->pb);
    if (result < 0) return error_ = "writing the output failed: " + FfmpegErrorText(result), false;
    if (decode_errors_ > 0) ReportWarning(std::to_string(decode_errors_) + " damaged parts of the source were skipped");
    return true;
  }

  // References to the caller's request and plan, which must outlive this object.
  const ConversionRequest& request_;
  const OutputPlan& plan_;
  std::string error_;
  InputContextPtr input_;
  AVStream* video_in_ = nullptr;
  AVStream* audio_in_ = nullptr;
  CodecContextPtr video_decoder_;
  CodecContextPtr audio_decoder_;
  // Replaced in OpenSource; 25 fps also serves as the fallback there.
  AVRational frame_rate_{25, 1};
  VideoFrameShaper shaper_;
  AtomicOutput output_file_;
  std::unique_ptr<AVFormatContext, OutputContextFreer> output_;
  EncodedStream video_out_;
  EncodedStream audio_out_;
  SinkAudioFormat sink_format_;
  SampleConverter converter_;
  FramePtr frame_{av_frame_alloc()};
  PacketPtr packet_{av_packet_alloc()};
  ProgressReporter progress_;
  int64_t video_frames_written_ = 0;
  int64_t audio_samples_written_ = 0;
  // The time of the last video frame, from which a frame without a time is placed.
  double last_video_seconds_ = 0;
  // Set once a stream passes the window end; afterwards its frames are decoded but discarded.
  bool video_done_ = false;
  bool audio_done_ = false;
  int decode_errors_ = 0;
};

}  // namespace

// Video is produced only through the muxer writer with the "asf" muxer, and only when the request
// wants video.
bool IsVideoOutput(const ConversionRequest& request, const OutputPlan& plan) {
  return request.video.wanted() && plan.writer == OutputWriter::Muxer && plan.format->muxer == "asf";
}

std::optional<int> RunVideoConversion(const ConversionRequest& request, const OutputPlan& plan) {
  // The object lives only for this call, so the references it holds stay valid.
  return VideoConversion(request, plan).Run();
}

}  // namespace tonecast::xcoder
