#include "app/conversion/OutputNaming.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

#include "app/cdaudio/CueTrack.h"
#include "app/config/SettingsCatalogue.h"

namespace tonecast::conversion {
namespace {

// Linux refuses longer file names (NAME_MAX); the base is cut so that the name
// with its index and extension still fits.
constexpr std::size_t kMaxFileNameBytes = 255;
// Room kept for "-NNNNN" when cutting a base name.
constexpr std::size_t kIndexRoomBytes = 8;

bool IsIllegalCharacter(char character) {
  switch (character) {
    case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
      return true;
    default:
      return false;
  }
}

// Cuts text to at most `limit` bytes without splitting a UTF-8 sequence.
std::string CutUtf8(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// A sanitised tag value that can stand as a path part.
std::string SafePathPart(std::string_view text, const NamingSettings& settings) {
  std::string part = SanitizeFileName(text, settings);
  if (part.empty() || part == "." || part == "..") return std::string(kPathPartPlaceholder);
  return part;
}

bool EqualsIgnoringAsciiCase(std::string_view left, std::string_view right) {
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  });
}

bool IsReserved(const std::set<std::string>& reserved, std::string_view path) {
  return std::any_of(reserved.begin(), reserved.end(),
                     [&](const std::string& taken) { return EqualsIgnoringAsciiCase(taken, path); });
}

// The part of a name between its last "/" and its last "." (to the end without a
// "." after the last "/").
std::string BaseOf(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  if (dot != std::string_view::npos) file = file.substr(0, dot);
  return std::string(file);
}

bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

}  // namespace

NamingSettings ReadNamingSettings(const config::SettingsStore& store) {
  NamingSettings settings;
  settings.overwrite = config::ReadIntSetting("output_file_overwrite", store) == 1;
  settings.also_converter = config::ReadIntSetting("alsoconverter", store) == 1;
  settings.all_schemes = config::ReadTextSetting("allscheme", store);
  settings.scheme = config::ReadIntSetting("scheme", store);
  settings.replace_illegal = config::ReadIntSetting("illegal", store) == 1;
  settings.illegal_replacement = config::ReadTextSetting("illegalreplace", store);
  settings.replace_spaces = config::ReadIntSetting("spacereplace", store) == 1;
  settings.space_replacement = config::ReadTextSetting("replace", store);
  return settings;
}

std::string SanitizeFileName(std::string_view name, const NamingSettings& settings) {
  // A replacement that is itself illegal would bring back what is being removed.
  const auto usable = [](const std::string& text) {
    return !text.empty() && !IsIllegalCharacter(text[0]) && text[0] != '\0';
  };
  const bool replace_illegal = settings.replace_illegal && usable(settings.illegal_replacement);
  const bool replace_spaces = settings.replace_spaces && usable(settings.space_replacement);
  std::string result;
  result.reserve(name.size());
  for (const char character : name) {
    if (character == ' ') {
      result += replace_spaces ? settings.space_replacement[0] : ' ';
    } else if (IsIllegalCharacter(character)) {
      if (replace_illegal) result += settings.illegal_replacement[0];
    } else if (character != '\0') {
      result += character;
    }
  }
  return CutUtf8(std::move(result), kMaxSanitizedNameBytes);
}

CreateDirectoryResult CreateDirectoryPath(const std::filesystem::path& folder) {
  const std::string text = TrimFolderText(folder.string());
  if (text.empty()) return CreateDirectoryResult::kFailed;
  std::error_code error;
  if (std::filesystem::is_directory(text, error)) return CreateDirectoryResult::kAlreadyThere;
  std::filesystem::create_directories(text, error);
  if (!error && std::filesystem::is_directory(text, error)) return CreateDirectoryResult::kCreated;
  return CreateDirectoryResult::kFailed;
}

bool DirectoryExists(const std::filesystem::path& folder) {
  std::error_code error;
  return !folder.empty() && std::filesystem::is_directory(folder, error);
}

