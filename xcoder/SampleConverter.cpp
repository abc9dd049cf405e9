/*
 * Turns decoded audio of any sample format, rate and layout into the sink's format through
 * libswresample, optionally scaling the volume. It then regroups the result into frames of
 * sink.frame_size samples. Push runs samples through the resampler into a growing scratch buffer
 * and then into an audio FIFO, and Pop takes frames out of that FIFO into one reused frame. Open
 * must come first. At the end of input, Drain flushes the resampler's delayed samples and Pop with
 * allow_partial empties the remainder.
 */
#include "xcoder/SampleConverter.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

namespace tonecast::xcoder {

// buffer_ holds one plane pointer per channel, and its first entry owns the single block behind
// all planes, so that block is freed before the pointer array. The layout was deep-copied in Open
// and has its own storage.
SampleConverter::~SampleConverter() {
  if (buffer_) av_freep(&buffer_[0]);
  av_freep(&buffer_);
  av_channel_layout_uninit(&sink_.layout);
}

bool SampleConverter::Open(const SourceAudioFormat& source, const SinkAudioFormat& sink, int volume,
                           std::string& error) {
  // The plain struct copy shares the caller's layout storage. Zeroing it first lets
  // av_channel_layout_copy make a private copy without releasing the caller's.
  sink_ = sink;
  sink_.layout = {};
  av_channel_layout_copy(&sink_.layout, &sink.layout);
  SwrContext* raw = nullptr;
  // FFmpeg 5.1 declares the layouts non-const but only reads them.
  int result = swr_alloc_set_opts2(&raw, const_cast<AVChannelLayout*>(&sink.layout), sink.sample_format,
                                   sink.sample_rate, const_cast<AVChannelLayout*>(source.layout),
                                   source.sample_format, source.sample_rate, 0, nullptr);
  if (result < 0 || !raw) {
    error = "cannot set up the resampler: " + FfmpegErrorText(result);
    return false;
  }
  resampler_.reset(raw);
  // The volume rides on the channel matrix; with it the resampler mixes in
  // floating point and clips when it converts back to integer samples.
  if (volume != 256) {
    av_opt_set_double(raw, "rematrix_volume", volume / 256.0, 0);
    av_opt_set_int(raw, "internal_sample_fmt", AV_SAMPLE_FMT_FLTP, 0);
  }
  result = swr_init(raw);
  if (result < 0) {
    error = "cannot set up the resampler: " + FfmpegErrorText(result);
    return false;
  }
  // Sized for two frames to start; av_audio_fifo_write enlarges it when more arrives.
  fifo_.reset(av_audio_fifo_alloc(sink.sample_format, sink.layout.nb_channels, sink.frame_size * 2));
  if (!fifo_) {
    error = "out of memory";
    return false;
  }
  return true;
}

bool SampleConverter::Convert(const uint8_t* const* planes, int frames, std::string& error) {
  // The bound covers the new input plus what the resampler still holds, so one call always fits
  // the scratch buffer.
  const int capacity = swr_get_out_samples(resampler_.get(), frames);
  if (capacity < 0) {
    error = "resampling failed";
    return false;
  }
  // The scratch buffer only grows, and it is reused as long as it is large enough.
  if (capacity > buffer_frames_) {
    if (buffer_) av_freep(&buffer_[0]);
    av_freep(&buffer_);
    if (av_samples_alloc_array_and_samples(&buffer_, nullptr, sink_.layout.nb_channels, capacity,
                                           sink_.sample_format, 0) < 0) {
      error = "out of memory";
      return false;
    }
    buffer_frames_ = capacity;
  }
  const int converted = swr_convert(resampler_.get(), buffer_, buffer_frames_, const_cast<const uint8_t**>(planes), frames);
  if (converted < 0) {
    error = "resampling failed: " + FfmpegErrorText(converted);
    return false;
  }
  // A short write means the FIFO could not grow.
  if (converted > 0 && av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(buffer_), converted) < converted) {
    error = "out of memory";
    return false;
  }
  return true;
}

bool SampleConverter::Push(const uint8_t* const* planes, int frames, std::string& error) {
  return Convert(planes, frames, error);
}

bool SampleConverter::Drain(std::string& error) {
  // A resampler keeps a few samples of look-ahead; an empty push returns them.
  while (swr_get_delay(resampler_.get(), sink_.sample_rate) > 0) {
    const int before = av_audio_fifo_size(fifo_.get());
    if (!Convert(nullptr, 0, error)) return false;
    // A flush that adds nothing would leave the delay unchanged, so it ends the loop.
    if (av_audio_fifo_size(fifo_.get()) == before) break;
  }
  return true;
}

bool SampleConverter::Pop(bool allow_partial, AVFrame*& frame, std::string& error) {
  const int available = av_audio_fifo_size(fifo_.get());
  // Returns false without setting error when too few samples wait: fewer than frame_size, or none
  // at all with allow_partial.
  if (available <= 0 || (available < sink_.frame_size && !allow_partial)) return false;
  const int take = std::min(available, sink_.frame_size);
  // With frame_size 1152 and 500 samples left, take is 500. pad_last_frame makes the frame 1152
  // long with 652 samples of silence after the data; otherwise it is 500 long.
  const int frame_samples = sink_.pad_last_frame ? sink_.frame_size : take;
  av_frame_unref(frame_.get());
  frame_->format = sink_.sample_format;
  frame_->sample_rate = sink_.sample_rate;
  frame_->nb_samples = frame_samples;
  if (av_channel_layout_copy(&frame_->ch_layout, &sink_.layout) < 0 || av_frame_get_buffer(frame_.get(), 0) < 0) {
    error = "out of memory";
    return false;
  }
  if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame_->extended_data), take) < take) {
    error = "resampling failed";
    return false;
  }
  if (frame_samples > take)
    av_samples_set_silence(frame_->extended_data, take, frame_samples - take, sink_.layout.nb_channels,
                           sink_.sample_format);
  // The frame stays owned here and is unreffed by the next Pop, so its contents last only until
  // then.
  frame = frame_.get();
  return true;
}

}  // namespace tonecast::xcoder
