#pragma once
// The value grammar of a profile's [Parameter] keys:
//   <flags>, "<default>", "<value>"[, {"<preset 1>", "<preset 2>", ...}]
// Quoting never protects a comma: values and presets hold neither commas nor
// double quotes. Values of any length are read.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tonecast::config {

struct ParameterValue {
  uint32_t flags = 0;  // only PARAMF_READONLY
  std::string default_value;
  std::string value;
  std::vector<std::string> presets;  // at most kMaxPresets

  bool operator==(const ParameterValue&) const = default;
};

ParameterValue ParseParameterValue(std::string_view text);

// The text the profile writer stores: "READONLY" or "0", the quoted default and
// value, and the preset list when there is one.
std::string FormatParameterValue(uint32_t flags, std::string_view default_value,
                                 std::string_view value, std::span<const std::string> presets);

// Helpers shared by the profile code.
std::string_view TrimBlanks(std::string_view text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
std::string ToLowerAscii(std::string_view text);

}  // namespace tonecast::config
