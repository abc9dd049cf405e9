/*
 * Keeps one INI member in memory as CR LF-separated lines and serves reads and writes on it. The
 * ini helpers are pure functions on a line vector: SplitLines and JoinLines convert text,
 * FindSection and FindKey locate lines, ValueOf and ParseIniInt read values, and SetKey edits.
 * Every IniDocument call takes ini_lock_, loads through LoadDocument, then reads or edits lines_.
 */
#include "app/config/IniDocument.h"

#include <limits>

#include "app/config/PackageArchive.h"
#include "app/config/PackagePath.h"

namespace tonecast::config {
namespace ini {
namespace {

// Strips every repeated copy of c from both ends; a text made only of c becomes empty.
std::string_view Trim(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

// Order matters: blank, tab, key, tab, blank becomes tab, key, tab once the blanks go, then key
// once the tabs go, but tab, blank, key keeps its blank.
std::string_view TrimBlanksThenTabs(std::string_view text) { return Trim(Trim(text, ' '), '\t'); }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

}  // namespace

// A lone CR or LF stays inside its line. Example: "a\r\nb\r\n" gives "a", "b" with no empty last
// line, "a\r\n\r\nb" gives "a", "", "b", and empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (true) {
    std::size_t end = text.find("\r\n");
    if (end == std::string_view::npos) break;
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  if (!text.empty()) lines.emplace_back(text);
  return lines;
}

bool IsSectionHeader(std::string_view line) {
  return line.size() >= 3 && line.front() == '[' && line.back() == ']';
}

std::optional<std::size_t> FindSection(const std::vector<std::string>& lines, std::string_view section) {
  // The whole line must equal the header, so "[main]" or "[Main] " with a trailing blank does not
  // match Main; the first match wins.
  const std::string header = "[" + std::string(section) + "]";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == header) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> FindKey(const std::vector<std::string>& lines, std::size_t header,
                                   std::string_view key) {
  for (std::size_t i = header + 1; i < lines.size() && !IsSectionHeader(lines[i]); ++i) {
    const std::string& line = lines[i];
    std::size_t equals = line.find('=');
    // A line shorter than the key cannot hold it before its '=', so it is skipped without
    // trimming.
    if (equals == std::string::npos || line.size() < key.size()) continue;
    if (EqualsIgnoringCase(TrimBlanksThenTabs(std::string_view(line).substr(0, equals)), key)) return i;
  }
  return std::nullopt;
}

std::string ValueOf(std::string_view line) {
  std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  // Example: for `name = "Rock" ` the part after '=' is ` "Rock" `, trimmed to `"Rock"`, and the
  // quote strip leaves Rock.
  std::string_view value = Trim(TrimBlanksThenTabs(line.substr(equals + 1)), ' ');
  return std::string(Trim(value, '"'));
}

void SetKey(std::vector<std::string>& lines, std::string_view section, std::string_view key,
            std::string_view value) {
  // The line is rebuilt with the caller's spelling of the key, so setting volume to 4 over
  // `Volume=3` gives `volume = 4`.
  const std::string key_line = std::string(key) + " = " + std::string(value);
  std::optional<std::size_t> header = FindSection(lines, section);
  if (!header) {
    lines.push_back("[" + std::string(section) + "]");
    header = lines.size() - 1;
  }
  if (std::optional<std::size_t> line = FindKey(lines, *header, key)) {
    lines[*line] = key_line;
  } else {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*header + 1), key_line);
  }
}

std::string JoinLines(const std::vector<std::string>& lines, std::string_view line_end) {
  std::string text;
  // The last line is terminated too, so SplitLines returns these lines without an extra empty one.
  for (const std::string& line : lines) (text += line) += line_end;
  return text;
}

