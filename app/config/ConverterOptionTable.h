#pragma once
// The fixed table of converter options. One declaration read by the profile
// parser, the argument builder and the property grid: the row order is the order
// in which profile files are parsed and arguments are emitted.
#include <cstdint>
#include <span>
#include <string_view>

namespace tonecast::config {

// Flag bits of a row. Rows may carry other bits (0x80, 0x100, 0x2, 0x30000)
// without effect; only these are interpreted.
inline constexpr uint32_t OPTF_SWITCH = 0x00000001;
inline constexpr uint32_t OPTF_EXPERT = 0x00001000;
inline constexpr uint32_t OPTF_VIDEO = 0x00002000;
inline constexpr uint32_t OPTF_AUDIO = 0x00004000;
inline constexpr uint32_t OPTF_GENERAL = 0x00008000;
inline constexpr uint32_t OPTF_TAGS = 0x00010000;
inline constexpr uint32_t OPTF_TAG_FIELD = 0x00020000;
// Never in the table: a profile file sets it per parameter.
inline constexpr uint32_t PARAMF_READONLY = 0x00100000;
inline constexpr uint32_t OPTF_PRESET_ONLY = 0x00200000;
inline constexpr uint32_t OPTF_PRESETS = 0x00400000;
inline constexpr uint32_t OPTF_NOT_PASSED = 0x10000000;
inline constexpr uint32_t OPTF_KEEP_CASE = 0x20000000;

// The most presets a row or a profile parameter holds.
inline constexpr std::size_t kMaxPresets = 200;

struct ConverterOption {
  std::string_view name;            // without the leading dash; also the profile key
  uint32_t flags;
  uint32_t label_id;                // string-table id of the grid label, 0 for none
  uint32_t description_id;          // string-table id of the grid description, 0 for none
  std::string_view default_value;   // empty when the row has none
  std::span<const std::string_view> presets;
};

inline constexpr std::size_t kConverterOptionCount = 142;

// All rows in table order.
std::span<const ConverterOption> ConverterOptionTable();

// Exact, case-sensitive lookup; nullptr for a name that is not in the table.
const ConverterOption* FindConverterOption(std::string_view name);

// Flags, default and presets of a name; a name not in the table has none.
uint32_t OptionFlags(std::string_view name);
std::string_view OptionDefault(std::string_view name);
std::span<const std::string_view> OptionPresets(std::string_view name);

// The 126 ID3v1 genre names, genre numbers 0 to 125 (the presets of `genre`).
std::span<const std::string_view> Id3v1GenreNames();

// Grid group of a row, by precedence: video-and-not-expert, audio, general,
// tags, expert, else general.
enum class OptionGroup { kVideo, kAudio, kGeneral, kTags, kExpert };
OptionGroup GroupOf(uint32_t flags);

}  // namespace tonecast::config
