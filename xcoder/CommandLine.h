#pragma once
// Parses `xcoder -qmor -y -i "SOURCE" [options] "OUTPUT"` into a request.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xcoder/Tags.h"
#include "xcoder/VideoRequest.h"

namespace tonecast::xcoder {

struct ConversionRequest {
  std::string source;
  std::string output;
  bool overwrite = false;               // -y
  std::optional<std::string> format;    // -f; otherwise told by the output's extension
  std::string codec;                    // -acodec; empty leaves the format's own codec
  int64_t bitrate_bps = 0;              // -ab in kbit/s; 0 leaves it to the encoder
  int sample_rate = 0;                  // -ar; 0 keeps the source rate where the encoder can
  int channels = 0;                     // -ac; 0 keeps the source channels where it can
  int volume = 256;                     // -vol; 256 leaves the loudness unchanged
  int64_t start_us = 0;                 // -ss
  int64_t duration_us = 0;              // -t; 0 converts to the end
  bool audio_disabled = false;          // -an
  int audio_track = 0;                  // -track: index among the source's audio streams
  int threads = 0;                      // -threads; 0 lets the codecs choose
  bool bitexact = false;                // -bitexact
  bool want_id3v1 = false;              // -id3v1
  bool want_id3v2 = false;              // -id3v2
  std::vector<std::pair<TagField, std::string>> tags;  // last value of each field wins
  std::vector<std::string> ignored_options;            // accepted, without effect here
  VideoRequest video;                                  // the video stream of an asf/xwmv output
};

struct ParseOutcome {
  std::optional<ConversionRequest> request;
  std::string error;  // set when request is empty
};

// Arguments without the program name.
ParseOutcome ParseCommandLine(std::span<const std::string> arguments);

// "HH:MM:SS[.ffffff]" or "SECONDS[.ffffff]", optionally negative, in microseconds.
// "full" (any case) means no limit and gives 0. Nullopt for anything else.
std::optional<int64_t> ParseDurationMicroseconds(std::string_view text);

}  // namespace tonecast::xcoder
