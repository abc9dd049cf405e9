#pragma once
// Writing profile files (Save, Save as, Rename). The keys are set by the INI
// writer (ini::SetKey) — an existing key line is replaced, a new one goes directly
// under its section header, so the keys of a new file stand in reverse order of
// writing — but the finished file is stored in one package update, so a failure
// part-way never leaves half a profile in user.pkg.
#include <string>
#include <string_view>

namespace tonecast::config {

class FileProfile;
class Profile;

// Main/Name = `display_name`, Main/SName, Main/Format, Main/ExtName of `source`,
// then one Parameter key per record of `source` with the current value taken
// from `edited` (trimmed). IsSysProfile is never written. False when the file
// cannot be written (or a text would break a line).
bool WriteProfileFile(std::string_view path, std::string_view display_name, const FileProfile& source,
                      const Profile& edited);

// Main/Name only (Rename).
bool WriteProfileName(std::string_view path, std::string_view display_name);

}  // namespace tonecast::config
