/*
 * Turns what a user types into a loaded profile. FindProfile first tries the text as a direct path
 * to a .pf file. It then gathers the .pf paths under the program folder's profile and profile/user
 * folders through ProfileFilePaths and matches them by file name. Only after that does it load
 * each file to compare its name and display text. FindProfileOrLastUsed uses the stored
 * last_profile_path setting when no name is given.
 */
#include "app/config/ProfileLookup.h"

#include <system_error>

#include "app/config/PackageFinder.h"
#include "app/config/ProfileValue.h"
#include "app/config/SettingsCatalogue.h"

namespace tonecast::config {
namespace {

constexpr std::string_view kExtension = ".pf";

// At least one character must come before the extension, so ".pf" alone does not count while
// "MP3.PF" does.
bool HasProfileExtension(std::string_view name) {
  return name.size() > kExtension.size() &&
         EqualsIgnoringCase(name.substr(name.size() - kExtension.size()), kExtension);
}

std::unique_ptr<FileProfile> Loaded(const std::string& path) {
  auto profile = std::make_unique<FileProfile>();
  if (!profile->Load(path)) return nullptr;
  return profile;
}

}  // namespace

std::vector<std::string> ProfileFilePaths(const std::filesystem::path& program_folder) {
  std::vector<std::string> paths;
  for (const std::filesystem::path& pattern :
       {program_folder / "profile" / "*.pf", program_folder / "profile" / "user" / "*.pf"}) {
    PackageFinder finder;
    bool more = finder.FindFile(pattern.string());
    while (more) {
      more = finder.FindNextFile();
      if (!finder.IsDirectory() && HasProfileExtension(finder.GetFileName())) paths.push_back(finder.GetFilePath());
    }
  }
  return paths;
}

std::unique_ptr<FileProfile> FindProfile(std::string_view name_or_path, const std::filesystem::path& program_folder) {
  const std::string wanted(TrimBlanks(name_or_path));
  if (wanted.empty()) return nullptr;
  std::error_code error;
  // A literal path wins only when it names an existing regular file; the error_code overload keeps
  // an unreadable path from throwing.
  if (HasProfileExtension(wanted) && std::filesystem::is_regular_file(wanted, error)) return Loaded(wanted);

  const std::vector<std::string> paths = ProfileFilePaths(program_folder);
  for (const std::string& path : paths) {
    const std::string file = std::filesystem::path(path).filename().string();
    // File names are compared first so that no profile has to be loaded: both "mp3" and "mp3.pf"
    // match profile/mp3.pf.
    if (EqualsIgnoringCase(file.substr(0, file.size() - kExtension.size()), wanted) ||
        EqualsIgnoringCase(file, wanted)) {
      if (auto profile = Loaded(path)) return profile;
    }
  }
  // A second pass is needed because a profile's name and display text are known only after loading
  // it, so this pass may load every file.
  for (const std::string& path : paths) {
    auto profile = Loaded(path);
    if (profile && (EqualsIgnoringCase(profile->GetName(), wanted) || EqualsIgnoringCase(DisplayText(*profile), wanted))) {
      return profile;
    }
  }
  return nullptr;
}

std::unique_ptr<FileProfile> FindProfileOrLastUsed(std::string_view name_or_path, const SettingsStore& store,
                                                   const std::filesystem::path& program_folder, std::string& wanted) {
  // `wanted` is filled before any lookup, so the caller can report it even when nullptr comes
  // back.
  wanted = name_or_path.empty() ? ReadTextSetting("last_profile_path", store) : std::string(name_or_path);
  if (auto profile = FindProfile(wanted, program_folder)) return profile;
  auto profile = std::make_unique<FileProfile>();
  if (!profile->Load(wanted)) return nullptr;
  return profile;
}

}  // namespace tonecast::config
