#include "app/platform/ProgramPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace tonecast::platform {
namespace {

std::filesystem::path FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return {};
  std::filesystem::path path(value);
  // XDG says relative values are invalid and must be ignored.
  return path.is_absolute() ? path : std::filesystem::path{};
}

std::filesystem::path StripTrailingSeparators(std::filesystem::path path) {
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::filesystem::path ExecutableFolder() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::filesystem::current_path(error);
  return self.parent_path();
}

// Reads one entry of $XDG_CONFIG_HOME/user-dirs.dirs, e.g. XDG_MUSIC_DIR="$HOME/Music".
std::filesystem::path UserDirsEntry(const std::string& key) {
  std::ifstream file(ConfigHome() / "user-dirs.dirs");
  std::string line;
  const std::string prefix = key + "=\"";
  while (std::getline(file, line)) {
    if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (value.rfind("$HOME", 0) == 0) {
      value = HomeFolder().string() + value.substr(5);
    }
    if (!value.empty() && value.front() == '/') return StripTrailingSeparators(value);
  }
  return {};
}

}  // namespace

std::filesystem::path HomeFolder() {
  if (auto home = FromEnvironment("HOME"); !home.empty()) return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return "/";
}

const std::filesystem::path& ProgramFolder() {
  static const std::filesystem::path folder = [] {
    if (auto overridden = FromEnvironment("TONECAST_PROGRAM_DIR"); !overridden.empty()) {
      return StripTrailingSeparators(overridden);
    }
    return StripTrailingSeparators(ExecutableFolder());
  }();
  return folder;
}

std::filesystem::path ConfigHome() {
  if (auto path = FromEnvironment("XDG_CONFIG_HOME"); !path.empty()) return path;
  return HomeFolder() / ".config";
}

std::filesystem::path UserDataFolder() {
  if (auto path = FromEnvironment("XDG_DATA_HOME"); !path.empty()) return path / "Tonecast";
  return HomeFolder() / ".local" / "share" / "Tonecast";
}

std::filesystem::path UserCacheFolder() {
  if (auto path = FromEnvironment("XDG_CACHE_HOME"); !path.empty()) return path / "Tonecast";
  return HomeFolder() / ".cache" / "Tonecast";
}

std::filesystem::path TempFolder() {
  if (auto path = FromEnvironment("TMPDIR"); !path.empty()) return StripTrailingSeparators(path);
  return "/tmp";
}

std::filesystem::path MusicFolder() {
  if (auto path = UserDirsEntry("XDG_MUSIC_DIR"); !path.empty()) return path;
  return HomeFolder() / "Music";
}

std::filesystem::path DocumentsFolder() {
  if (auto path = UserDirsEntry("XDG_DOCUMENTS_DIR"); !path.empty()) return path;
  return HomeFolder() / "Documents";
}

}  // namespace tonecast::platform
