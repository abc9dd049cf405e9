/*
 * Saves profile edits by rewriting the whole profile text. The current lines are read, or an empty
 * list is used when there are none. Keys are set in memory, and the joined text is stored through
 * WriteMember in one call. If an edit step returns false, nothing is stored.
 */
#include "app/config/ProfileWriter.h"

#include "app/config/FileProfile.h"
#include "app/config/IniDocument.h"
#include "app/config/PackageArchive.h"
#include "app/config/PackagePath.h"
#include "app/config/ProfileParameters.h"

namespace tonecast::config {
namespace {

// A carriage return or line feed would split a key's value onto a stray line of its own, so such
// texts stop the save.
bool BreaksALine(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Applies the key writes to the file's current lines and stores the result.
template <typename Edit>
bool RewriteProfile(std::string_view path, Edit edit) {
  std::vector<std::string> lines = ReadProfileLines(path).value_or(std::vector<std::string>{});
  if (!edit(lines)) return false;
  return WriteMember(MapPath(path), ini::JoinLines(lines));
}

}  // namespace

bool WriteProfileFile(std::string_view path, std::string_view display_name, const FileProfile& source,
                      const Profile& edited) {
  // Main keys are set first and parameter keys after. Each value is checked before it is set, and
  // a rejected value leaves the stored file unchanged because the lines are written only when this
  // lambda returns true.
  return RewriteProfile(path, [&](std::vector<std::string>& lines) {
    const std::string keys[][2] = {{"Name", std::string(display_name)},
                                   {"SName", source.GetShortName()},
                                   {"Format", source.GetFormat()},
                                   {"ExtName", source.GetExtName()}};
    for (const auto& [key, value] : keys) {
      if (BreaksALine(value)) return false;
      ini::SetKey(lines, "Main", key, value);
    }
    for (const ProfileParameter& record : source.Records()) {
      // The current value comes from `edited`, while flags, default and presets come from the
      // source record.
      const std::string value = SavedParameterValue(record, edited.GetValue(record.name));
      if (BreaksALine(value)) return false;
      ini::SetKey(lines, "Parameter", record.name, value);
    }
    return true;
  });
}

bool WriteProfileName(std::string_view path, std::string_view display_name) {
  return RewriteProfile(path, [&](std::vector<std::string>& lines) {
    if (BreaksALine(display_name)) return false;
    ini::SetKey(lines, "Main", "Name", display_name);
    return true;
  });
}

}  // namespace tonecast::config
