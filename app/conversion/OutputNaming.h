#pragma once
// Output naming of conversion: the file a converter writes, made of the output
// folder, a base name (the profile's output file name or the source's name, or a
// naming pattern of tag values) and the profile's extension, with an index added
// when the name is taken. CD ripping names its files by rules of its own; this is
// not the place for them.
//
// Tag values never steer an output out of its folder: every part that comes from a
// tag goes through SanitizeFileName, "", "." and ".." become a placeholder, and the
// finished path is checked to lie directly in the folder.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "app/config/SettingsStore.h"
#include "app/conversion/Job.h"

namespace tonecast::conversion {

// A file name is cut to this many characters (bytes) by SanitizeFileName.
inline constexpr std::size_t kMaxSanitizedNameBytes = 260;
// Stands for a path part that would otherwise be empty, "." or "..".
inline constexpr std::string_view kPathPartPlaceholder = "_";

struct NamingSettings {
  bool overwrite = false;          // "output_file_overwrite": 1 overwrites, 0 adds an index
  bool also_converter = false;     // "alsoconverter": conversion names follow the pattern
  std::string all_schemes = "E,AE,AEB,ABE,AHE,AEH";  // "allscheme"
  int scheme = 1;                  // "scheme": index into all_schemes
  bool replace_illegal = false;    // "illegal"
  std::string illegal_replacement; // "illegalreplace": its first character is used
  bool replace_spaces = false;     // "spacereplace"
  std::string space_replacement;   // "replace": its first character is used
};

NamingSettings ReadNamingSettings(const config::SettingsStore& store = config::SettingsStore::Default());

// Blanks become the first character of the blank replacement when asked for; the
// characters * / : < > ? \ | become the first character of the illegal replacement
// when asked for, and are dropped otherwise (also when that replacement is empty or
// itself one of them). The result is cut to kMaxSanitizedNameBytes without
// splitting a UTF-8 sequence.
std::string SanitizeFileName(std::string_view name, const NamingSettings& settings);

enum class CreateDirectoryResult : int { kFailed = 0, kCreated = 1, kAlreadyThere = -1 };

// Creates the folder and every missing folder above it.
CreateDirectoryResult CreateDirectoryPath(const std::filesystem::path& folder);

// True when the path names an existing folder.
bool DirectoryExists(const std::filesystem::path& folder);

// The folder text without trailing "/" (a lone "/" stays).
std::string TrimFolderText(std::string_view folder);

// The pattern in use: the entry `scheme` of the comma-separated list (an index
// beyond the list gives the last entry).
std::string SelectedPattern(std::string_view all_schemes, int scheme);

// The base name a pattern builds for a job in the given row: one component per
// letter (A row number, B author, C year, D composer, E/F base name, G genre,
// H album; empty tags give "unknown..." fillers), joined by "-". Tag components are
// sanitised and made safe as path parts.
std::string PatternBaseName(std::string_view pattern, int row, std::string_view base_name,
                            const config::Profile& profile, const NamingSettings& settings);

enum class Uniquify { kYes, kNo };

// Names the output of `job` in `output_folder`. `reserved` holds the outputs of the
// run's live jobs (and those started earlier in the same pass): a name in it, or
// one that names the job's source file (compared by device and inode), is never
// handed out, with or without overwriting. Unless overwriting or told not to
// uniquify, an existing file also makes the name take an index ("base-1.ext", ...).
// Empty when every index up to `max_index` is taken. Looks at the disk: call it
// without holding a lock that others wait for.
inline constexpr int kMaxOutputIndex = 999'999;
std::string MakeOutputPath(Job& job, int row, const std::set<std::string>& reserved,
                           std::string_view output_folder, Uniquify uniquify, const NamingSettings& settings,
                           int max_index = kMaxOutputIndex);

}  // namespace tonecast::conversion
