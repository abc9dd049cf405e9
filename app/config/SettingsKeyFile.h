#pragma once
// The text form of the settings store: a typed key file that a person can read
// and edit. Keys are sections named by their registry-style path; each value line
// is `name=dword:<decimal>` or `name=sz:<text>`, so integer and text values stay
// apart as they do in a registry:
//
//   [Software\Brightfen\Tonecast\Settings]
//   max_processes=dword:10
//   OutputDir=sz:/home/someone/Music
//
// In text values a backslash is written "\\", a line feed "\n", a carriage return
// "\r", so that every value stays on one line. Lines this parser does not
// understand are kept as they are, so a hand edit gone wrong never costs the other
// values their place in the file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonecast::config {

enum class KeyValueKind { kDword, kString, kUnknown };

struct KeyValue {
  std::string name;   // empty for a line kept verbatim
  KeyValueKind kind = KeyValueKind::kUnknown;
  std::string data;   // decimal text, decoded text, or the raw line part
};

struct KeySection {
  std::string path;   // e.g. Software\Brightfen\Tonecast\Settings
  std::vector<KeyValue> values;
};

class SettingsKeyFile {
 public:
  static SettingsKeyFile Parse(std::string_view text);
  std::string Serialize() const;

  // First value of that exact name under that exact key path, or null.
  const KeyValue* Find(std::string_view key_path, std::string_view name) const;
  // Replaces the first value of that name (whatever its kind) or appends one,
  // creating the key when needed.
  void Set(std::string_view key_path, std::string_view name, KeyValueKind kind, std::string data);

  const std::vector<KeySection>& Sections() const { return sections_; }

 private:
  std::vector<KeySection> sections_;
};

// A name that can stand on a value line and be read back as the same name.
bool IsStorableValueName(std::string_view name);

// Decimal text of a DWORD value; nullopt unless the whole text is an integer that
// fits 32 bits (negative values are the signed view of the same bits).
std::optional<std::int32_t> ParseDwordText(std::string_view text);

}  // namespace tonecast::config
