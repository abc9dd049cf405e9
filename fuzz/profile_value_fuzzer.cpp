// Profile parameter values on hostile text: the value grammar, the write-back
// format, and the argument builder over a record made from the input. The first
// byte picks the option the record stands for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/config/ArgumentBuilder.h"
#include "app/config/ConverterOptionTable.h"
#include "app/config/Profile.h"
#include "app/config/ProfileValue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  namespace config = tonecast::config;
  const auto rows = config::ConverterOptionTable();
  const config::ConverterOption& option = rows[data[0] % rows.size()];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const config::ParameterValue parsed = config::ParseParameterValue(text);
  if (parsed.presets.size() > config::kMaxPresets) __builtin_trap();
  if (parsed.default_value.size() > text.size() || parsed.value.size() > text.size()) __builtin_trap();
  if (parsed.default_value.find('"') != std::string::npos || parsed.value.find('"') != std::string::npos) {
    __builtin_trap();
  }

  // What the writer stores reads back as the same record when no field holds a
  // comma or brace (the format cannot carry those).
  const std::string written =
      config::FormatParameterValue(parsed.flags, parsed.default_value, parsed.value, parsed.presets);
  bool plain = true;
  for (const std::string* field : {&parsed.default_value, &parsed.value}) {
    if (field->find_first_of(",{}") != std::string::npos) plain = false;
  }
  for (const std::string& preset : parsed.presets) {
    if (preset.find_first_of(",{}") != std::string::npos) plain = false;
  }
  if (plain && !(config::ParseParameterValue(written) == parsed)) __builtin_trap();

  std::vector<config::ProfileParameter> parameters = {
      {std::string(option.name), parsed.flags, parsed.default_value, parsed.value, parsed.presets},
      {"title", 0, "", parsed.value, {}},
      {"id3v2", 0, "", "true", {}}};
  const config::BuiltArguments built = config::BuildArgumentsFrom(parameters);
  // Values reach the converter with their quotes as 0x0B: none is left in a value.
  for (const config::PassedOption& passed : built.options) {
    if (passed.value && passed.value->find('"') != std::string::npos) __builtin_trap();
  }
  if (config::ArgumentListOf(built.options).size() < built.options.size()) __builtin_trap();
  config::ParseDuration(text);
  config::ParseFrameSize(text);
  return 0;
}