std::string TrimFolderText(std::string_view folder) {
  std::string text(folder);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string SelectedPattern(std::string_view all_schemes, int scheme) {
  std::string_view rest = all_schemes;
  for (int i = 0; i < scheme; ++i) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return std::string(rest.substr(0, rest.find(',')));
}

std::string PatternBaseName(std::string_view pattern, int row, std::string_view base_name,
                            const config::Profile& profile, const NamingSettings& settings) {
  const auto tag = [&](const char* name, const char* filler) {
    const std::string value = profile.GetValue(name);
    return value.empty() ? std::string(filler) : SafePathPart(value, settings);
  };
  std::string joined;
  bool first = true;
  for (const char letter : pattern) {
    std::string component;
    switch (letter) {
      case 'A': {
        char index[16];
        std::snprintf(index, sizeof index, "%02d", row + 1);
        component = index;
        break;
      }
      case 'B': component = tag("author", "unknownauthor"); break;
      case 'C': component = tag("year", "unknownyear"); break;
      case 'D': component = tag("composer", "unknowncomposer"); break;
      case 'E':
      case 'F': component = std::string(base_name); break;
      case 'G': component = tag("genre", "unknowngenre"); break;
      case 'H': component = tag("album", "unknownalbum"); break;
      default: break;
    }
    if (!first) joined += '-';
    joined += component;
    first = false;
  }
  return joined;
}

namespace {

struct FileIdentity {
  dev_t device;
  ino_t inode;
};

// The files a job reads (its source; for a cue track also the sheet and the audio
// file it names), looked up once: the sheet is parsed here, not once per name tried.
std::vector<FileIdentity> SourceIdentities(const Job& job) {
  std::vector<std::filesystem::path> paths{job.source_path};
  if (const auto cue = cdaudio::SplitCueTrackSource(job.source_path)) {
    paths.push_back(cue->sheet_path);
    cdaudio::CueTrackInfo info;
    cdaudio::ResolveCueTrack(job.source_path, info);
    if (!info.audio_file.empty()) paths.push_back(info.audio_file);
  }
  std::vector<FileIdentity> identities;
  for (const auto& path : paths) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) identities.push_back({status.st_dev, status.st_ino});
  }
  return identities;
}

}  // namespace

std::string MakeOutputPath(Job& job, int row, const std::set<std::string>& reserved,
                           std::string_view output_folder, Uniquify uniquify, const NamingSettings& settings,
                           int max_index) {
  std::string name;
  std::string extension;
  if (job.profile != nullptr) {
    job.profile->BuildConverterOptions();  // makes the output file name current
    name = job.profile->OutputFileNameTemplate();
    extension = job.profile->GetExtName();
  }
  if (name.empty()) name = job.target_file_name;
  name = SanitizeFileName(name, settings);

  std::string base = name.empty() ? BaseOf(job.source_path) : BaseOf(name);
  if (settings.also_converter && job.profile != nullptr) {
    base = PatternBaseName(SelectedPattern(settings.all_schemes, settings.scheme), row, base, *job.profile,
                           settings);
  }
  // The source's own name may hold what a file name cannot keep here.
  base = SafePathPart(base, settings);
  // A profile's extension is cut too: a name longer than the file system takes
  // would fail only when the converter writes it.
  const std::string suffix = CutUtf8(
      extension.empty() ? std::string(".") : "." + SanitizeFileName(extension, settings),
      kMaxFileNameBytes - kIndexRoomBytes - 1);
  const std::size_t room = kMaxFileNameBytes - std::min(kMaxFileNameBytes - 1, suffix.size() + kIndexRoomBytes);
  base = CutUtf8(std::move(base), room);

  const std::string folder = TrimFolderText(output_folder);
  const std::string prefix = folder == "/" ? folder : folder + "/";
  const bool check_existing = !settings.overwrite && uniquify == Uniquify::kYes;
  const std::vector<FileIdentity> sources = SourceIdentities(job);
  // One look at the disk per name tried.
  const auto taken = [&](const std::string& candidate) {
    if (IsReserved(reserved, candidate)) return true;
    struct stat status {};
    if (stat(candidate.c_str(), &status) == 0) {
      const bool is_source = std::any_of(sources.begin(), sources.end(), [&](const FileIdentity& source) {
        return source.device == status.st_dev && source.inode == status.st_ino;
      });
      return is_source || check_existing;
    }
    return check_existing && Exists(candidate);  // a dangling link is a name in use too
  };
  std::string path = prefix + base + suffix;
  for (int index = 1; taken(path); ++index) {
    if (index > max_index) return {};
    path = prefix + base + "-" + std::to_string(index) + suffix;
  }
  return path;
}

}  // namespace tonecast::conversion
