#pragma once
// Turns a profile's parameters into the converter's options, and parses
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

// One option for the converter: "-name", then the value when it has one. Double
// quotes inside values are replaced by 0x0B, which the converter reads back as
// quotes.
struct PassedOption {
  std::string name;  // with its leading dash
  std::optional<std::string> value;
  bool operator==(const PassedOption&) const = default;
};

struct BuiltArguments {
  // In order, the ID3 switches last. The argument list and the text both come
  // from these.
  std::vector<PassedOption> options;
  ParsedArguments parsed;
};

BuiltArguments BuildArgumentsFrom(std::span<const ProfileParameter> parameters);

// "-ab", "128", "-hq", ...: what the converter receives.
std::vector<std::string> ArgumentListOf(std::span<const PassedOption> options);
// The text shown for the options: `-name "value" ` per valued option, `-name `
// per switch, a blank between options.
std::string ArgumentTextOf(std::span<const PassedOption> options);

// [-](HH:MM:SS | seconds)[.ffffff] in microseconds; 0 for anything else
// (such as "Full") and for values that do not fit.
int64_t ParseDuration(std::string_view text);

// An abbreviation ("pal", "cif", ...) or "<w><one separator><h>" such as
// "352x288 (cif)"; 0x0 when either side is below 1 or does not fit.
FrameSize ParseFrameSize(std::string_view text);

}  // namespace tonecast::config
