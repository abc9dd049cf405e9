/*
 * Maps four profile values to the side bar's slider and choice positions and back. The readers
 * parse a leading number, use a fixed fallback for "Auto" or unreadable text, and snap the result
 * to the nearest step. The writers turn a position back into text and clamp positions that are out
 * of range. ReadQuickSettings and WriteQuickSetting move the raw texts between a profile and the
 * GUI.
 */
#include "app/config/QuickSettings.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "app/config/Profile.h"
#include "app/config/ProfileValue.h"

namespace tonecast::config {
namespace {

// The leading decimal number of a text ("2 (Stereo)" -> 2), or `fallback`.
int LeadingNumber(std::string_view text, int fallback) {
  // Blanks are trimmed first because from_chars accepts neither leading blanks nor a plus sign.
  text = TrimBlanks(text);
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc{} && end != text.data() ? number : fallback;
}

template <std::size_t N>
int NearestPosition(const std::array<int, N>& steps, int wanted) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(N); ++i) {
    if (std::abs(static_cast<long>(steps[i]) - wanted) < std::abs(static_cast<long>(steps[best]) - wanted)) best = i;
  }
  return best;
}

template <std::size_t N>
int ClampPosition(int position) {
  return std::clamp(position, 0, static_cast<int>(N) - 1);
}

std::string ValueOrDefault(std::string_view value, std::string_view fallback) {
  return std::string(value.empty() ? fallback : value);
}

}  // namespace

int SampleRateSliderPosition(std::string_view value) {
  // Auto, or a text without a number, counts as 44100, which is position 2.
  const int rate = IsAutoValue(value) ? 44100 : LeadingNumber(value, 44100);
  return NearestPosition(kQuickSampleRates, rate);
}

int BitRateSliderPosition(std::string_view value) {
  // For example, "Auto" and "abc" both count as 192, which is position 10.
  const int rate = IsAutoValue(value) ? 192 : LeadingNumber(value, 192);
  return NearestPosition(kQuickBitRates, rate);
}

std::string SampleRateAtPosition(int position) {
  return std::to_string(kQuickSampleRates[ClampPosition<kQuickSampleRates.size()>(position)]);
}

std::string BitRateAtPosition(int position) {
  return std::to_string(kQuickBitRates[ClampPosition<kQuickBitRates.size()>(position)]);
}

// Only a leading 1 means mono, so "", "2 (Stereo)" and "6" all give choice 1.
int ChannelChoice(std::string_view value) { return LeadingNumber(value, 2) == 1 ? 0 : 1; }

std::string ChannelText(int choice) { return choice == 0 ? "1 (Mono)" : "2 (Stereo)"; }

int VolumePercent(std::string_view value) { return LeadingNumber(value, 100); }

int VolumeSliderPosition(std::string_view value) {
  // Integer division: "100%" gives 100/25-1 = 3, "60%" gives 2-1 = 1, and "10%" gives -1, which is
  // clamped to 0.
  return std::clamp(VolumePercent(value) / 25 - 1, 0, kQuickVolumeSteps - 1);
}

std::string VolumeTextAtPosition(int position) {
  // Position 3 gives (3+1)*25 = "100%"; positions past either end are clamped first.
  return std::to_string((std::clamp(position, 0, kQuickVolumeSteps - 1) + 1) * 25) + "%";
}

// Halving truncates, so 125 percent becomes job volume 62.
int JobVolumeFromPercent(int percent) { return percent / 2; }

std::string VolumeFactorFromJobVolume(int volume) {
  const int doubled = std::max(volume, 0) * 2;
  // The result is rounded up to a multiple of 25: job volume 62 doubles to 124 and becomes "125%",
  // while 50 gives exactly "100%". A negative volume counts as 0.
  return std::to_string((doubled + 24) / 25 * 25) + "%";
}

bool IsAutoValue(std::string_view value) { return EqualsIgnoringCase(TrimBlanks(value), "auto"); }

std::string SampleRateCaption(std::string_view label, std::string_view value, std::string_view auto_text) {
  if (IsAutoValue(value)) return std::string(label) + ": " + std::string(auto_text);
  return std::string(label) + ": " + std::string(value) + " Hz";
}

std::string BitRateCaption(std::string_view label, std::string_view value, std::string_view auto_text) {
  if (IsAutoValue(value)) return std::string(label) + ": " + std::string(auto_text);
  return std::string(label) + ": " + std::string(value) + " kb/s";
}

QuickSettings ReadQuickSettings(const Profile& profile) {
  return QuickSettings{profile.GetValue("ar"), profile.GetValue("ab"), profile.GetValue("ac"),
                       profile.GetValue("vol_factor")};
}

void WriteQuickSetting(Profile& profile, QuickSetting setting, std::string_view value) {
  switch (setting) {
    // Each empty value is replaced by its quick default, so a cleared control never writes an
    // empty key.
    case QuickSetting::kSampleRate: profile.SetValue("ar", ValueOrDefault(value, "44100")); break;
    case QuickSetting::kBitRate: profile.SetValue("ab", ValueOrDefault(value, "192")); break;
    case QuickSetting::kChannels: profile.SetValue("ac", ValueOrDefault(value, "2 (Stereo)")); break;
    case QuickSetting::kVolume: profile.SetValue("vol_factor", ValueOrDefault(value, "100%")); break;
  }
}

}  // namespace tonecast::config
