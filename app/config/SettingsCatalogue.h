#pragma once
// Every setting of the program in one table: name, kind and default. Callers read
// and write settings through this table so that no default is repeated anywhere.
//
// Defaults that name folders are Linux folders: output folders default to the
// user's music folder, temporary folders live under $XDG_CACHE_HOME/Tonecast, the
// local CDDB folder under $XDG_DATA_HOME/Tonecast/CDDB, and the sound and profile
// defaults are below the program folder. They are computed when asked for, so the
// environment of the moment counts.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/config/SettingsStore.h"

namespace tonecast::config {

enum class SettingKind { kInteger, kText };

struct SettingDefinition {
  std::string_view name;
  SettingKind kind;
  std::int32_t integer_default = 0;
  // Text default; null means empty. Called each time (folders follow the environment).
  std::string (*text_default)() = nullptr;
  // Accepted range of an integer when a user sets it (the store itself keeps
  // whatever is written).
  std::int32_t minimum = INT32_MIN;
  std::int32_t maximum = INT32_MAX;
  // Text settings whose empty value is replaced by the default (and written) where
  // the program reads them, rather than only when missing.
  bool default_when_empty = false;
  std::string_view meaning;
};

// The server entry offered when no server list is stored: host, " & ", port 80.
inline constexpr std::string_view kDefaultCddbServer = "gnudb.gnudb.org & 80";

// Every fixed setting in table order (the server list entries addr<n> excepted).
std::span<const SettingDefinition> AllSettings();

// The definition of a name, exact spelling; "addr<n>" (decimal n) answers the
// server-list entry definition. Null for an unknown name.
const SettingDefinition* FindSetting(std::string_view name);

std::string TextDefault(const SettingDefinition& setting);

// Reads through the store with the catalogue's default. A name not in the
// catalogue is a programming error: it reads 0 or "" and writes nothing.
std::int32_t ReadIntSetting(std::string_view name, const SettingsStore& store = SettingsStore::Default());
std::string ReadTextSetting(std::string_view name, const SettingsStore& store = SettingsStore::Default());

// A user's text for a setting, checked against its kind (and range): the value to
// store, or what the value lacks (the caller says it in the user's language).
enum class SettingValueFault {
  kNone,
  kTextTooLong,        // a text setting takes at most kMaxSettingTextBytes - 1 bytes
  kTextWithNul,
  kNotNumberInRange,   // a whole number within the setting's minimum and maximum
};
struct CheckedSettingValue {
  std::optional<std::int32_t> integer;
  std::optional<std::string> text;
  SettingValueFault fault = SettingValueFault::kNone;
};
// The limits of an integer setting that a user is told about (no limit: empty).
std::optional<std::int32_t> SettingMinimum(const SettingDefinition& setting);
std::optional<std::int32_t> SettingMaximum(const SettingDefinition& setting);
CheckedSettingValue CheckSettingValue(const SettingDefinition& setting, std::string_view value);

}  // namespace tonecast::config
