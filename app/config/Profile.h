#pragma once
// A profile: a named set of converter parameters for one target format. The
// abstract base holds the live parameter list and what the argument builder last
// parsed from it; FileProfile reads it from a .pf file.
//
// A Profile is not shared between threads: every job holds its own Clone.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/config/ArgumentBuilder.h"

namespace tonecast::config {

struct ProfileParameter {
  std::string name;
  uint32_t flags = 0;  // only PARAMF_READONLY; the option's own flags come from the table
  std::string default_value;
  std::string value;
  std::vector<std::string> presets;

  bool operator==(const ProfileParameter&) const = default;
};

class Profile {
 public:
  Profile() = default;
  virtual ~Profile();

  virtual std::string GetName() const = 0;
  // The format in upper case unless a subclass knows better.
  virtual std::string GetShortName() const;
  virtual std::string GetFormat() const = 0;
  virtual std::string GetExtName() const = 0;
  virtual std::unique_ptr<Profile> Clone() const = 0;

  // Name lookups compare exactly (case-sensitive).
  bool HasParameter(std::string_view name) const;
  const ProfileParameter* FindParameter(std::string_view name) const;
  ProfileParameter* FindParameter(std::string_view name);
  std::string GetValue(std::string_view name) const;
  std::string GetDefault(std::string_view name) const;
  uint32_t GetParameterFlags(std::string_view name) const;
  uint32_t TestParameterFlag(std::string_view name, uint32_t mask) const;
  // False when the profile has no parameter of that name.
  bool SetValue(std::string_view name, std::string_view value);
  // Appends the presets to `list`; returns the list's new count.
  std::size_t GetPresets(std::string_view name, std::vector<std::string>& list) const;

  // The options the converter is started with (as an argument list, never through
  // text); refreshes the parsed values below.
  std::vector<PassedOption> BuildConverterOptions();
  // The text shown for those options (ArgumentTextOf); refreshes them too.
  std::string BuildArguments();
  // Each builds the options first.
  int64_t GetStartOffset();   // `ss` in microseconds
  int64_t GetDuration();      // `t` in microseconds, 0 for the whole input
  FrameSize GetFrameSize();   // `s`, 0x0 when not set
  // `outfilename` as of the last BuildArguments.
  const std::string& OutputFileNameTemplate() const { return parsed_.output_file_name; }

  virtual bool IsSysProfile() const { return false; }
  virtual std::string GetPath() const { return {}; }
  virtual bool Reload() { return false; }

  const std::vector<ProfileParameter>& Parameters() const { return parameters_; }

 protected:
  Profile(const Profile&) = default;
  Profile& operator=(const Profile&) = default;

  std::vector<ProfileParameter> parameters_;

 private:
  ParsedArguments parsed_;
};

// "NAME  (*.ext)", the text of a profile in the profile list.
std::string DisplayText(const Profile& profile);

// The formats whose profiles are listed (compared case-insensitively).
bool IsListedFormat(std::string_view format);
const std::vector<std::string_view>& ListedFormats();

}  // namespace tonecast::config
