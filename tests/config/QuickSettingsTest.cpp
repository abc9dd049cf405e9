/*
 * Tests the helpers behind the quick setting sliders and captions. They convert between profile
 * texts and slider positions for sample rate, bit rate, channels and volume. Job volume is half
 * the percent. ReadQuickSettings and WriteQuickSetting move one setting at a time between the
 * sliders and a profile, and empty text falls back to a default.
 */
#include "app/config/QuickSettings.h"

#include <gtest/gtest.h>

#include "tests/config/MemoryProfile.h"

namespace tonecast::config {
namespace {

// "Auto" matches in any case. An unlisted bit rate snaps to the nearest step, e.g. 100 gives 96 at
// position 6, and a position past the end gives the top rate, 320.
TEST(QuickSettings, SliderPositions) {
  EXPECT_EQ(SampleRateSliderPosition("Auto"), 2);
  EXPECT_EQ(SampleRateSliderPosition("22050"), 0);
  EXPECT_EQ(SampleRateSliderPosition("48000"), 3);
  EXPECT_EQ(SampleRateAtPosition(1), "32000");
  EXPECT_EQ(BitRateSliderPosition("auto"), 10);
  EXPECT_EQ(BitRateSliderPosition("320"), 13);
  EXPECT_EQ(BitRateSliderPosition("100"), 6);  // nearest step: 96
  EXPECT_EQ(BitRateAtPosition(99), "320");
  EXPECT_EQ(ChannelChoice("1 (Mono)"), 0);
  EXPECT_EQ(ChannelChoice("2 (stereo)"), 1);
  EXPECT_EQ(ChannelText(0), "1 (Mono)");
}

// Volume runs in 25% steps from 25% at position 0 to 200% at 7. Larger values clamp to 7, and
// empty means 100%. Job volume 37 doubles to 74 and shows as the nearest step, 75%. A value
// reading "auto" after trimming uses the caller's word for auto.
TEST(QuickSettings, VolumeSteps) {
  EXPECT_EQ(VolumeSliderPosition("25%"), 0);
  EXPECT_EQ(VolumeSliderPosition("100%"), 3);
  EXPECT_EQ(VolumeSliderPosition("200%"), 7);
  EXPECT_EQ(VolumeSliderPosition("900%"), 7);
  EXPECT_EQ(VolumeSliderPosition(""), 3);
  EXPECT_EQ(VolumeTextAtPosition(5), "150%");
  EXPECT_EQ(JobVolumeFromPercent(150), 75);
  EXPECT_EQ(VolumeFactorFromJobVolume(50), "100%");
  EXPECT_EQ(VolumeFactorFromJobVolume(37), "75%");
  EXPECT_EQ(SampleRateCaption("Sample Rate", "44100", "auto"), "Sample Rate: 44100 Hz");
  EXPECT_EQ(SampleRateCaption("Abtastrate", " Auto", "automatisch"), "Abtastrate: automatisch");
  EXPECT_EQ(BitRateCaption("Bit Rate", "192", "auto"), "Bit Rate: 192 kb/s");
  EXPECT_EQ(BitRateCaption("Bit Rate", "AUTO", "auto"), "Bit Rate: auto");
}

// Writing one setting leaves the others untouched. An empty value writes the fallback: 44100, 192,
// "2 (Stereo)" or 100%.
TEST(QuickSettings, OneSettingIsWrittenAndEmptyTakesItsFallback) {
  testing::MemoryProfile profile({testing::Param("ab", "Auto", "128"), testing::Param("ar", "Auto", "Auto"),
                                  testing::Param("ac", "", ""), testing::Param("vol_factor", "", "50%")});
  EXPECT_EQ(ReadQuickSettings(profile), (QuickSettings{"Auto", "128", "", "50%"}));
  // A volume edit leaves the "Auto" sample rate and the empty channels alone.
  WriteQuickSetting(profile, QuickSetting::kVolume, "150%");
  EXPECT_EQ(ReadQuickSettings(profile), (QuickSettings{"Auto", "128", "", "150%"}));
  WriteQuickSetting(profile, QuickSetting::kSampleRate, "");
  WriteQuickSetting(profile, QuickSetting::kBitRate, "");
  WriteQuickSetting(profile, QuickSetting::kChannels, "");
  WriteQuickSetting(profile, QuickSetting::kVolume, "");
  EXPECT_EQ(ReadQuickSettings(profile), (QuickSettings{"44100", "192", "2 (Stereo)", "100%"}));
}

}  // namespace
}  // namespace tonecast::config
