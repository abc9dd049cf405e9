/*
 * Loads a profile's lines once into memory and serves every [Main] and [Parameter] lookup from
 * that snapshot. Load clears the old state, reads the lines through ReadProfileLines, demands a
 * display name, then builds the records and the live parameter list from the [Parameter] values.
 * The getters read only lines_, through a search for the section and then the key within it.
 */
#include "app/config/FileProfile.h"

#include <fstream>
#include <iterator>

#include "app/config/IniDocument.h"
#include "app/config/LanguageManager.h"
#include "app/config/PackageArchive.h"
#include "app/config/PackagePath.h"
#include "app/config/ProfileParameters.h"
#include "app/config/ProfileValue.h"

namespace tonecast::config {

// Package members are read whole through ReadMember; the byte cap below applies only to plain
// files.
std::optional<std::vector<std::string>> ReadProfileLines(std::string_view path) {
  const std::string mapped = MapPath(path);
  if (!PackageOf(mapped).empty()) {
    std::optional<std::string> text = ReadMember(mapped);
    if (!text) return std::nullopt;
    return ini::SplitLines(*text);
  }
  std::ifstream file(mapped, std::ios::binary);
  if (!file) return std::nullopt;
  std::string text;
  char buffer[8192];
  // read fails on the last partial block, yet gcount still counts its bytes, so the second test
  // keeps them; checking the size as the text grows stops an oversized file at most one block past
  // the cap.
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxPlainProfileBytes) return std::nullopt;
  }
  return ini::SplitLines(text);
}

bool FileProfile::Load(std::string_view path) {
  path_ = std::string(path);
  lines_.clear();
  records_.clear();
  parameters_.clear();
  std::optional<std::vector<std::string>> lines = ReadProfileLines(path_);
  if (!lines) return false;
  lines_ = std::move(*lines);
  // GetName tries name_<code> for the current language first, so a file with only that key loads
  // while that language is active.
  if (GetName().empty()) {
    lines_.clear();
    return false;
  }
  // The callback reads [Parameter] from lines_, so it must run after the new lines are in place.
  records_ = ReadParameterRecords([this](std::string_view option) { return Value("Parameter", option); });
  parameters_ = LiveParameters(records_);
  return true;
}

bool FileProfile::Reload() {
  const std::string path = path_;
  return Load(path);
}

std::string FileProfile::Value(std::string_view section, std::string_view key) const {
  const std::optional<std::size_t> header = ini::FindSection(lines_, section);
  if (!header) return {};
  const std::optional<std::size_t> line = ini::FindKey(lines_, *header, key);
  if (!line) return {};
  return ini::ValueOf(lines_[*line]);
}

std::string FileProfile::MainValue(std::string_view key) const { return Value("Main", key); }

std::string FileProfile::GetName() const {
  const std::string code = LanguageManager::Shared().GetLanguageCode();
  if (!code.empty()) {
    std::string localised = MainValue("name_" + code);
    if (!localised.empty()) return localised;
  }
  return MainValue("name");
}

std::string FileProfile::GetShortName() const {
  std::string short_name = MainValue("SName");
  return short_name.empty() ? Profile::GetShortName() : short_name;
}

std::string FileProfile::GetFormat() const { return MainValue("Format"); }

std::string FileProfile::GetExtName() const { return MainValue("ExtName"); }

bool FileProfile::IsSysProfile() const {
  const std::string flag = MainValue("IsSysProfile");
  return EqualsIgnoringCase(flag, "yes") || EqualsIgnoringCase(flag, "true");
}

std::unique_ptr<Profile> FileProfile::Clone() const {
  auto clone = std::make_unique<FileProfile>();
  if (clone->Load(path_)) return clone;
  return std::make_unique<FileProfile>(*this);
}

}  // namespace tonecast::config
