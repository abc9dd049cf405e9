#pragma once
// The side bar's quick settings: sample rate, audio bit rate, channels and
// volume of the current profile, as slider positions and the texts written back.
// Pure mapping; the GUI owns the widgets.
#include <array>
#include <string>
#include <string_view>

namespace tonecast::config {

class Profile;

inline constexpr std::array<int, 4> kQuickSampleRates{22050, 32000, 44100, 48000};
inline constexpr std::array<int, 14> kQuickBitRates{32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
inline constexpr int kQuickVolumeSteps = 8;  // 25 % to 200 %

// Slider positions of profile values. "Auto" counts as 44100 Hz and 192 kbit/s;
// a value between the steps takes the nearest step.
int SampleRateSliderPosition(std::string_view value);
int BitRateSliderPosition(std::string_view value);
std::string SampleRateAtPosition(int position);  // "44100"
std::string BitRateAtPosition(int position);     // "192"

// 0 for "1 (Mono)", 1 for anything else that starts with 2 or is empty.
int ChannelChoice(std::string_view value);
std::string ChannelText(int choice);  // "1 (Mono)" or "2 (Stereo)"

// position = percent / 25 - 1, clamped to the eight steps; "100%" is position 3.
int VolumeSliderPosition(std::string_view value);
std::string VolumeTextAtPosition(int position);  // "100%"
// The percent in a `vol_factor` value ("150%" -> 150); 100 when unreadable.
int VolumePercent(std::string_view value);
// A job's volume (0-100) is half the percent.
int JobVolumeFromPercent(int percent);
// "%d%%" of twice a job's volume, rounded up to a multiple of 25.
std::string VolumeFactorFromJobVolume(int volume);

// A value that leaves the choice to the converter ("Auto", any case).
bool IsAutoValue(std::string_view value);

// "<label>: <value> Hz" / "<label>: <value> kb/s"; an "auto" value shows as
// `auto_text` (the language's word), without the unit.
std::string SampleRateCaption(std::string_view label, std::string_view value, std::string_view auto_text);
std::string BitRateCaption(std::string_view label, std::string_view value, std::string_view auto_text);

struct QuickSettings {
  std::string sample_rate;  // `ar`
  std::string bit_rate;     // `ab`
  std::string channels;     // `ac`
  std::string volume;       // `vol_factor`
  bool operator==(const QuickSettings&) const = default;
};

enum class QuickSetting { kSampleRate, kBitRate, kChannels, kVolume };

// The profile's `ar`, `ab`, `ac` and `vol_factor` values.
QuickSettings ReadQuickSettings(const Profile& profile);
// Writes one quick setting into a profile, leaving the other three as they are (an
// "Auto" sample rate survives a volume change). An empty value is written as
// "44100", "192", "2 (Stereo)" or "100%" respectively.
void WriteQuickSetting(Profile& profile, QuickSetting setting, std::string_view value);

}  // namespace tonecast::config
