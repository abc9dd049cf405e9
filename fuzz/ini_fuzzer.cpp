// The INI syntax on hostile text: splitting, section and key search, value and
// integer parsing. The first line of the input chooses the section and key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/config/IniDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines = tonecast::config::ini::SplitLines(text);
  std::string section = "Main";
  std::string key = "Format";
  if (!lines.empty()) {
    std::string_view first = lines.front();
    std::size_t bar = first.find('|');
    if (bar != std::string_view::npos) {
      section = std::string(first.substr(0, bar));
      key = std::string(first.substr(bar + 1));
    }
  }
  for (const std::string& line : lines) {
    tonecast::config::ini::IsSectionHeader(line);
    tonecast::config::ini::ParseIniInt(tonecast::config::ini::ValueOf(line));
  }
  if (auto header = tonecast::config::ini::FindSection(lines, section)) {
    if (auto found = tonecast::config::ini::FindKey(lines, *header, key)) {
      std::string value = tonecast::config::ini::ValueOf(lines[*found]);
      if (value.size() > lines[*found].size()) __builtin_trap();
    }
  }
  return 0;
}
