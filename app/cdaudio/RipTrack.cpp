/*
 * Copies the conversion values a rip row needs out of a selected profile: four whole numbers
 * parsed from named profile values, the codec and the lower-cased format cut to a fixed field, and
 * the profile's index.
 */
#include "app/cdaudio/RipTrack.h"

#include <algorithm>
#include <charconv>

#include "app/cdaudio/DiscInfo.h"
#include "app/config/Profile.h"

namespace tonecast::cdaudio {
namespace {

constexpr std::size_t kCodecFieldSize = 20;

int32_t IntegerValue(const config::Profile& profile, std::string_view name) {
  const std::string text = profile.GetValue(name);
  int32_t value = 0;
  // from_chars keeps 0 unless the text begins with a number in range: "44100" and "44100Hz" give
  // 44100, while "", " 44100" and "+5" give 0.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

RipProfileValues RipProfileValues::FromProfile(const config::Profile& profile, int profile_index) {
  RipProfileValues values;
  values.sample_rate = IntegerValue(profile, "ar");
  values.bit_rate = IntegerValue(profile, "ab");
  values.channels = IntegerValue(profile, "ac");
  values.volume_factor = IntegerValue(profile, "vol_factor");
  values.codec = CutToField(profile.GetValue("acodec"), kCodecFieldSize);
  std::string format = profile.GetFormat();
  // Only ASCII A to Z are lowered, and other bytes, UTF-8 ones included, stay as they are: "MP3"
  // becomes "mp3".
  std::transform(format.begin(), format.end(), format.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  values.format = CutToField(format, kCodecFieldSize);
  values.profile_index = profile_index;
  return values;
}

}  // namespace tonecast::cdaudio
