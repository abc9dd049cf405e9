#pragma once
// Finding a profile by what a user types on the command line: a profile file's
// name without ".pf" ("mp3" is profile/mp3.pf; user profiles included), its
// display name or display text, case-insensitively, or a path to a .pf file.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/config/FileProfile.h"
#include "app/config/SettingsStore.h"

namespace tonecast::config {

// Nullptr when nothing matches or the match does not load. System profiles are
// tried before user profiles, file names before display names.
std::unique_ptr<FileProfile> FindProfile(std::string_view name_or_path, const std::filesystem::path& program_folder);

// The profile a command names, or the last one used in the desktop program when it
// names none ("last_profile_path", a resource path inside the packages). `wanted`
// receives what was looked for, for the message when nothing is found.
std::unique_ptr<FileProfile> FindProfileOrLastUsed(std::string_view name_or_path, const SettingsStore& store,
                                                   const std::filesystem::path& program_folder, std::string& wanted);

// The package-form paths of every .pf in the system and the user folder.
std::vector<std::string> ProfileFilePaths(const std::filesystem::path& program_folder);

}  // namespace tonecast::config
