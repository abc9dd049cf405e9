// Probing on FFmpeg 5.1. Where the library has moved on from what the list has
// always shown, the nearest meaning is used:
// - MPEG audio layers I and II were one codec id told apart by a sub-id; they
//   have ids of their own now (AV_CODEC_ID_MP1, AV_CODEC_ID_MP2): "mp1", "mp2".
// - Numeric codec ids are symbolic: raw video is AV_CODEC_ID_RAWVIDEO, the MPEG-2
//   transport stream pseudo-codec AV_CODEC_ID_MPEG2TS, the 8/16-bit PCM range
//   AV_CODEC_ID_PCM_S16LE to AV_CODEC_ID_PCM_ALAW.
// - The codec context's own name, used when there is no decoder, is the codec
//   descriptor's name.
// - The codec context's high-quality flag no longer exists; " (hq)" is never shown.
// - The frame rate is the stream's average frame rate (its real base rate when
//   the average is unknown), not the inverse of the codec time base.
// - Tags come from the metadata dictionaries ("artist", "date", "encoded_by", ...);
//   the two flag bytes have no source and stay 0.
#include "app/conversion/MediaProbe.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>

#include "app/cdaudio/CdaSource.h"
#include "app/cdaudio/CueTrack.h"
#include "app/cdaudio/DiscToc.h"
#include "app/conversion/LibraryLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/pixdesc.h>
}

namespace tonecast::conversion {
namespace {

struct InputCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using InputPointer = std::unique_ptr<AVFormatContext, InputCloser>;

// The first of keys present in the container's tags, else in the first audio
// stream's (Ogg and Opus keep their comments on the stream).
std::string Tag(const AVFormatContext& context, const AVDictionary* stream_tags,
                std::initializer_list<const char*> keys) {
  for (const AVDictionary* tags : {static_cast<const AVDictionary*>(context.metadata), stream_tags}) {
    if (tags == nullptr) continue;
    for (const char* key : keys) {
      if (const AVDictionaryEntry* entry = av_dict_get(tags, key, nullptr, 0)) return entry->value;
    }
  }
  return {};
}

// Leading decimal digits of text ("2004-05-01", "3/12"), if any.
std::optional<int> LeadingNumber(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (error != std::errc{} || end == text.data() + start) return std::nullopt;
  return value;
}

void ReadTags(const AVFormatContext& context, MediaTags& tags) {
  const AVDictionary* stream_tags = nullptr;
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    if (context.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      stream_tags = context.streams[i]->metadata;
      break;
    }
  }
  tags.title = Tag(context, stream_tags, {"title"});
  tags.author = Tag(context, stream_tags, {"artist", "author"});
  tags.copyright = Tag(context, stream_tags, {"copyright"});
  tags.comment = Tag(context, stream_tags, {"comment"});
  tags.album = Tag(context, stream_tags, {"album"});
  if (const auto year = LeadingNumber(Tag(context, stream_tags, {"date", "year"}));
      year && *year > 0 && *year < 2100) {
    tags.year = std::to_string(*year);
  }
  tags.track = LeadingNumber(Tag(context, stream_tags, {"track"})).value_or(0);
  tags.genre = Tag(context, stream_tags, {"genre"});
  tags.composer = Tag(context, stream_tags, {"composer"});
  // ID3v2 keeps the original artist in its TOPE frame, which the library passes on
  // under that name.
  tags.orig_artist = Tag(context, stream_tags, {"original_artist", "TOPE"});
  tags.url = Tag(context, stream_tags, {"url", "WOAF"});
  tags.encoded_by = Tag(context, stream_tags, {"encoded_by", "TENC"});
}

// Decoder name, with the exceptions lists have always shown. MPEG audio layers I
// and II have codec ids of their own now (they were one id with a sub-id).
std::string CodecDescription(const AVCodecParameters& codec) {
  if (codec.codec_id == AV_CODEC_ID_MP1) return "mp1";
  if (codec.codec_id == AV_CODEC_ID_MP2) return "mp2";
  if (const AVCodec* decoder = avcodec_find_decoder(codec.codec_id)) return decoder->name;
  if (codec.codec_id == AV_CODEC_ID_MPEG2TS) return "mpeg2ts";
  if (codec.codec_id != AV_CODEC_ID_NONE) {
    if (const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec.codec_id)) {
      return descriptor->name;
    }
  }
  const uint32_t tag = codec.codec_tag;
  char text[16];
  if (codec.codec_type == AVMEDIA_TYPE_VIDEO) {
    const auto printable = [](uint32_t c) { return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.'; };
    std::snprintf(text, sizeof text, "%c%c%c%c", printable(tag & 0xFF), printable((tag >> 8) & 0xFF),
                  printable((tag >> 16) & 0xFF), printable((tag >> 24) & 0xFF));
  } else {
    std::snprintf(text, sizeof text, "0x%04x", tag);
  }
  return text;
}

std::optional<int64_t> StreamDurationMicroseconds(const AVStream& stream) {
  if (stream.duration == AV_NOPTS_VALUE || stream.duration < 0) return std::nullopt;
  return av_rescale_q(stream.duration, stream.time_base, AVRational{1, AV_TIME_BASE});
}

// 8- and 16-bit PCM: the library leaves the bit rate to be computed.
int64_t AudioBitRate(const AVCodecParameters& codec, int channels) {
  switch (codec.codec_id) {
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_U16LE:
    case AV_CODEC_ID_PCM_U16BE:
      return int64_t{channels} * codec.sample_rate * 16;
    case AV_CODEC_ID_PCM_S8:
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_MULAW:
    case AV_CODEC_ID_PCM_ALAW:
      return int64_t{channels} * codec.sample_rate * 8;
    default:
      return codec.bit_rate;
  }
}

std::string LibraryErrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

// Why a file could not be opened as media: the file system's answer where it has
// one (missing, a folder, no permission), else the library's.
std::string OpenFailure(const std::string& path, int error) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::strerror(errno);
  if (S_ISDIR(status.st_mode)) return "a folder, not a file";
  if (status.st_size == 0) return "the file is empty";
  return "not a media file that can be read (" + LibraryErrorText(error) + ")";
}

