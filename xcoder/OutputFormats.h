#pragma once
// The output formats the converter writes, and how a request picks one.
#include <string>
#include <string_view>
#include <variant>

#include "xcoder/Tags.h"

namespace tonecast::xcoder {

struct ConversionRequest;

enum class OutputWriter {
  Muxer,         // a libavformat muxer
  CanonicalWav,  // our own WAV writer with the fixed 58-byte header burners expect
  MonkeysAudio,  // our own Monkey's Audio encoder (libavcodec only decodes it)
};

struct OutputFormat {
  std::string_view name;             // as passed with -f
  std::string_view muxer;            // libavformat muxer name
  std::string_view default_encoder;  // libavcodec encoder name
  TagStyle tags;
};

struct OutputPlan {
  const OutputFormat* format = nullptr;
  std::string encoder;  // libavcodec encoder name
  OutputWriter writer = OutputWriter::Muxer;
};

// The format from -f or else from the output's extension, and the encoder from
// -acodec or else the format's own. A string is the error to report.
std::variant<OutputPlan, std::string> PlanOutput(const ConversionRequest& request);

// The libavcodec encoder name for a codec name as profiles write it ("mp3" is
// LAME, "vorbis" is libvorbis).
std::string EncoderNameForCodec(std::string_view codec);

}  // namespace tonecast::xcoder
