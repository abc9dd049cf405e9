// The settings key file on hostile text: what is parsed and written back must
// parse to the same values again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/config/SettingsKeyFile.h"

using tonecast::config::KeySection;
using tonecast::config::SettingsKeyFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  SettingsKeyFile first = SettingsKeyFile::Parse(text);
  SettingsKeyFile second = SettingsKeyFile::Parse(first.Serialize());
  for (const KeySection& section : first.Sections()) {
    for (const auto& value : section.values) {
      if (value.name.empty()) continue;
      const auto* again = second.Find(section.path, value.name);
      const auto* original = first.Find(section.path, value.name);
      if (again == nullptr || again->kind != original->kind || again->data != original->data) __builtin_trap();
      tonecast::config::ParseDwordText(value.data);
    }
  }
  return 0;
}
