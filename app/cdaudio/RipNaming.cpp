/*
 * Builds the folder and file paths of ripped tracks from the disc's names and a naming scheme.
 * Each name part goes through SanitizeFileName and is cut at a whole UTF-8 character within a file
 * name's byte limit. A part that comes out "", "." or ".." is replaced. RipFolder and RipBaseName
 * give the folder and base name that RipOutputPath joins with the extension, counting up a suffix
 * while the name is taken.
 */
#include "app/cdaudio/RipNaming.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

namespace tonecast::cdaudio {
namespace {

// NAME_MAX, less room for "-NNNNNNN" and the extension's dot.
constexpr std::size_t kMaxFileNameBytes = 255;
// A scheme's base name keeps at most 255 - 9 = 246 bytes.
constexpr std::size_t kIndexRoomBytes = 9;

// Backs the cut off any continuation byte (10xxxxxx) at the limit so no character is split: with
// limit 3, "abé" (a, b, C3, A9) finds A9 at index 3, moves to index 2 and keeps "ab".
std::string CutUtf8(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

std::string SafePart(std::string part) {
  // An empty, "." or ".." part would name the folder itself or its parent, so it becomes the
  // placeholder.
  if (part.empty() || part == "." || part == "..") return std::string(conversion::kPathPartPlaceholder);
  return part;
}

// A folder from a disc name: cleaned, the filler when nothing is left to name.
std::string FolderPart(std::string_view name, std::string_view filler, const conversion::NamingSettings& settings) {
  std::string part = conversion::SanitizeFileName(name, settings);
  // A name that cleans to nothing takes the filler, such as "unknown album", rather than the
  // placeholder.
  if (part.empty()) return std::string(filler);
  return SafePart(CutUtf8(std::move(part), kMaxFileNameBytes));
}

bool Exists(const std::string& path) {
  struct stat status {};
  // lstat looks at a symbolic link itself, so a link that points nowhere still makes its name
  // taken.
  return lstat(path.c_str(), &status) == 0;
}

}  // namespace

std::string RipBaseName(std::string_view scheme, int row, std::string_view title, const RipDiscNames& names,
                        const conversion::NamingSettings& settings) {
  std::vector<std::string> parts;
  for (const char letter : scheme) {
    switch (letter) {
      case 'A': {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", row + 1);
        parts.emplace_back(number);
        break;
      }
      case 'B': parts.push_back(conversion::SanitizeFileName(names.artist, settings)); break;
      case 'C': parts.push_back(conversion::SanitizeFileName(names.year, settings)); break;
      case 'E':
      case 'F': parts.push_back(conversion::SanitizeFileName(title, settings)); break;
      case 'G': parts.push_back(conversion::SanitizeFileName(names.genre, settings)); break;
      case 'H': parts.push_back(conversion::SanitizeFileName(names.album, settings)); break;
      default: parts.emplace_back(); break;
    }
  }
  std::string base;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    base += parts[i];
    // A dash follows each non-empty part that is not last: scheme "AXF" for row 2 and title "Song"
    // gives parts "03", "" and "Song", and so "03-Song".
    if (!parts[i].empty() && i + 1 < parts.size()) base += '-';
  }
  return SafePart(CutUtf8(std::move(base), kMaxFileNameBytes - kIndexRoomBytes));
}

std::filesystem::path RipFolder(std::string_view output_root, const RipDiscNames& names,
                                const conversion::NamingSettings& settings) {
  return std::filesystem::path(conversion::TrimFolderText(output_root)) /
         FolderPart(names.artist, "unknown artist", settings) / FolderPart(names.album, "unknown album", settings);
}

std::string RipOutputPath(const std::filesystem::path& folder, std::string_view base, std::string_view extension,
                          const conversion::NamingSettings& settings) {
  // An extension is no place for a path either.
  std::string clean_extension = conversion::SanitizeFileName(extension, settings);
  const std::string suffix = clean_extension.empty() ? std::string() : "." + clean_extension;
  std::string path = (folder / (std::string(base) + suffix)).string();
  if (settings.overwrite) return path;
  // Tries "-0", "-1", ... in turn; after a million tries the last name tried is returned as it is.
  for (int index = 0; Exists(path) && index < 1'000'000; ++index) {
    char counted[32];
    std::snprintf(counted, sizeof counted, "-%d", index);
    path = (folder / (std::string(base) + counted + suffix)).string();
  }
  return path;
}

}  // namespace tonecast::cdaudio
