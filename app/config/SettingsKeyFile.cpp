/*
 * Turns the settings key file text into an ordered list of sections and values, and back. Parse
 * splits the text into lines and groups each value line under the last bracketed key; a key that
 * appears twice is merged into its first section. ParseValueLine sorts each line into a dword, a
 * string, or an entry kept as read, and Serialize writes sections and values back in their order
 * under a fixed header. Find and Set work only on the parsed sections in memory, so a caller
 * parses, looks up or changes values, then serializes. Comment and blank lines are dropped on
 * parsing.
 */
#include "app/config/SettingsKeyFile.h"

#include <charconv>

namespace tonecast::config {
namespace {

constexpr std::string_view kDwordPrefix = "dword:";
constexpr std::string_view kStringPrefix = "sz:";

// Inverse of UnescapeText for the three escaped bytes; every other byte passes through, '='
// included, because the value starts after the first '='. Example: C:\x becomes C:\\x, and a line
// feed becomes a backslash followed by n.
std::string EscapeText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// Nullopt when an escape is unknown or cut off: the line is then kept verbatim.
std::optional<std::string> UnescapeText(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      plain += text[i];
      continue;
    }
    // A lone backslash at the end has nothing to escape, so "ab\" is refused, as is "a\tb" by the
    // default case.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': plain += '\\'; break;
      case 'n': plain += '\n'; break;
      case 'r': plain += '\r'; break;
      default: return std::nullopt;
    }
  }
  return plain;
}

// The name is everything before the first '=', so a stored name must not contain '='
// (IsStorableValueName refuses it).
KeyValue ParseValueLine(std::string_view line) {
  std::size_t equals = line.find('=');
  // Such a line becomes an entry with an empty name; Find never matches it and Serialize writes it
  // back unchanged.
  if (equals == std::string_view::npos || equals == 0) {
    return {"", KeyValueKind::kUnknown, std::string(line)};
  }
  KeyValue value;
  value.name = std::string(line.substr(0, equals));
  std::string_view data = line.substr(equals + 1);
  // Dword data is kept as undecoded text; ParseDwordText checks it only when it is read.
  if (data.starts_with(kDwordPrefix)) {
    value.kind = KeyValueKind::kDword;
    value.data = std::string(data.substr(kDwordPrefix.size()));
  } else if (data.starts_with(kStringPrefix)) {
    if (auto text = UnescapeText(data.substr(kStringPrefix.size()))) {
      value.kind = KeyValueKind::kString;
      value.data = std::move(*text);
    } else {
      // A bad escape leaves the kind kUnknown and keeps the "sz:" prefix in data, so Serialize
      // writes name=sz:... back exactly as it was read.
      value.data = std::string(data);
    }
  } else {
    value.data = std::string(data);
  }
  return value;
}

}  // namespace

// '[' would read back as a key header, and ';' or '#' as a comment line that Parse drops; names
// with a leading or trailing space are also refused.
bool IsStorableValueName(std::string_view name) {
  if (name.empty() || name.front() == '[' || name.front() == ';' || name.front() == '#') return false;
  if (name.front() == ' ' || name.back() == ' ') return false;
  for (char c : name) {
    if (c == '=' || c == '\n' || c == '\r' || c == '\0') return false;
  }
  return true;
}

// Accepts -2147483648 to 4294967295. Values above INT32_MAX keep their bits through the unsigned
// cast: 4294967295 gives -1, 2147483648 gives INT32_MIN. The end check refuses trailing text such
// as "10 ".
std::optional<std::int32_t> ParseDwordText(std::string_view text) {
  long long number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  if (number < INT32_MIN || number > static_cast<long long>(UINT32_MAX)) return std::nullopt;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
}

SettingsKeyFile SettingsKeyFile::Parse(std::string_view text) {
  SettingsKeyFile file;
  KeySection* current = nullptr;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    // A second "[Key]" line with the same path reopens the first section, so values from both
    // parts end up in one section, in file order.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      std::string path(line.substr(1, line.size() - 2));
      current = nullptr;
      for (KeySection& section : file.sections_) {
        if (section.path == path) current = &section;
      }
      if (current == nullptr) current = &file.sections_.emplace_back(KeySection{std::move(path), {}});
      continue;
    }
    if (current == nullptr) {
      // A value before any key has no key to belong to; keep it under an unnamed one.
      current = &file.sections_.emplace_back(KeySection{"", {}});
    }
    current->values.push_back(ParseValueLine(line));
  }
  return file;
}

std::string SettingsKeyFile::Serialize() const {
  std::string text =
      "; Tonecast settings. One value a line: name=dword:<decimal> or name=sz:<text>\n"
      "; (in text \\\\ is a backslash, \\n a line feed, \\r a carriage return).\n";
  for (const KeySection& section : sections_) {
    text += "\n";
    // An unnamed section that has values is written as "[]", which Parse reads back as the empty
    // path; only an empty unnamed section gets no header line.
    if (!section.path.empty() || !section.values.empty()) text += "[" + section.path + "]\n";
    for (const KeyValue& value : section.values) {
      if (value.name.empty()) {
        text += value.data;
      } else if (value.kind == KeyValueKind::kDword) {
        text += value.name + "=" + std::string(kDwordPrefix) + value.data;
      } else if (value.kind == KeyValueKind::kString) {
        text += value.name + "=" + std::string(kStringPrefix) + EscapeText(value.data);
      } else {
        text += value.name + "=" + value.data;
      }
      text += "\n";
    }
  }
  return text;
}

// Entries with an empty name are kept-verbatim lines and never match.
const KeyValue* SettingsKeyFile::Find(std::string_view key_path, std::string_view name) const {
  for (const KeySection& section : sections_) {
    if (section.path != key_path) continue;
    for (const KeyValue& value : section.values) {
      if (!value.name.empty() && value.name == name) return &value;
    }
  }
  return nullptr;
}

void SettingsKeyFile::Set(std::string_view key_path, std::string_view name, KeyValueKind kind,
                          std::string data) {
  KeySection* target = nullptr;
  for (KeySection& section : sections_) {
    if (section.path != key_path) continue;
    for (KeyValue& value : section.values) {
      // Any kind is replaced in place, so a damaged or wrongly typed value keeps its position in
      // the file.
      if (value.name == name) {
        value.kind = kind;
        value.data = std::move(data);
        return;
      }
    }
    // A new value goes into the first section with that path.
    if (target == nullptr) target = &section;
  }
  if (target == nullptr) target = &sections_.emplace_back(KeySection{std::string(key_path), {}});
  target->values.push_back(KeyValue{std::string(name), kind, std::move(data)});
}

}  // namespace tonecast::config