std::int32_t ParseIniInt(std::string_view value) {
  const bool hexadecimal = value.find("0x") != std::string_view::npos || value.find("0X") != std::string_view::npos;
  std::size_t i = 0;
  while (i < value.size() && (value[i] == ' ' || (value[i] >= '\t' && value[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  if (hexadecimal) {
    // As "%x" reads: an optional 0x, hexadecimal digits, into 32 unsigned bits.
    if (i + 1 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X')) i += 2;
    std::uint32_t number = 0;
    for (; i < value.size(); ++i) {
      const char c = value[i];
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) break;
      number = number * 16 + static_cast<std::uint32_t>(digit);
    }
    // Unsigned arithmetic wraps modulo 2^32: "-0x10" becomes 0u - 16, which converts to -16, and
    // "0xFFFFFFFF" converts to -1.
    if (negative) number = 0u - number;
    return static_cast<std::int32_t>(number);
  }
  std::int64_t number = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    number = number * 10 + (value[i] - '0');
    // Stopping just past INT32_MAX + 1 keeps the int64 from overflowing yet lets "-2147483648"
    // reach INT32_MIN exactly.
    if (number > std::numeric_limits<std::int32_t>::max() + std::int64_t{1}) break;
  }
  if (negative) number = -number;
  if (number > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (number < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(number);
}

}  // namespace ini

IniDocument& IniDocument::Shared() {
  static IniDocument document;
  return document;
}

bool IniDocument::LoadDocument(const std::string& mapped_path) {
  // Held lines are reused only for the same path outside the user package; a member of a package
  // whose name ends with kUserPackageName is read again on every call.
  const bool in_user_package = PackageOf(mapped_path).ends_with(kUserPackageName);
  if (mapped_path == held_path_ && !in_user_package) return true;
  if (OpenPackage(mapped_path) == nullptr) return false;
  lines_.clear();
  held_path_ = mapped_path;
  std::optional<std::string> text = ReadMember(mapped_path);
  if (!text) return false;
  lines_ = ini::SplitLines(*text);
  return true;
}

std::optional<std::size_t> IniDocument::FindValueLine(std::string_view section, std::string_view key,
                                                      std::string_view path) {
  // Callers hold ini_lock_; the index stays valid only while they do, since any later load
  // replaces lines_.
  if (!LoadDocument(MapPath(path))) return std::nullopt;
  std::optional<std::size_t> header = ini::FindSection(lines_, section);
  if (!header) return std::nullopt;
  return ini::FindKey(lines_, *header, key);
}

std::size_t IniDocument::ReadIniString(std::string_view section, std::string_view key,
                                       std::string_view default_value, std::string& value,
                                       std::size_t buffer_size, std::string_view path) {
  // Set before the lock so every return leaves a value. Example: buffer_size 8 and default
  // "Standard mode" give "Standar"; buffer_size 0 gives an empty string.
  value = std::string(default_value.substr(0, buffer_size == 0 ? 0 : buffer_size - 1));
  std::lock_guard lock(ini_lock_);
  std::optional<std::size_t> line = FindValueLine(section, key, path);
  if (!line) return 0;
  std::string found = ini::ValueOf(lines_[*line]);
  // A value too long for the buffer leaves the default, but its full length is still returned; an
  // empty value returns 0 just as a missing key does.
  if (found.size() < buffer_size) value = found;
  return found.size();
}

std::int32_t IniDocument::ReadIniInt(std::string_view section, std::string_view key, std::int32_t default_value,
                                     std::string_view path) {
  std::lock_guard lock(ini_lock_);
  std::optional<std::size_t> line = FindValueLine(section, key, path);
  if (!line) return default_value;
  std::string_view text(lines_[*line]);
  // The raw text after '=', neither trimmed nor unquoted, goes to ParseIniInt, which skips leading
  // whitespace itself.
  return ini::ParseIniInt(text.substr(text.find('=') + 1));
}

bool IniDocument::WriteIniString(std::string_view section, std::string_view key, std::string_view value,
                                 std::string_view path) {
  // A line break in a key or value would make lines of its own.
  for (std::string_view text : {section, key, value}) {
    if (text.find_first_of("\r\n") != std::string_view::npos) return false;
  }
  std::lock_guard lock(ini_lock_);
  if (!EnsureMember(path)) return false;
  const std::string mapped = MapPath(path);
  if (!LoadDocument(mapped)) return false;
  ini::SetKey(lines_, section, key, value);
  const std::string text = ini::JoinLines(lines_);
  // The held lines are now ahead of the package (or were never saved): read
  // afresh next time.
  held_path_.clear();
  return WriteMember(mapped, text);
}

std::size_t ReadIniString(std::string_view section, std::string_view key, std::string_view default_value,
                          std::string& value, std::size_t buffer_size, std::string_view path) {
  // These forward to IniDocument::Shared(), so they share one lock and held document.
  return IniDocument::Shared().ReadIniString(section, key, default_value, value, buffer_size, path);
}

std::int32_t ReadIniInt(std::string_view section, std::string_view key, std::int32_t default_value,
                        std::string_view path) {
  return IniDocument::Shared().ReadIniInt(section, key, default_value, path);
}

bool WriteIniString(std::string_view section, std::string_view key, std::string_view value,
                    std::string_view path) {
  return IniDocument::Shared().WriteIniString(section, key, value, path);
}

}  // namespace tonecast::config
