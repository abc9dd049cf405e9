#pragma once
// A profile read from a .pf file: a member of data.pkg or user.pkg (through the
// package path mapping), or a plain file on disk.
//
//   [Main]       Name, name_<code>, SName, Format, ExtName, IsSysProfile
//   [Parameter]  <option name> = <flags>, "<default>", "<value>"[, {presets}]
//
// The file is read once per Load/Reload into a snapshot; later changes to the file
// are seen after Reload. Values are read whatever their length.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/config/Profile.h"

namespace tonecast::config {

// A plain .pf file larger than this is not a profile.
inline constexpr std::size_t kMaxPlainProfileBytes = 4 * 1024 * 1024;

class FileProfile : public Profile {
 public:
  FileProfile() = default;

  // Stores the path; false (nothing parsed) when the file cannot be read or has
  // no display name.
  bool Load(std::string_view path);

  std::string GetName() const override;
  std::string GetShortName() const override;
  std::string GetFormat() const override;
  std::string GetExtName() const override;
  // A new FileProfile loaded from the same path; when that file can no longer be
  // read, a copy of this one, so that a caller never receives nothing.
  std::unique_ptr<Profile> Clone() const override;
  bool IsSysProfile() const override;
  std::string GetPath() const override { return path_; }
  bool Reload() override;

  // The records as the file gives them (the writer saves these).
  const std::vector<ProfileParameter>& Records() const { return records_; }
  // A [Main] key of the snapshot, empty when absent.
  std::string MainValue(std::string_view key) const;

 private:
  std::string Value(std::string_view section, std::string_view key) const;

  std::string path_;
  std::vector<std::string> lines_;  // the file's lines as last loaded
  std::vector<ProfileParameter> records_;
};

// The lines of a profile file: a package member or a plain file. Nothing when
// it cannot be read.
std::optional<std::vector<std::string>> ReadProfileLines(std::string_view path);

}  // namespace tonecast::config
