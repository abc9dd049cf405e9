/*
 * Finds the language files under the lang folder, loads one through LanguageFile's parsing and
 * answers text lookups from it. ListLanguages fills available_, which SetLanguage and LoadLanguage
 * use to turn a name into its listed spelling, so Initialise runs them in that order. Files are
 * read and parsed without the lock; only the swap of file_ and current_ takes it uniquely, while
 * lookups share it. Free functions pick the startup language from the settings or POSIX locale
 * variables.
 */
#include "app/config/LanguageManager.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <mutex>

#include "app/config/BuiltinStrings.h"
#include "app/config/PackageArchive.h"
#include "app/config/PackageFinder.h"
#include "app/config/ProfileValue.h"
#include "app/config/SettingsStore.h"
#include "app/platform/ProgramPaths.h"

namespace tonecast::config {
namespace {

constexpr std::string_view kExtension = ".lang";

struct LanguageCode {
  std::string_view code;  // ISO 639-1
  std::string_view name;  // English name, as language files are named
};

// nb, nn and no all give Norwegian; zh is absent because LanguageNameForLocale decides it by
// country.
constexpr LanguageCode kLanguageNames[] = {
    {"ar", "Arabic"},     {"bg", "Bulgarian"},  {"ca", "Catalan"},   {"cs", "Czech"},
    {"da", "Danish"},     {"de", "German"},     {"el", "Greek"},     {"en", "English"},
    {"es", "Spanish"},    {"et", "Estonian"},   {"fa", "Persian"},   {"fi", "Finnish"},
    {"fr", "French"},     {"he", "Hebrew"},     {"hi", "Hindi"},     {"hr", "Croatian"},
    {"hu", "Hungarian"},  {"id", "Indonesian"}, {"it", "Italian"},   {"ja", "Japanese"},
    {"ko", "Korean"},     {"lt", "Lithuanian"}, {"lv", "Latvian"},   {"nb", "Norwegian"},
    {"nl", "Dutch"},      {"nn", "Norwegian"},  {"no", "Norwegian"}, {"pl", "Polish"},
    {"pt", "Portuguese"}, {"ro", "Romanian"},   {"ru", "Russian"},   {"sk", "Slovak"},
    {"sl", "Slovenian"},  {"sr", "Serbian"},    {"sv", "Swedish"},   {"th", "Thai"},
    {"tr", "Turkish"},    {"uk", "Ukrainian"},  {"vi", "Vietnamese"},
};

std::string Entry(const std::vector<LanguageEntry>& entries, uint32_t id) {
  const std::string* text = FindLastEntry(entries, id);
  // An absent id gives an empty string, not a built-in text.
  return text != nullptr ? *text : std::string{};
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

LanguageManager::LanguageManager(SettingsStore* settings, std::filesystem::path program_folder)
    : settings_(settings), program_folder_(std::move(program_folder)) {}

LanguageManager& LanguageManager::Shared() {
  static LanguageManager manager;
  return manager;
}

void LanguageManager::Initialise(std::string_view wanted_name) {
  ListLanguages();
  SetLanguage(wanted_name);
}

std::vector<std::string> LanguageManager::ListLanguages() {
  const std::filesystem::path folder =
      program_folder_.empty() ? platform::ProgramFolder() : program_folder_;
  std::vector<std::string> names;
  PackageFinder finder;
  bool more = finder.FindFile((folder / "lang" / "*.lang").string());
  while (more) {
    more = finder.FindNextFile();
    const std::string file = finder.GetFileName();
    // Only names longer than the extension and ending in it, ignoring case, are kept: "Dutch.LANG"
    // lists as Dutch.
    if (finder.IsDirectory() || file.size() <= kExtension.size()) continue;
    if (!EqualsIgnoringCase(std::string_view(file).substr(file.size() - kExtension.size()), kExtension)) continue;
    names.push_back(file.substr(0, file.size() - kExtension.size()));
  }
  std::sort(names.begin(), names.end());
  // Sorting by bytes puts duplicates side by side for unique; names differing only in case both
  // stay.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::unique_lock lock(language_lock_);
  available_ = names;
  return names;
}

std::vector<std::string> LanguageManager::AvailableLanguages() const {
  std::shared_lock lock(language_lock_);
  return available_;
}

bool LanguageManager::LoadFile(const std::string& name) {
  const std::filesystem::path folder =
      program_folder_.empty() ? platform::ProgramFolder() : program_folder_;
  std::optional<std::vector<std::string>> lines =
      ReadTextLines((folder / "lang" / (name + std::string(kExtension))).string());
  if (!lines) return false;
  // Reading and parsing happen before the lock, so lookups are not held up by file access.
  LanguageFile parsed = ParseLanguageLines(LanguageLinesToUtf8(std::move(*lines)));
  std::unique_lock lock(language_lock_);
  file_ = std::move(parsed);
  return true;
}

bool LanguageManager::LoadLanguage(std::string_view name) {
  std::string wanted(name);
  {
    std::unique_lock lock(language_lock_);
    // Reset first, so when the file cannot be read the built-in texts answer lookups.
    file_ = LanguageFile{};
    current_ = "english";
    for (const std::string& available : available_) {
      // With several case-insensitive matches the last wins; a name not in the list keeps its
      // given spelling for the file path.
      if (EqualsIgnoringCase(available, name)) {
        current_ = available;
        wanted = available;
      }
    }
  }
  return LoadFile(wanted);
}

bool LanguageManager::SetLanguage(std::string_view name) {
  if (LoadLanguage(name)) return true;
  // The wanted file is unreadable: English, remembered as the user's choice.
  bool english_loaded = false;
  // When English itself failed, nothing more is tried and false is returned.
  if (!EqualsIgnoringCase(name, "English")) {
    std::string english = "English";
    {
      std::unique_lock lock(language_lock_);
      for (const std::string& available : available_) {
        // Uses the list's capitalisation of English, or "English" if none matches.
        if (EqualsIgnoringCase(available, english)) english = available;
      }
      current_ = english;
    }
    english_loaded = LoadFile(english);
  }
  SettingsStore& settings = settings_ != nullptr ? *settings_ : SettingsStore::Default();
  // Reached only after a failed load, so the setting records the fallback's name rather than the
  // wanted one.
  settings.WriteString("language", GetCurrentLanguage());
  return english_loaded;
}

std::vector<LanguageManager::MenuItem> LanguageManager::LanguageMenu() const {
  std::shared_lock lock(language_lock_);
  std::vector<MenuItem> items;
  for (std::size_t i = 0; i < available_.size(); ++i) {
    items.push_back({kFirstLanguageCommand + static_cast<uint32_t>(i), available_[i],
                     EqualsIgnoringCase(available_[i], current_)});
  }
  return items;
}

bool LanguageManager::ChooseLanguage(uint32_t command) {
  std::string name;
  {
    std::shared_lock lock(language_lock_);
    // Testing command < kFirstLanguageCommand first keeps the unsigned subtraction from wrapping;
    // with three languages 11003 gives index 2 and 11004 returns false.
    if (command < kFirstLanguageCommand || command - kFirstLanguageCommand >= available_.size()) return false;
    name = available_[command - kFirstLanguageCommand];
  }
  // The shared lock is released first: SetLanguage takes language_lock_ uniquely, and locking a
  // std::shared_mutex the same thread already holds is undefined behaviour.
  SetLanguage(name);
  SettingsStore& settings = settings_ != nullptr ? *settings_ : SettingsStore::Default();
  settings.WriteString("language", GetCurrentLanguage());
  return true;
}

void LanguageManager::SetLanguageFromLines(std::string_view name, std::vector<std::string> lines) {
  // Unlike LoadLanguage, name is taken as given, not matched against available_.
  LanguageFile parsed = ParseLanguageLines(LanguageLinesToUtf8(std::move(lines)));
  std::unique_lock lock(language_lock_);
  current_ = std::string(name);
  file_ = std::move(parsed);
}

std::string LanguageManager::GetString(uint32_t id) const {
  {
    std::shared_lock lock(language_lock_);
    if (const std::string* text = FindLastEntry(file_.strings, id); text != nullptr) return *text;
  }
  // Only strings fall back to BuiltinText, after the lock scope ends; menus and dialogs give empty
  // text for a missing id.
  return std::string(BuiltinText(id));
}

std::string LanguageManager::GetMenuText(uint32_t key) const {
  std::shared_lock lock(language_lock_);
  return Entry(file_.menus, key);
}

std::string LanguageManager::GetDialogText(uint32_t key) const {
  std::shared_lock lock(language_lock_);
  return Entry(file_.dialogs, key);
}

std::string LanguageManager::GetLanguageCode() const {
  std::shared_lock lock(language_lock_);
  return file_.language_code;
}

std::string LanguageManager::GetCurrentLanguage() const {
  std::shared_lock lock(language_lock_);
  return current_;
}

int LanguageManager::GetCharset() const {
  std::shared_lock lock(language_lock_);
  return file_.charset;
}

std::string LanguageManager::LocalizedPath(std::string_view path, bool must_exist) const {
  const std::string code = GetLanguageCode();
  if (code.empty()) return std::string(path);
  std::string localised(path);
  const std::size_t slash = localised.find_last_of("/\\");
  const std::size_t dot = localised.rfind('.');
  const std::string suffix = "_" + code;
  // A dot before the last slash belongs to a folder, not an extension. Example with code de:
  // "skins/main.ini" gives "skins/main_de.ini", and "old.skins/readme" gives
  // "old.skins/readme_de".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    localised += suffix;
  } else {
    localised.insert(dot, suffix);
  }
  if (must_exist) {
    PackageFinder finder;
    if (!finder.FindFile(localised)) return std::string(path);
  }
  return localised;
}

std::string LanguageNameForLocale(std::string_view locale) {
  // The language is the text before the first '_', '.' or '@': "de_DE.UTF-8" gives de and German,
  // and "C" matches nothing and gives English.
  const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
  if (EqualsIgnoringCase(language, "zh")) {
    const std::size_t underscore = locale.find('_');
    const std::string_view country =
        underscore == std::string_view::npos ? std::string_view{} : locale.substr(underscore + 1, 2);
    return EqualsIgnoringCase(country, "CN") || EqualsIgnoringCase(country, "SG") ? "Chinese(Simplified)"
                                                                                  : "Chinese(Traditional)";
  }
  for (const LanguageCode& entry : kLanguageNames) {
    if (EqualsIgnoringCase(entry.code, language)) return std::string(entry.name);
  }
  return "English";
}

std::string StartupLanguage(SettingsStore& settings) {
  // A stored language wins over the environment even when no such file exists.
  std::string language = settings.ReadString("language", "");
  if (!language.empty()) return language;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::string value = EnvironmentValue(variable);
    // The first non-empty variable decides, even when its locale maps to English.
    if (!value.empty()) return LanguageNameForLocale(value);
  }
  return "English";
}

void InitialiseProcessLocale() {
  // If the environment names a locale the system lacks, setlocale returns null and the whole
  // locale falls back to C.
  if (std::setlocale(LC_ALL, "") == nullptr) std::setlocale(LC_ALL, "C");
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace tonecast::config
