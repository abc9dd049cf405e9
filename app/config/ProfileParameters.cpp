/*
 * Builds a profile's parameter records from its [Parameter] keys in option-table order, fills
 * empty fields from the option table for the live list, and formats each record back for saving.
 * The caller supplies the key reader, so nothing here touches files.
 */
#include "app/config/ProfileParameters.h"

#include <algorithm>

#include "app/config/ConverterOptionTable.h"
#include "app/config/ProfileValue.h"

namespace tonecast::config {
namespace {

ProfileParameter RecordFrom(std::string_view name, const std::string& text) {
  ParameterValue parsed = ParseParameterValue(text);
  return ProfileParameter{std::string(name), parsed.flags, std::move(parsed.default_value),
                          std::move(parsed.value), std::move(parsed.presets)};
}

bool SameAsTablePresets(std::string_view name, const std::vector<std::string>& presets) {
  const auto table = OptionPresets(name);
  return std::equal(presets.begin(), presets.end(), table.begin(), table.end());
}

}  // namespace

std::vector<ProfileParameter> ReadParameterRecords(const ParameterKeyReader& read) {
  std::vector<ProfileParameter> records;
  for (const ConverterOption& option : ConverterOptionTable()) {
    if (records.size() >= kMaxProfileRecords) break;
    // Keys are read only by the names in the option table, so a key the table does not list is
    // never picked up.
    const std::string text = read(option.name);
    if (text.empty()) continue;
    records.push_back(RecordFrom(option.name, text));
    // The extra outfilename record is added only while it still fits under kMaxProfileRecords.
    if (option.name == "ss" && read("outfilename").empty() && records.size() < kMaxProfileRecords) {
      records.push_back(ProfileParameter{"outfilename", 0, {}, {}, {}});
    }
  }
  return records;
}

std::vector<ProfileParameter> LiveParameters(const std::vector<ProfileParameter>& records) {
  std::vector<ProfileParameter> live;
  live.reserve(records.size());
  for (const ProfileParameter& record : records) {
    // An empty name ends the list, and any records after it are dropped.
    if (record.name.empty()) break;
    ProfileParameter parameter = record;
    // The order matters: the value falls back to the default after the default itself has been
    // filled from the table.
    if (parameter.default_value.empty()) parameter.default_value = OptionDefault(parameter.name);
    if (parameter.value.empty()) parameter.value = parameter.default_value;
    if (parameter.presets.empty()) {
      for (std::string_view preset : OptionPresets(parameter.name)) parameter.presets.emplace_back(preset);
    }
    live.push_back(std::move(parameter));
  }
  return live;
}

std::string SavedParameterValue(const ProfileParameter& record, std::string_view current_value) {
  static const std::vector<std::string> kNoPresets;
  // Presets equal to the table's are left out of the saved text, and LiveParameters restores them
  // from the table on the next load.
  const bool write_presets = !SameAsTablePresets(record.name, record.presets);
  return FormatParameterValue(record.flags, record.default_value, TrimBlanks(current_value),
                              write_presets ? record.presets : kNoPresets);
}

}  // namespace tonecast::config
