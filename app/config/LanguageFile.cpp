/*
 * Turns raw language-file lines into a LanguageFile. LanguageLinesToUtf8 runs first, stripping a
 * UTF-8 byte-order mark or else converting each line with iconv from the code page of the first
 * CODEPAGE line. ParseLanguageLines then decodes each line's escapes and tries it as a header
 * before trying it as an entry, appending entries in file order so FindLastEntry lets the last
 * duplicate win.
 */
#include "app/config/LanguageFile.h"

#include <iconv.h>

#include <cerrno>
#include <charconv>
#include <optional>

#include "app/config/ProfileValue.h"

namespace tonecast::config {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::size_t position = 0;
  while ((position = text.find(from, position)) != std::string::npos) {
    text.replace(position, from.size(), to);
    // Skipping past the inserted text keeps it from being scanned again, so the loop ends even
    // when to contains from.
    position += to.size();
  }
}

std::string_view TrimLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return TrimBlanks(text);
}

// Leading decimal integer, like atoi; 0 when there is none.
int LeadingInteger(std::string_view text) {
  text = TrimBlanks(text);
  int number = 0;
  // from_chars leaves number at 0 when no digit starts the text or the value overflows int; a '+'
  // sign is not accepted.
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

// Hexadecimal like "%x": optional blanks, an optional 0x, at least one digit.
std::optional<uint32_t> ParseHexId(std::string_view text) {
  text = TrimBlanks(text);
  // The size test keeps a bare "0x" whole, which reads as 0 since parsing stops at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  uint32_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, 16);
  if (error != std::errc{} || end == text.data()) return std::nullopt;
  return id;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool ParseHeader(std::string_view line, LanguageFile& file) {
  if (StartsWith(line, "CODEPAGE=")) {
    file.codepage = LeadingInteger(line.substr(9));
  } else if (StartsWith(line, "LANGUAGE=")) {
    file.language = LeadingInteger(line.substr(9));
  } else if (StartsWith(line, "SUBLANG=")) {
    file.sublanguage = LeadingInteger(line.substr(8));
  } else if (StartsWith(line, "LANGCODE=")) {
    file.language_code = std::string(TrimLineEnd(line.substr(9)));
  } else if (StartsWith(line, "CHARSET=")) {
    file.charset = LeadingInteger(line.substr(8));
  } else if (StartsWith(line, "REVISION=")) {
    // accepted, no effect
  } else {
    return false;
  }
  return true;
}

void ParseEntry(std::string_view line, LanguageFile& file) {
  // Example: `#M1A# "File"` goes to menus with id 0x1A, that is 26; with neither M nor D after the
  // first '#' it is a string.
  const std::size_t first_hash = line.find('#');
  if (first_hash == std::string_view::npos) return;
  std::vector<LanguageEntry>* list = &file.strings;
  std::size_t id_start = first_hash + 1;
  if (id_start < line.size() && line[id_start] == 'M') {
    list = &file.menus;
    ++id_start;
  } else if (id_start < line.size() && line[id_start] == 'D') {
    list = &file.dialogs;
    ++id_start;
  }
  const std::size_t id_end = line.find('#', id_start);
  if (id_end == std::string_view::npos) return;
  const std::optional<uint32_t> id = ParseHexId(line.substr(id_start, id_end - id_start));
  if (!id) return;
  // Quotes are searched from the line's start, so the text lies between its first two double
  // quotes; without both, nothing is added.
  const std::size_t open_quote = line.find('"');
  if (open_quote == std::string_view::npos) return;
  const std::size_t close_quote = line.find('"', open_quote + 1);
  if (close_quote == std::string_view::npos) return;
  list->push_back(LanguageEntry{*id, std::string(line.substr(open_quote + 1, close_quote - open_quote - 1))});
}

std::optional<int> FindCodePage(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    // Only the first CODEPAGE line counts, read from the bytes before any conversion.
    if (StartsWith(line, "CODEPAGE=")) return LeadingInteger(std::string_view(line).substr(9));
  }
  return std::nullopt;
}

// One line from a Windows code page into UTF-8; unconvertible bytes become '?'.
std::string ConvertLine(iconv_t converter, const std::string& line) {
  std::string out;
  out.reserve(line.size() * 2);
  char* in = const_cast<char*>(line.data());
  size_t in_left = line.size();
  char buffer[256];
  while (in_left > 0) {
    char* out_ptr = buffer;
    size_t out_left = sizeof buffer;
    // iconv advances in and in_left past what it converted; output is flushed after every call,
    // and E2BIG just means the buffer filled, so the loop calls again.
    const size_t result = iconv(converter, &in, &in_left, &out_ptr, &out_left);
    out.append(buffer, static_cast<std::size_t>(out_ptr - buffer));
    // Any other error emits '?' for one input byte, skips it and resets the converter's shift
    // state before going on.
    if (result == static_cast<size_t>(-1) && errno != E2BIG) {
      out.push_back('?');
      ++in;
      --in_left;
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace

std::string DecodeLanguageEscapes(std::string_view text) {
  std::string decoded(text);
  ReplaceAll(decoded, "\\t", "\t");
  ReplaceAll(decoded, "\\n", "\n");
  ReplaceAll(decoded, "\\r", "\r");
  return decoded;
}

std::string EncodeLanguageEscapes(std::string_view text) {
  std::string encoded;
  for (char c : text) {
    if (c == '\t') {
      encoded += "\\t";
    } else if (c == '\n') {
      encoded += "\\n";
    } else if (c == '\r') {
      encoded += "\\r";
    } else {
      encoded.push_back(c);
    }
  }
  return encoded;
}

std::vector<std::string> LanguageLinesToUtf8(std::vector<std::string> lines) {
  if (!lines.empty() && StartsWith(lines.front(), kUtf8Bom)) {
    lines.front().erase(0, kUtf8Bom.size());
    return lines;
  }
  const int codepage = FindCodePage(lines).value_or(1252);
  if (codepage == kUtf8CodePage) return lines;
  const std::string name = "CP" + std::to_string(codepage);
  iconv_t converter = iconv_open("UTF-8", name.c_str());
  // An unknown code page falls back to CP1252; when that cannot be opened either, the lines come
  // back unconverted.
  if (converter == reinterpret_cast<iconv_t>(-1)) converter = iconv_open("UTF-8", "CP1252");
  if (converter == reinterpret_cast<iconv_t>(-1)) return lines;
  for (std::string& line : lines) line = ConvertLine(converter, line);
  iconv_close(converter);
  return lines;
}

LanguageFile ParseLanguageLines(std::span<const std::string> lines) {
  LanguageFile file;
  for (const std::string& raw : lines) {
    // Escapes are decoded before matching, so header values such as LANGCODE are decoded too; a
    // header line is never parsed as an entry.
    const std::string line = DecodeLanguageEscapes(raw);
    if (ParseHeader(line, file)) continue;
    ParseEntry(line, file);
  }
  return file;
}

const std::string* FindLastEntry(const std::vector<LanguageEntry>& entries, uint32_t id) {
  // Searching from the back makes the last duplicate win; the pointer is valid only until entries
  // changes.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->id == id) return &it->text;
  }
  return nullptr;
}

}  // namespace tonecast::config
