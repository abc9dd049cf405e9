#pragma once
// The syntax of a language file (lang/<name>.lang): entries `#<hex id># "text"`,
// `#M<hex id># "text"` (menus), `#D<hex id># "text"` (dialogs) and the headers
// CODEPAGE, LANGUAGE, SUBLANG, LANGCODE, CHARSET, REVISION. Works on lines so
// that it needs no package access; the language manager feeds it.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tonecast::config {

struct LanguageEntry {
  uint32_t id = 0;
  std::string text;
  bool operator==(const LanguageEntry&) const = default;
};

struct LanguageFile {
  // In file order; an id may repeat, the last occurrence wins on lookup.
  std::vector<LanguageEntry> strings;
  std::vector<LanguageEntry> menus;
  std::vector<LanguageEntry> dialogs;
  int codepage = 1252;
  int language = 9;
  int sublanguage = 1;
  int charset = 1;
  std::string language_code;
};

inline constexpr int kUtf8CodePage = 65001;

// Converts the lines of a file to UTF-8. A UTF-8 byte-order mark, or CODEPAGE
// 65001, means UTF-8; otherwise the CODEPAGE header (found before decoding,
// default 1252) names the Windows code page to convert from. Bytes that cannot
// be converted become '?'.
std::vector<std::string> LanguageLinesToUtf8(std::vector<std::string> lines);

// Parses lines that are already UTF-8.
LanguageFile ParseLanguageLines(std::span<const std::string> lines);

// `\t`, `\n` and `\r` turned into TAB, LF and CR (in that order).
std::string DecodeLanguageEscapes(std::string_view text);
// The reverse, for writing texts into a language file.
std::string EncodeLanguageEscapes(std::string_view text);

// The text of the last entry with `id`, or nullptr.
const std::string* FindLastEntry(const std::vector<LanguageEntry>& entries, uint32_t id);

}  // namespace tonecast::config
