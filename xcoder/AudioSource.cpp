#include "xcoder/AudioSource.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <iterator>
#include <string_view>

#include "xcoder/Protocol.h"

namespace tonecast::xcoder {
namespace {

// Damaged packets are skipped as a player would; a source that is nothing but
// damage fails.
constexpr int kMaxDecodeErrors = 1000;
// A source that answers "try again" (a pipe or a slow device) gets this long.
constexpr int kMaxBusyRetries = 500;
constexpr std::chrono::milliseconds kBusyRetryPause{10};

}  // namespace

bool AudioSource::Open(const std::string& path, int audio_track, int threads, std::string& error) {
  AVFormatContext* raw = nullptr;
  int result = avformat_open_input(&raw, LocalFileUrl(path).c_str(), nullptr, nullptr);
  if (result < 0) {
    error = "cannot read the source as media: " + path + " (" + FfmpegErrorText(result) + ")";
    return false;
  }
  input_.reset(raw);
  result = avformat_find_stream_info(input_.get(), nullptr);
  if (result < 0) {
    error = "cannot read the streams of the source: " + path + " (" + FfmpegErrorText(result) + ")";
    return false;
  }
  int audio_seen = 0;
  for (unsigned i = 0; i < input_->nb_streams; ++i) {
    AVStream* stream = input_->streams[i];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    if (audio_seen++ == audio_track) {
      stream_ = stream;
      break;
    }
  }
  if (!stream_) {
    error = audio_seen == 0 ? "the source has no audio stream: " + path
                            : "the source has no audio track " + std::to_string(audio_track) + " (it has " +
                                  std::to_string(audio_seen) + ")";
    return false;
  }
  for (unsigned i = 0; i < input_->nb_streams; ++i)
    if (input_->streams[i] != stream_) input_->streams[i]->discard = AVDISCARD_ALL;

  const AVCodec* codec = avcodec_find_decoder(stream_->codecpar->codec_id);
  if (!codec) {
    error = "no decoder for the source's audio (" + std::string(avcodec_get_name(stream_->codecpar->codec_id)) + ")";
    return false;
  }
  decoder_.reset(avcodec_alloc_context3(codec));
  if (!decoder_ || avcodec_parameters_to_context(decoder_.get(), stream_->codecpar) < 0) {
    error = "cannot set up the audio decoder";
    return false;
  }
  decoder_->pkt_timebase = stream_->time_base;
  decoder_->thread_count = threads;
  result = avcodec_open2(decoder_.get(), codec, nullptr);
  if (result < 0) {
    error = "cannot open the audio decoder: " + FfmpegErrorText(result);
    return false;
  }
  if (decoder_->sample_rate <= 0 || decoder_->ch_layout.nb_channels <= 0) {
    error = "the source's audio has no sample rate or no channels";
    return false;
  }
  if (decoder_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&layout_, decoder_->ch_layout.nb_channels);
  else
    av_channel_layout_copy(&layout_, &decoder_->ch_layout);
  return true;
}

void AudioSource::SetWindow(int64_t start_samples, std::optional<int64_t> length_samples) {
  window_start_ = std::max<int64_t>(0, start_samples);
  window_length_ = length_samples ? std::optional<int64_t>(std::max<int64_t>(0, *length_samples)) : std::nullopt;
  if (window_start_ > 0 && SeekToWindow()) position_known_ = false;
}

bool AudioSource::SeekToWindow() {
  // Seek to a point at or before the window and let the timestamps of the
  // decoded frames tell where we are; the rest is cut sample by sample. Only
  // containers whose timestamps after a seek are exact qualify: MP3 and ADTS
  // seek by estimate, which would move a cue track's borders, so those are
  // decoded from the start instead.
  if (!input_->pb || !(input_->pb->seekable & AVIO_SEEKABLE_NORMAL)) return false;
  static constexpr std::string_view kExactSeekFormats[] = {
      "wav", "w64", "aiff", "au", "flac", "ogg", "mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm", "ape", "wv"};
  const std::string_view format_name = input_->iformat->name;
  if (std::find(std::begin(kExactSeekFormats), std::end(kExactSeekFormats), format_name) ==
      std::end(kExactSeekFormats))
    return false;
  int64_t target = av_rescale_q(window_start_, AVRational{1, decoder_->sample_rate}, stream_->time_base);
  if (stream_->start_time != AV_NOPTS_VALUE) target += stream_->start_time;
  if (av_seek_frame(input_.get(), stream_->index, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
  avcodec_flush_buffers(decoder_.get());
  return true;
}

int AudioSource::lossless_bits() const {
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(decoder_->codec_id);
  if (descriptor == nullptr || !(descriptor->props & AV_CODEC_PROP_LOSSLESS)) return 0;
  if (decoder_->bits_per_raw_sample > 0) return decoder_->bits_per_raw_sample;
  return av_get_bytes_per_sample(decoder_->sample_fmt) * 8;
}

std::optional<int64_t> AudioSource::stated_length_samples() const {
  if (input_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return std::nullopt;
  if (stream_->duration != AV_NOPTS_VALUE && stream_->duration > 0)
    return av_rescale_q(stream_->duration, stream_->time_base, AVRational{1, decoder_->sample_rate});
  // The container's duration speaks for the audio only when nothing else is in
  // it: a video file's audio may well end before its picture does.
  if (input_->nb_streams == 1 && input_->duration != AV_NOPTS_VALUE && input_->duration > 0)
    return av_rescale_q(input_->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, decoder_->sample_rate});
  return std::nullopt;
}

bool AudioSource::FeedDecoder(std::string& error) {
  int busy_retries = 0;
  while (!input_ended_) {
    const int result = av_read_frame(input_.get(), packet_.get());
    if (result == AVERROR(EAGAIN) && ++busy_retries <= kMaxBusyRetries) {
      std::this_thread::sleep_for(kBusyRetryPause);
      continue;
    }
    if (result == AVERROR_INVALIDDATA) {  // a damaged part of the container: skipped like a damaged packet
      if (++decode_errors_ > kMaxDecodeErrors) {
        error = "the source's audio is damaged beyond use";
        return false;
      }
      continue;
    }
    if (result < 0) {
      // A demuxer may turn a failed read into a plain end of input; the I/O
      // context still holds the real error. Ending here would pass a shortened
      // output off as complete wherever the length is only estimated.
      const int read_error = result != AVERROR_EOF ? result : input_->pb ? input_->pb->error : 0;
      if (read_error < 0 && read_error != AVERROR_EOF) {
        error = "reading the source failed: " + FfmpegErrorText(read_error);
        return false;
      }
      input_ended_ = true;
      avcodec_send_packet(decoder_.get(), nullptr);
      return true;
    }
    busy_retries = 0;
    if (packet_->stream_index != stream_->index) {
      av_packet_unref(packet_.get());
      continue;
    }
    const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
    av_packet_unref(packet_.get());
    if (sent == AVERROR_INVALIDDATA) {
      if (++decode_errors_ > kMaxDecodeErrors) {
        error = "the source's audio is damaged beyond use";
        return false;
      }
      continue;
    }
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
      error = "decoding the source failed: " + FfmpegErrorText(sent);
      return false;
    }
    return true;
  }
  return true;
}

bool AudioSource::ReceiveFrame(std::string& error, bool& got) {
  got = false;
  for (;;) {
    const int result = avcodec_receive_frame(decoder_.get(), frame_.get());
    if (result >= 0) {
      got = true;
      return true;
    }
    if (result == AVERROR_EOF) {
      decoder_drained_ = true;
      return true;
    }
    if (result == AVERROR_INVALIDDATA) {
      if (++decode_errors_ > kMaxDecodeErrors) {
        error = "the source's audio is damaged beyond use";
        return false;
      }
      continue;
    }
    if (result != AVERROR(EAGAIN)) {
      error = "decoding the source failed: " + FfmpegErrorText(result);
      return false;
    }
    if (input_ended_) {  // drain request already sent, nothing more will come
      decoder_drained_ = true;
      return true;
    }
    if (!FeedDecoder(error)) return false;
  }
}

AudioSource::Step AudioSource::Next(const uint8_t* const*& planes, int& frames, std::string& error) {
  const int64_t window_end = window_length_ ? window_start_ + *window_length_ : INT64_MAX;
  while (!decoder_drained_) {
    bool got = false;
    if (!ReceiveFrame(error, got)) return Step::Failed;
    if (!got) break;
    // A decoder may switch layout mid-stream (rare, broken files); a resampler
    // set up for the first layout would misread the samples.
    if (frame_->ch_layout.nb_channels != layout_.nb_channels || frame_->sample_rate != decoder_->sample_rate ||
        frame_->format != decoder_->sample_fmt) {
      error = "the source changes its audio format midway; not supported";
      return Step::Failed;
    }
    if (!position_known_) {
      const int64_t timestamp = frame_->best_effort_timestamp;
      if (timestamp != AV_NOPTS_VALUE) {
        const int64_t offset = stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : 0;
        next_position_ = av_rescale_q(timestamp - offset, stream_->time_base, AVRational{1, frame_->sample_rate});
      }
      position_known_ = true;
    }
    const int64_t frame_start = next_position_;
    const int64_t frame_end = frame_start + frame_->nb_samples;
    next_position_ = frame_end;
    if (frame_start >= window_end) {
      decoder_drained_ = true;
      break;
    }
    const int64_t take_from = std::max(frame_start, window_start_);
    const int64_t take_to = std::min(frame_end, window_end);
    if (take_to <= take_from) continue;

    const int skip = static_cast<int>(take_from - frame_start);
    const int bytes_per_sample = av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame_->format));
    const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame_->format));
    const int plane_count = planar ? frame_->ch_layout.nb_channels : 1;
    const int step = planar ? bytes_per_sample : bytes_per_sample * frame_->ch_layout.nb_channels;
    planes_.resize(static_cast<size_t>(plane_count));
    for (int p = 0; p < plane_count; ++p)
      planes_[static_cast<size_t>(p)] = frame_->extended_data[p] + static_cast<ptrdiff_t>(skip) * step;
    planes = planes_.data();
    frames = static_cast<int>(take_to - take_from);
    samples_delivered_ += frames;
    return Step::Samples;
  }
  return Step::End;
}

}  // namespace tonecast::xcoder
