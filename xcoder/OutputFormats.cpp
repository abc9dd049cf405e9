#include "xcoder/OutputFormats.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <array>
#include <cctype>

#include "xcoder/CommandLine.h"

namespace tonecast::xcoder {
namespace {

// xwmv is written as an ASF file holding WMA audio only: the converter makes
// audio files, so a video profile's container keeps its audio stream.
// psp is written as an MP4 file with AAC audio: libavformat's PSP mode insists
// on a video stream beside the audio, and the handheld plays audio-only MP4
// files from its music folder.
constexpr std::array<OutputFormat, 15> kFormats{{
    {"aac", "adts", "aac", TagStyle::None},
    {"ape", "", "ape", TagStyle::Apev2},
    {"ac3", "ac3", "ac3", TagStyle::None},
    {"au", "au", "pcm_s16be", TagStyle::None},
    {"flac", "flac", "flac", TagStyle::Generic},
    {"m4a", "ipod", "aac", TagStyle::Generic},
    {"mp4", "mp4", "aac", TagStyle::Generic},
    {"psp", "mp4", "aac", TagStyle::Generic},
    {"mp2", "mp2", "mp2", TagStyle::None},
    {"mp3", "mp3", "libmp3lame", TagStyle::Id3v2},
    {"ogg", "ogg", "libvorbis", TagStyle::Generic},
    {"wav", "wav", "pcm_s16le", TagStyle::None},
    {"asf", "asf", "wmav2", TagStyle::Generic},
    {"wma", "asf", "wmav2", TagStyle::Generic},
    {"xwmv", "asf", "wmav2", TagStyle::Generic},
}};

// Extensions that are not a format's own name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kExtensionFormats{{
    {"wmv", "xwmv"}, {"oga", "ogg"}, {"adts", "aac"}, {"wave", "wav"},
}};

std::string Lower(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

const OutputFormat* FindFormat(std::string_view name) {
  for (const auto& format : kFormats)
    if (format.name == name) return &format;
  for (const auto& [extension, format_name] : kExtensionFormats)
    if (extension == name) return FindFormat(format_name);
  return nullptr;
}

std::string ExtensionOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return Lower(std::string_view(path).substr(dot + 1));
}

const AVCodec* FindAudioEncoder(const std::string& name) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
  return codec && codec->type == AVMEDIA_TYPE_AUDIO ? codec : nullptr;
}

}  // namespace

std::string EncoderNameForCodec(std::string_view codec) {
  const std::string lowered = Lower(codec);
  if (lowered == "mp3") return "libmp3lame";
  if (lowered == "vorbis") return "libvorbis";
  if (lowered == "wma") return "wmav2";
  return lowered;
}

std::variant<OutputPlan, std::string> PlanOutput(const ConversionRequest& request) {
  std::string codec = request.codec;
  const OutputFormat* format = nullptr;
  if (request.format) {
    format = FindFormat(*request.format);
    // FLAC jobs get "-f" in place of "-acodec", so a codec name can arrive here.
    if (!format && FindAudioEncoder(EncoderNameForCodec(*request.format))) codec = *request.format;
    else if (!format) return "unknown output format \"" + *request.format + "\"";
  }
  if (!format) {
    const std::string extension = ExtensionOf(request.output);
    format = FindFormat(extension);
    if (!format)
      return "cannot tell the output format from the file name \"" + request.output + "\" (use -f)";
  }

  OutputPlan plan;
  plan.format = format;
  plan.encoder = codec.empty() ? std::string(format->default_encoder) : EncoderNameForCodec(codec);
  if (format->name == "ape") {
    // Written by our own encoder, which makes nothing but Monkey's Audio.
    if (plan.encoder != "ape") return "a ape file cannot hold " + plan.encoder + " audio";
    plan.writer = OutputWriter::MonkeysAudio;
    return plan;
  }
  if (plan.encoder == "copy") return std::string("-acodec copy is not supported; choose an encoder");
  const AVCodec* encoder = FindAudioEncoder(plan.encoder);
  if (!encoder) return "unknown audio codec \"" + codec + "\"";
  const AVOutputFormat* muxer = av_guess_format(std::string(format->muxer).c_str(), nullptr, nullptr);
  if (!muxer) return "the format " + std::string(format->name) + " is not available in this build";
  // Muxers that cannot tell (a negative answer) get their chance at write time.
  if (avformat_query_codec(muxer, encoder->id, FF_COMPLIANCE_NORMAL) == 0)
    return "a " + std::string(format->name) + " file cannot hold " + plan.encoder + " audio";
  if (format->name == "wav" && plan.encoder == "pcm_s16le") plan.writer = OutputWriter::CanonicalWav;
  return plan;
}

}  // namespace tonecast::xcoder
