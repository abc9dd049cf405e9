/*
 * Base-class behaviour of every profile: parameter lookup by exact name over parameters_, and the
 * argument-building path. BuildConverterOptions hands parameters_ to BuildArgumentsFrom and keeps
 * what it parsed. The start offset, duration and frame size getters rebuild first, so each one
 * reflects every SetValue made before it.
 */
#include "app/config/Profile.h"

#include <algorithm>
#include <utility>

#include "app/config/ProfileValue.h"

namespace tonecast::config {

Profile::~Profile() = default;

std::string Profile::GetShortName() const {
  std::string format = GetFormat();
  // ASCII only: "mp3" gives "MP3".
  for (char& c : format) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return format;
}

const ProfileParameter* Profile::FindParameter(std::string_view name) const {
  for (const ProfileParameter& parameter : parameters_) {
    // The list ends at the first parameter with an empty name; parameters after it are never
    // found.
    if (parameter.name.empty()) break;
    if (parameter.name == name) return &parameter;
  }
  return nullptr;
}

ProfileParameter* Profile::FindParameter(std::string_view name) {
  // The object is non-const here, so removing the const that as_const added is well defined.
  return const_cast<ProfileParameter*>(std::as_const(*this).FindParameter(name));
}

bool Profile::HasParameter(std::string_view name) const { return FindParameter(name) != nullptr; }

std::string Profile::GetValue(std::string_view name) const {
  const ProfileParameter* parameter = FindParameter(name);
  return parameter != nullptr ? parameter->value : std::string{};
}

std::string Profile::GetDefault(std::string_view name) const {
  const ProfileParameter* parameter = FindParameter(name);
  return parameter != nullptr ? parameter->default_value : std::string{};
}

uint32_t Profile::GetParameterFlags(std::string_view name) const {
  const ProfileParameter* parameter = FindParameter(name);
  return parameter != nullptr ? parameter->flags : 0;
}

uint32_t Profile::TestParameterFlag(std::string_view name, uint32_t mask) const {
  return GetParameterFlags(name) & mask;
}

bool Profile::SetValue(std::string_view name, std::string_view value) {
  ProfileParameter* parameter = FindParameter(name);
  if (parameter == nullptr) return false;
  parameter->value = std::string(value);
  return true;
}

std::size_t Profile::GetPresets(std::string_view name, std::vector<std::string>& list) const {
  if (const ProfileParameter* parameter = FindParameter(name); parameter != nullptr) {
    list.insert(list.end(), parameter->presets.begin(), parameter->presets.end());
  }
  // The count includes whatever the list held before. An unknown name appends nothing but still
  // returns that count.
  return list.size();
}

std::vector<PassedOption> Profile::BuildConverterOptions() {
  BuiltArguments built = BuildArgumentsFrom(parameters_);
  parsed_ = std::move(built.parsed);
  return std::move(built.options);
}

std::string Profile::BuildArguments() { return ArgumentTextOf(BuildConverterOptions()); }

int64_t Profile::GetStartOffset() {
  // Only the parsed values are wanted; the argument text is dropped.
  BuildArguments();
  return parsed_.start_offset_us;
}

int64_t Profile::GetDuration() {
  BuildArguments();
  return parsed_.duration_us;
}

FrameSize Profile::GetFrameSize() {
  BuildArguments();
  return parsed_.frame_size;
}

std::string DisplayText(const Profile& profile) {
  // Two spaces come before the pattern: a profile named "MP3" with extension "mp3" shows as "MP3
  // (*.mp3)".
  return profile.GetName() + "  (*." + profile.GetExtName() + ")";
}

const std::vector<std::string_view>& ListedFormats() {
  // Built on the first call only. The language guarantees that this initialization runs once, even
  // when loader threads call in at the same time.
  static const std::vector<std::string_view> formats = {
      "aac", "ape", "flac", "ac3", "au", "m4a", "mp2", "mp3", "ogg", "wav", "asf", "xwmv"};
  return formats;
}

bool IsListedFormat(std::string_view format) {
  const auto& formats = ListedFormats();
  return std::any_of(formats.begin(), formats.end(),
                     [&](std::string_view listed) { return EqualsIgnoringCase(listed, format); });
}

}  // namespace tonecast::config
