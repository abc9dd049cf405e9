/*
 * Opens a medium for playback by one of three routes. A cue-sheet track resolves to its audio file
 * plus a time window. A CD track is demuxed as WAV through its CdTrackStream's I/O context. Any
 * other source is opened as a file path. After the container is probed, the best audio stream and,
 * on request, the best video stream get decoders, and all other streams are discarded. ToSeconds
 * subtracts the window start and the container's start time, and SeekTo adds them back, so callers
 * work in seconds from the window's start.
 */
#include "player/MediaInput.h"

#include <unistd.h>

#include <cmath>

#include "app/cdaudio/CdaSource.h"
#include "app/cdaudio/CueTrack.h"
#include "player/avplay.h"

namespace tonecast::player {
namespace {

// Returns null when no decoder exists or allocation, parameter copy or opening fails; the
// unique_ptr frees a half-built context on each early return. pkt_timebase is set before
// avcodec_open2 so packet timestamps are read in the stream's time base.
std::unique_ptr<AVCodecContext, CodecFreer> OpenDecoder(AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) return nullptr;
  std::unique_ptr<AVCodecContext, CodecFreer> context(avcodec_alloc_context3(codec));
  if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) return nullptr;
  context->pkt_timebase = stream->time_base;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
  return context;
}

// kNotACueSource and kSheetUnreadable share the generic cue-sheet error with any status the switch
// does not name.
int CueError(cdaudio::CueTrackStatus status) {
  switch (status) {
    case cdaudio::CueTrackStatus::kOk: return AVP_OK;
    case cdaudio::CueTrackStatus::kNoSuchTrack: return AVP_ERROR_NO_SUCH_TRACK;
    case cdaudio::CueTrackStatus::kAudioFileMissing: return AVP_ERROR_CUE_AUDIO_MISSING;
    case cdaudio::CueTrackStatus::kDataTrack: return AVP_ERROR_DATA_TRACK;
    case cdaudio::CueTrackStatus::kNotACueSource:
    case cdaudio::CueTrackStatus::kSheetUnreadable: break;
  }
  return AVP_ERROR_CUE_SHEET;
}

}  // namespace

int MediaInput::Open(const std::string& source, bool with_video) {
  std::string path = source;
  if (cdaudio::SplitCueTrackSource(source)) {
    cdaudio::CueTrackInfo track;
    const int error = CueError(cdaudio::ResolveCueTrack(source, track));
    if (error != AVP_OK) return error;
    path = track.audio_file.string();
    // Example: a track starting at 2,500,000 microseconds gives a window start of 2.5 s.
    // end_seconds_ then holds the track's length, not its absolute end.
    window_start_seconds_ = static_cast<double>(track.StartMicroseconds()) / 1e6;
    // An end_frames of 0 leaves end_seconds_ at 0, which means play to the end of the file.
    if (track.end_frames > 0) {
      end_seconds_ = static_cast<double>(track.EndMicroseconds() - track.StartMicroseconds()) / 1e6;
    }
  }
  AVFormatContext* raw = nullptr;
  // The test uses the original source, not the resolved path.
  if (const auto cd_track = cdaudio::SplitCdaSource(source)) {
    cd_track_ = std::make_unique<CdTrackStream>();
    if (const int error = cd_track_->Open(*cd_track); error != AVP_OK) return error;
    raw = avformat_alloc_context();
    if (raw == nullptr) return AVP_ERROR_UNREADABLE;
    raw->pb = cd_track_->Io();
    // With AVFMT_FLAG_CUSTOM_IO, closing the container leaves pb alone; the CdTrackStream owns and
    // frees it.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The empty name and the forced wav demuxer skip probing. On failure avformat_open_input frees
    // raw itself.
    if (avformat_open_input(&raw, "", av_find_input_format("wav"), nullptr) < 0) return AVP_ERROR_UNREADABLE;
  } else {
    // Separates an unreadable path (UNREADABLE) from a readable file FFmpeg cannot parse
    // (NOT_MEDIA).
    if (access(path.c_str(), R_OK) != 0) return AVP_ERROR_UNREADABLE;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return AVP_ERROR_NOT_MEDIA;
  }
  // From here format_ owns the context, so every later early return closes it.
  format_.reset(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) return AVP_ERROR_NOT_MEDIA;
  if (raw->start_time != AV_NOPTS_VALUE) file_start_seconds_ = static_cast<double>(raw->start_time) / AV_TIME_BASE;

  audio_index_ = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (audio_index_ >= 0) {
    audio_ = OpenDecoder(raw->streams[audio_index_]);
    // A stream whose decoder fails is dropped rather than failing Open; only losing both streams
    // fails, below.
    if (!audio_) audio_index_ = -1;
  }
  if (with_video) {
    video_index_ = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // Cover art is a single picture, not a video.
    if (video_index_ >= 0 && (raw->streams[video_index_]->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) {
      video_index_ = -1;
    }
    if (video_index_ >= 0) {
      video_ = OpenDecoder(raw->streams[video_index_]);
      if (!video_) video_index_ = -1;
    }
  }
  if (audio_index_ < 0 && video_index_ < 0) return AVP_ERROR_NOT_MEDIA;
  // Discarded streams' packets are dropped by the demuxer, so av_read_frame yields only the chosen
  // streams.
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    const bool used = static_cast<int>(i) == audio_index_ || static_cast<int>(i) == video_index_;
    raw->streams[i]->discard = used ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
  return AVP_OK;
}

double MediaInput::LengthSeconds() const {
  // Example for a file without a known end: a 600 s file with the window at 480 s gives 120 s.
  if (end_seconds_ > 0) return end_seconds_;
  if (!format_ || format_->duration == AV_NOPTS_VALUE || format_->duration <= 0) return 0;
  const double total = static_cast<double>(format_->duration) / AV_TIME_BASE;
  return std::max(0.0, total - window_start_seconds_);
}

double MediaInput::ToSeconds(int64_t timestamp, int index) const {
  const AVRational base = format_->streams[index]->time_base;
  // Example: pts 90000 in 1/90000 with a 1.4 s container start and no window gives -0.4 s.
  return static_cast<double>(timestamp) * av_q2d(base) - file_start_seconds_ - window_start_seconds_;
}

bool MediaInput::SeekTo(double seconds) {
  // Negative requests clamp to the window start. Example: 10 s into a window at 480 s of a file
  // starting at 1.4 s targets 491.4 s, which is 491,400,000 in AV_TIME_BASE units.
  const double absolute = std::max(0.0, seconds) + window_start_seconds_ + file_start_seconds_;
  const auto target = static_cast<int64_t>(std::llround(absolute * AV_TIME_BASE));
  // Stream -1 means AV_TIME_BASE units. With max_ts equal to target, the seek lands at or before
  // it. The decoders are flushed whether or not it succeeded.
  const int result = avformat_seek_file(format_.get(), -1, INT64_MIN, target, target, 0);
  if (audio_) avcodec_flush_buffers(audio_.get());
  if (video_) avcodec_flush_buffers(video_.get());
  return result >= 0;
}

}  // namespace tonecast::player
