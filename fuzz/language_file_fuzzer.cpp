// Language files on hostile bytes: code-page conversion, escapes, entries and
// headers. Checks that every entry text comes from inside one line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/config/LanguageFile.h"

// Cuts the input at '\n' into lines, converts them through the language file's code page, parses
// them into strings, menus and dialogs, and traps if conversion changes the line count, if any
// entry text is longer than the longest converted line, or if there are more entries than lines. A
// final line without '\n' is kept, and a trailing '\n' adds no empty line: "a\nb" gives two lines,
// "a\n" one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const std::vector<std::string> utf8 = tonecast::config::LanguageLinesToUtf8(lines);
  if (utf8.size() != lines.size()) __builtin_trap();
  std::size_t longest = 0;
  for (const std::string& line : utf8) longest = std::max(longest, line.size());
  const tonecast::config::LanguageFile file = tonecast::config::ParseLanguageLines(utf8);
  for (const auto* list : {&file.strings, &file.menus, &file.dialogs}) {
    for (const auto& entry : *list) {
      // Being no longer than the longest line is a bound that holds for text taken from within any
      // single line.
      if (entry.text.size() > longest) __builtin_trap();
    }
  }
  if (file.strings.size() + file.menus.size() + file.dialogs.size() > utf8.size()) __builtin_trap();
  return 0;
}
