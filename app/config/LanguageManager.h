#pragma once
// The language layer: lists the language files in data.pkg (lang/<name>.lang),
// loads one, and answers text lookups with the built-in English table as
// fallback. Also supplies the language code for localised profile names and
// file names.
//
// Lookups come from the GUI thread, the profile loaders and worker threads that
// format messages, while a language change replaces the entries: everything the
// manager holds is guarded by its one lock, language_lock_.
#include <cstdint>
#include <filesystem>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/config/LanguageFile.h"

namespace tonecast::config {

class SettingsStore;

// Commands of the language menu are numbered from here in list order.
inline constexpr uint32_t kFirstLanguageCommand = 11001;

class LanguageManager {
 public:
  // `settings` receives the language name when the wanted file cannot be read
  // (null: SettingsStore::Default()). `program_folder` holds data.pkg (empty:
  // the program folder of this run).
  explicit LanguageManager(SettingsStore* settings = nullptr, std::filesystem::path program_folder = {});

  // The manager of the program.
  static LanguageManager& Shared();

  // ListLanguages, then SetLanguage(wanted_name).
  void Initialise(std::string_view wanted_name);
  // The names of lang/*.lang without ".lang", sorted by bytes; also kept.
  std::vector<std::string> ListLanguages();
  std::vector<std::string> AvailableLanguages() const;
  // Loads `name` (matched case-insensitively against the list); a file that
  // cannot be read falls back to English and records that in the setting
  // "language". False when even English was unreadable: built-in texts only.
  bool SetLanguage(std::string_view name);
  // Loads `name` (matched case-insensitively against the list) and nothing else:
  // no fallback to English and no setting written (a build writing a page in one
  // language must not touch the builder's settings). False when it cannot be
  // read; the built-in texts then answer.
  bool LoadLanguage(std::string_view name);
  // The language menu: one command per available language from 11001 in list
  // order, the current language checked (names compared ignoring case).
  struct MenuItem {
    uint32_t command;
    std::string name;
    bool checked;
  };
  std::vector<MenuItem> LanguageMenu() const;
  // A language chosen from the menu: SetLanguage, then the setting "language".
  // False for a command that names no language.
  bool ChooseLanguage(uint32_t command);

  // Entries parsed from lines directly (tests, tools).
  void SetLanguageFromLines(std::string_view name, std::vector<std::string> lines);

  std::string GetString(uint32_t id) const;
  std::string GetMenuText(uint32_t key) const;
  std::string GetDialogText(uint32_t key) const;
  std::string GetLanguageCode() const;
  std::string GetCurrentLanguage() const;
  int GetCharset() const;
  // `path` with "_<code>" before its extension; unchanged with no code, or when
  // `must_exist` and the localised path is not found.
  std::string LocalizedPath(std::string_view path, bool must_exist) const;

 private:
  bool LoadFile(const std::string& name);

  SettingsStore* settings_;
  std::filesystem::path program_folder_;

  mutable std::shared_mutex language_lock_;  // guards every member below
  std::string current_ = "english";
  std::vector<std::string> available_;
  LanguageFile file_;
};

// The language name for a POSIX locale name such as "de_DE.UTF-8": the English
// name of its language ("German"); "Chinese(Simplified)" for zh_CN and zh_SG,
// "Chinese(Traditional)" for other Chinese; "English" for C, POSIX or unknown.
std::string LanguageNameForLocale(std::string_view locale);

// The language to start with: the setting "language", else the locale's
// (LC_ALL, LC_MESSAGES, LANG in that order).
std::string StartupLanguage(SettingsStore& settings);

// Sets the process locale from the environment with LC_NUMERIC kept at "C", so
// numbers keep the point. Call once at start, before any thread.
void InitialiseProcessLocale();

}  // namespace tonecast::config