bool ProbeFile(const std::string& path, MediaInfo& info) {
  // Only plain files: a name such as "http:x" or "concat:a|b" is a file name here,
  // and a playlist must not make us open network addresses.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* raw_context = nullptr;
  const std::string url = "file:" + path;
  const int opened = avformat_open_input(&raw_context, url.c_str(), nullptr, &options);
  av_dict_free(&options);  // what the demuxer did not take
  if (opened < 0) {
    info.probe_failure = OpenFailure(path, opened);
    return false;
  }
  InputPointer context(raw_context);

  if (const int found = avformat_find_stream_info(context.get(), nullptr); found < 0) {
    info.probe_failure = "its streams cannot be read: " + LibraryErrorText(found);
    return false;
  }
  ReadTags(*context, info.tags);
  info.bit_rate = context->bit_rate == 0 ? -1 : context->bit_rate;

  std::optional<int64_t> audio_duration, video_duration;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream& stream = *context->streams[i];
    const AVCodecParameters& codec = *stream.codecpar;
    switch (codec.codec_type) {
      case AVMEDIA_TYPE_VIDEO: {
        VideoStreamInfo video;
        // Codec parameters carry no high-quality flag any more; " (hq)" is never added.
        video.description = CodecDescription(codec);
        if (codec.codec_id == AV_CODEC_ID_RAWVIDEO) {
          const char* format = av_get_pix_fmt_name(static_cast<AVPixelFormat>(codec.format));
          video.description += ", ";
          video.description += format != nullptr ? format : "none";
        }
        if (codec.width != 0) {
          video.width = codec.width;
          video.height = codec.height;
          AVRational rate = stream.avg_frame_rate;
          if (rate.num == 0 || rate.den == 0) rate = stream.r_frame_rate;
          if (rate.num != 0 && rate.den != 0) video.frame_rate = static_cast<float>(av_q2d(rate));
        }
        video.bit_rate = codec.bit_rate;
        info.video.push_back(std::move(video));
        if (auto duration = StreamDurationMicroseconds(stream)) video_duration = duration;
        break;
      }
      case AVMEDIA_TYPE_AUDIO: {
        AudioStreamInfo audio;
        audio.description = CodecDescription(codec);
        audio.channels = codec.ch_layout.nb_channels;
        audio.sample_rate = codec.sample_rate;
        audio.bit_rate = AudioBitRate(codec, audio.channels);
        info.audio.push_back(std::move(audio));
        if (auto duration = StreamDurationMicroseconds(stream)) audio_duration = duration;
        break;
      }
      case AVMEDIA_TYPE_DATA:
        info.data.push_back(DataStreamInfo{CodecDescription(codec), codec.bit_rate});
        break;
      default:
        break;
    }
  }
  // A container without any audio or video stream (a text file taken for ANSI art
  // needs a video stream, a playlist has none) is nothing we can convert.
  if (info.audio.empty() && info.video.empty()) {
    info.probe_failure = "it holds no audio or video stream";
    return false;
  }

  std::optional<int64_t> duration;
  if (context->duration != AV_NOPTS_VALUE) {
    duration = context->duration;
  } else if (audio_duration) {
    duration = audio_duration;
  } else if (video_duration) {
    duration = video_duration;
  }
  if (duration) info.SetDurationMicroseconds(*duration);
  return true;
}

