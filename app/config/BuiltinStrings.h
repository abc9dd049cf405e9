#pragma once
// The built-in English string table (EnglishStrings.def): the fallback of every
// text lookup when the loaded language file has no entry.
#include <cstdint>
#include <span>
#include <string_view>

namespace tonecast::config {

struct BuiltinString {
  uint32_t id;
  std::string_view text;
};

// Every entry, ids ascending and unique.
std::span<const BuiltinString> BuiltinStringTable();

// The text of an id, or empty when the table has none.
std::string_view BuiltinText(uint32_t id);

}  // namespace tonecast::config
