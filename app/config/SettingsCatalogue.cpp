/*
 * Describes the program's settings in one fixed table: each row gives a name, an integer or text
 * kind, a default, bounds and a one-line meaning. FindSetting looks names up and maps addr<n>
 * server entry names onto the table's last row. ReadIntSetting and ReadTextSetting use a row to
 * read a SettingsStore with the right default, and CheckSettingValue validates input against the
 * same row. Text defaults are functions called at read time, so folder defaults follow the
 * platform paths when they are asked for.
 */
#include "app/config/SettingsCatalogue.h"

#include <array>
#include <charconv>

#include "app/platform/ProgramPaths.h"

namespace tonecast::config {
namespace {

// These run only when a default is needed, not when the table is built.
std::string MusicFolderText() { return platform::MusicFolder().string(); }
std::string DefaultProfilePath() { return (platform::ProgramFolder() / "profile" / "mp3.pf").string(); }
std::string DefaultSoundPath() { return (platform::ProgramFolder() / "wav" / "hint1.wav").string(); }
std::string DefaultSchemes() { return "E,AE,AEB,ABE,AHE,AEH"; }
std::string DefaultLocalCddbFolder() { return (platform::UserDataFolder() / "CDDB").string(); }
std::string DefaultCddbServer() { return std::string(kDefaultCddbServer); }
std::string DefaultBurnFolder() { return (platform::UserCacheFolder() / "burn").string(); }
std::string DefaultSkin() { return "Default"; }

// The int32 extremes mark a missing bound; SettingMinimum and SettingMaximum turn them into
// nullopt.
constexpr std::int32_t kNoMin = INT32_MIN;
constexpr std::int32_t kNoMax = INT32_MAX;

// Integer rows have no text default and never refill an empty value.
SettingDefinition Integer(std::string_view name, std::int32_t value, std::int32_t minimum,
                          std::int32_t maximum, std::string_view meaning) {
  return {name, SettingKind::kInteger, value, nullptr, minimum, maximum, false, meaning};
}

// Text rows take integer default 0 and no bounds. A null `value` means an empty default, and
// `default_when_empty` decides whether an empty stored text is replaced.
SettingDefinition Text(std::string_view name, std::string (*value)(), bool default_when_empty,
                       std::string_view meaning) {
  return {name, SettingKind::kText, 0, value, kNoMin, kNoMax, default_when_empty, meaning};
}

// The function-local static builds the table on first use. The array size must match the row
// count, and the addr<n> row must stay last for AllSettings and FindSetting.
const std::array<SettingDefinition, 42>& Table() {
  static const std::array<SettingDefinition, 42> table = {
      Integer("max_processes", 10, 1, kNoMax, "most converter processes at once"),
      Integer("max_running_processes", 1, 1, kNoMax, "most converter processes running at once"),
      Integer("output_file_overwrite", 0, 0, 1, "1 overwrites an existing output, 0 adds an index"),
      Integer("afterconvert", 4, 0, 4, "after the last job: 0 shut down, 1 standby, 2 hibernate, 3 close, 4 nothing"),
      Integer("playsound", 0, 0, 1, "1 plays last_wavopenpath when conversion ends"),
      Integer("slowdown", 1, 0, 1, "slowdown priority"),
      Integer("idle", 0, 0, 1, "idle convert"),
      Integer("notautoselectdecoder", 0, 0, 1, "do not choose the decoder automatically"),
      Integer("scheme", 1, 0, kNoMax, "index into allscheme of the naming scheme in use"),
      Integer("illegal", 0, 0, 1, "0 deletes illegal file-name characters, 1 replaces them"),
      Integer("spacereplace", 0, 0, 1, "1 replaces blanks in output names"),
      Integer("alsoconverter", 0, 0, 1, "1 makes the converter's output names follow the scheme"),
      Integer("last_run_function", 0, 0, 2, "function shown last: 0 converter, 1 ripper, 2 creator"),
      Integer("ejectcd", 0, 0, 1, "1 ejects the CD after ripping"),
      Integer("lockcd", 0, 0, 1, "1 locks the tray while ripping"),
      Integer("timeout", 20, 0, kNoMax, "CDDB network time-out in seconds"),
      Integer("cddb_protocol_level", 4, 4, 6, "CDDB protocol level: 4 Latin-1 answers, 6 UTF-8 answers"),
      Integer("format", 0, 0, 1, "local CDDB file format: 0 Windows, 1 Unix"),
      Integer("cddborder", 0, 0, 5, "order of disc-information look-ups, 0 to 5"),
      Integer("addrcount", 0, 0, kNoMax, "number of CDDB server entries addr0..addr<n-1>"),
      Integer("burncopies", 1, 1, kNoMax, "number of copies for CD creation"),
      Integer("verifyburn", 0, 0, 1, "1 reads a real drive's disc back after each burned copy and compares it"),
      Integer("prop_comments_height", 52, 0, kNoMax, "height of the property description pane"),
      Integer("prop_second_column_width", 90, 0, kNoMax, "width of the property value column"),
      Text("last_profile_path", DefaultProfilePath, true, "profile last chosen for converting and burning"),
      Text("lastcd_profile_path", DefaultProfilePath, true, "profile last chosen for ripping"),
      Text("OutputDir", MusicFolderText, true, "output folder of the converter"),
      Text("OutputCDDir", MusicFolderText, true, "output folder of the CD ripper"),
      Text("last_wavopenpath", DefaultSoundPath, true, "sound played after conversion"),
      Text("last_openpath", nullptr, false, "folder last used to add files"),
      Text("allscheme", DefaultSchemes, true, "comma-separated naming schemes"),
      Text("illegalreplace", nullptr, false, "character replacing illegal characters"),
      Text("replace", nullptr, false, "character replacing blanks"),
      Text("localcddb", DefaultLocalCddbFolder, true, "folder of the local disc-information cache"),
      Text("winampdb", nullptr, false, "second local disc database"),
      Text("remotecddb", DefaultCddbServer, false, "selected CDDB server: host & port"),
      Text("burntemp", DefaultBurnFolder, true, "temporary folder for CD creation"),
      // Empty means: the language layer chooses one from the locale.
      Text("language", nullptr, false, "language of the user interface"),
      Text("last_skin", DefaultSkin, false, "skin in use"),
      Text("window_rect", nullptr, false, "main window left,top,right,bottom"),
      Text("version", nullptr, false, "version text of the About box"),
      // Server list entries; the name stands for every addr<n>.
      Text("addr<n>", nullptr, false, "CDDB server list entry: host & port"),
  };
  return table;
}

bool IsServerEntryName(std::string_view name) {
  // Only "addr" followed by one to nine digits is accepted; for example "addr12" passes, while
  // "addr", "addrx" and "addr012" fail.
  if (!name.starts_with("addr") || name.size() == 4 || name.size() > 4 + 9) return false;
  for (char c : name.substr(4)) {
    if (c < '0' || c > '9') return false;
  }
  // "addr01" would be a second spelling of addr1.
  return name.size() == 5 || name[4] != '0';
}

}  // namespace

std::span<const SettingDefinition> AllSettings() {
  // Without the addr<n> pattern, which is last.
  return std::span<const SettingDefinition>(Table()).first(Table().size() - 1);
}

// A server entry name such as "addr3" returns the pattern row. Other names are searched in order,
// and an unknown name gives nullptr.
const SettingDefinition* FindSetting(std::string_view name) {
  if (IsServerEntryName(name)) return &Table().back();
  for (const SettingDefinition& setting : AllSettings()) {
    if (setting.name == name) return &setting;
  }
  return nullptr;
}

std::string TextDefault(const SettingDefinition& setting) {
  return setting.text_default != nullptr ? setting.text_default() : std::string();
}

std::int32_t ReadIntSetting(std::string_view name, const SettingsStore& store) {
  const SettingDefinition* setting = FindSetting(name);
  // Unknown names and text settings read as 0, with no error.
  if (setting == nullptr || setting->kind != SettingKind::kInteger) return 0;
  return store.ReadInt(name, setting->integer_default);
}

std::string ReadTextSetting(std::string_view name, const SettingsStore& store) {
  const SettingDefinition* setting = FindSetting(name);
  if (setting == nullptr || setting->kind != SettingKind::kText) return {};
  const std::string fallback = TextDefault(*setting);
  // The row's default is passed as the fallback, so a missing key gives the default; an empty
  // stored value is handled next.
  std::string value = store.ReadString(name, fallback);
  // Only rows with default_when_empty and a non-empty default repair an empty value, and the
  // repair is also written to the store. For example, an empty OutputDir becomes the music folder,
  // while an empty remotecddb or language stays empty.
  if (value.empty() && setting->default_when_empty && !fallback.empty()) {
    store.WriteString(name, fallback);
    return fallback;
  }
  return value;
}

std::optional<std::int32_t> SettingMinimum(const SettingDefinition& setting) {
  // A real bound equal to INT32_MIN would also read as no bound.
  if (setting.minimum == kNoMin) return std::nullopt;
  return setting.minimum;
}

std::optional<std::int32_t> SettingMaximum(const SettingDefinition& setting) {
  if (setting.maximum == kNoMax) return std::nullopt;
  return setting.maximum;
}

CheckedSettingValue CheckSettingValue(const SettingDefinition& setting, std::string_view value) {
  CheckedSettingValue checked;
  if (setting.kind == SettingKind::kText) {
    // The limit counts bytes, and a text of exactly kMaxSettingTextBytes bytes is already
    // rejected.
    if (value.size() >= kMaxSettingTextBytes) {
      checked.fault = SettingValueFault::kTextTooLong;
    } else if (value.find('\0') != std::string_view::npos) {
      checked.fault = SettingValueFault::kTextWithNul;
    } else {
      checked.text = std::string(value);
    }
    return checked;
  }
  // Parsing into long long lets numbers beyond int32 parse and then fail the range test instead of
  // failing to parse.
  long long number = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // The whole text must be a number, so "3" passes but " 3", "3 " and "+3" fail. For afterconvert,
  // "5" lies outside 0 to 4 and gives kNotNumberInRange. Rows without bounds are still held within
  // int32 by the sentinel bounds.
  if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
      number < setting.minimum || number > setting.maximum) {
    checked.fault = SettingValueFault::kNotNumberInRange;
    return checked;
  }
  // The cast keeps the value because the range check has already confined the number to int32.
  checked.integer = static_cast<std::int32_t>(number);
  return checked;
}

}  // namespace tonecast::config