void ResetInfo(const std::string& source, MediaInfo& info) {
  info = MediaInfo{};
  info.path = source;
}

bool ProbeCueTrack(const std::string& source, MediaInfo& info) {
  cdaudio::CueTrackInfo track;
  if (cdaudio::ResolveCueTrack(source, track) != cdaudio::CueTrackStatus::kOk) {
    info.probe_failure = "the cue sheet or this track of it cannot be read";
    return false;
  }
  if (!ProbeFile(track.audio_file.string(), info)) {
    const std::string failure = track.audio_file.string() + ": " + info.probe_failure;
    ResetInfo(source, info);
    info.probe_failure = failure;
    return false;
  }
  const int64_t file_us = info.DurationMicroseconds();
  const int64_t end_us = track.end_frames != 0 ? track.EndMicroseconds() : file_us;
  info.SetDurationMicroseconds(end_us - track.StartMicroseconds());
  info.tags.title = track.title;
  info.tags.author = track.performer.empty() ? track.sheet_performer : track.performer;
  info.tags.album = track.sheet_title;
  info.tags.track = track.track_number;
  // Tags the file itself carries give way to the sheet's remarks only where it has them.
  if (!track.sheet_genre.empty()) info.tags.genre = track.sheet_genre;
  if (const std::string year = cdaudio::YearOfCueDate(track.sheet_date); !year.empty()) {
    info.tags.year = year;
  }
  if (!track.sheet_comment.empty()) info.tags.comment = track.sheet_comment;
  return true;
}

// A CD track: 44.1 kHz 16-bit stereo for as long as the table of contents says.
bool ProbeCdTrack(const cdaudio::CdaSource& source, MediaInfo& info) {
  const std::optional<cdaudio::DiscToc> toc = cdaudio::ReadDiscToc(source.disc);
  if (!toc) return false;
  for (std::size_t i = 0; i < toc->tracks.size(); ++i) {
    const cdaudio::TocTrack& track = toc->tracks[i];
    if (track.number != source.track) continue;
    if (!track.audio) return false;
    const int32_t end = i + 1 < toc->tracks.size() ? toc->tracks[i + 1].lsn : toc->leadout_lsn;
    info.SetDurationMicroseconds(static_cast<int64_t>(end - track.lsn) * 1'000'000 / cdaudio::kFramesPerSecond);
    constexpr int64_t kCdBitRate = 44100 * 16 * 2;
    info.bit_rate = kCdBitRate;
    info.audio.push_back({"cdda", 2, kCdBitRate, 44100});
    info.tags.track = track.number;
    return true;
  }
  return false;
}

}  // namespace

bool ProbeMedia(const std::string& source, MediaInfo& info) {
  ResetInfo(source, info);
  const LibraryLogSubject subject(source);
  try {
    const std::optional<cdaudio::CdaSource> cd_track = cdaudio::SplitCdaSource(source);
    std::error_code missing;
    const bool probed = cdaudio::SplitCueTrackSource(source) ? ProbeCueTrack(source, info)
                        : cd_track && !std::filesystem::exists(source, missing) ? ProbeCdTrack(*cd_track, info)
                                                                                : ProbeFile(source, info);
    if (!probed) {
      std::string failure = info.probe_failure.empty() ? "not recognised" : std::move(info.probe_failure);
      ResetInfo(source, info);
      info.probe_failure = std::move(failure);
    }
    return probed;
  } catch (const std::exception& error) {
    ResetInfo(source, info);
    info.probe_failure = std::string("probing failed: ") + error.what();
    return false;
  }
}

}  // namespace tonecast::conversion
