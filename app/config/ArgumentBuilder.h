#pragma once
// Turns a profile's parameters into the converter's argument text, and parses
// the duration and frame-size values that the scheduler and the naming need.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tonecast::config {

struct ProfileParameter;

struct FrameSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const FrameSize&) const = default;
};

// What a walk over the parameters parsed on the way.
struct ParsedArguments {
  int64_t start_offset_us = 0;  // `ss`
  int64_t duration_us = 0;      // `t`
  FrameSize frame_size;         // `s`
  std::string output_file_name; // `outfilename`
};

struct BuiltArguments {
  // The text: `-name "value" ` per valued option, `-name` per switch, the ID3
  // switches last. Double quotes inside values are replaced by 0x0B.
  std::string text;
  // The same as an argument list; values are passed as they are (no 0x0B).
  std::vector<std::string> list;
  ParsedArguments parsed;
};

BuiltArguments BuildArgumentsFrom(std::span<const ProfileParameter> parameters);

// [-](HH:MM:SS | seconds)[.ffffff] in microseconds; 0 for anything else
// (such as "Full") and for values that do not fit.
int64_t ParseDuration(std::string_view text);

// An abbreviation ("pal", "cif", ...) or "<w><one separator><h>" such as
// "352x288 (cif)"; 0x0 when either side is below 1 or does not fit.
FrameSize ParseFrameSize(std::string_view text);

}  // namespace tonecast::config
