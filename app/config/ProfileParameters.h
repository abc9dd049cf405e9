#pragma once
// Building a profile's parameters from its [Parameter] section, and the text
// written back for each record. Independent of where the keys are stored.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/config/Profile.h"

namespace tonecast::config {

// The most records a profile file yields (the table has 142 rows).
inline constexpr std::size_t kMaxProfileRecords = 256;

// Reads `[Parameter] <option name>`; empty when the key is absent or empty.
using ParameterKeyReader = std::function<std::string(std::string_view option_name)>;

// The records as the file gives them, in option-table order. An `outfilename`
// record follows `ss` even when the file has none, so every profile with a
// start time also carries an (empty) output file name template.
std::vector<ProfileParameter> ReadParameterRecords(const ParameterKeyReader& read);

// The live list: an empty default takes the table's default, an empty value the
// default, a record without presets the table's presets.
std::vector<ProfileParameter> LiveParameters(const std::vector<ProfileParameter>& records);

// The value written for one record: its flags, its default, `current_value`
// trimmed, and its presets unless they are just the option table's own (the
// ID3 genre list alone is longer than the old 512-byte read limit).
std::string SavedParameterValue(const ProfileParameter& record, std::string_view current_value);

}  // namespace tonecast::config
