/*
 * Resolves the program folder and the per-user XDG folders from environment variables, with
 * home-relative fallbacks, and looks up named folders in user-dirs.dirs. FromEnvironment treats
 * unset, empty or relative values as absent, so each folder function falls through to its default.
 * UserDirsEntry reads at most 64 KiB under ConfigHome and hands the text to UserDirsValue, which
 * scans KEY="VALUE" lines.
 */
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
  // A lone "/" is kept, while "/tmp//" becomes "/tmp".
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::filesystem::path ExecutableFolder() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // When the link cannot be read, the current directory is used; if that fails too, the result is
  // an empty path.
  if (error) return std::filesystem::current_path(error);
  return self.parent_path();
}

// A real user-dirs file is a few hundred bytes; more is not read.
constexpr std::size_t kMaxUserDirsBytes = 64 * 1024;

// Reads one entry of $XDG_CONFIG_HOME/user-dirs.dirs, e.g. XDG_MUSIC_DIR="$HOME/Music".
std::filesystem::path UserDirsEntry(const std::string& key) {
  std::ifstream file(ConfigHome() / "user-dirs.dirs", std::ios::binary);
  std::string text(kMaxUserDirsBytes, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A missing file reads zero bytes, so the text is empty and the caller falls back to its
  // default; longer files are cut at 64 KiB.
  text.resize(static_cast<std::size_t>(file.gcount()));
  return UserDirsValue(text, key, HomeFolder());
}

}  // namespace

std::filesystem::path UserDirsValue(std::string_view text, std::string_view key, const std::filesystem::path& home) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is consumed whole.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The size check leaves room for `="` and the closing quote: XDG_MUSIC_DIR (13 characters)
    // needs at least 16, and `XDG_MUSIC_DIR=""` yields an empty value.
    if (line.size() < key.size() + 3 || line.substr(0, key.size()) != key || line.substr(key.size(), 2) != "=\"" ||
        line.back() != '"') {
      continue;
    }
    const std::string_view quoted = line.substr(key.size() + 2, line.size() - key.size() - 3);
    // The file's shell quoting: a backslash keeps the next character as it is.
    std::string value;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
      // A trailing lone backslash has nothing to escape and is kept as it is.
      if (quoted[i] == '\\' && i + 1 < quoted.size()) ++i;
      value.push_back(quoted[i]);
    }
    // "$HOME/Music" with home /home/u becomes "/home/u/Music"; the check looks at the raw quoted
    // text.
    if (quoted.substr(0, 5) == "$HOME") value = home.string() + value.substr(5);
    // Values holding a NUL byte are passed over, and later lines are still scanned.
    if (value.find('\0') != std::string::npos) continue;
    // Relative results are skipped, so the first absolute match among repeated keys wins.
    if (!value.empty() && value.front() == '/') return StripTrailingSeparators(value);
  }
  return {};
}

std::filesystem::path HomeFolder() {
  if (auto home = FromEnvironment("HOME"); !home.empty()) return home;
  // Used only when HOME is unset, empty or relative.
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return "/";
}

const std::filesystem::path& ProgramFolder() {
  // Runs once, under the language's thread-safe static initialisation, so later changes to the
  // environment are not seen.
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
  // XDG_DATA_HOME is used as given, without stripping trailing separators, unlike TMPDIR.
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
