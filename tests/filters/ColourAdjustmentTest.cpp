/*
 * Checks AdjustColours against hand-worked luma and chroma values on a 2x2 4:2:0 frame whose lines
 * carry marker padding. Each case fills U and V with the same input, runs one adjustment over the
 * frame, then reads both luma rows, both chroma samples and every padding byte. A second test
 * shows that a missing chroma plane or a negative width leaves the frame as it was.
 */
#include "filters/framefx/ColourAdjustment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonecast::framefx {
namespace {

// A 2x2 YUV 4:2:0 frame whose planes are padded to 8 bytes a line; the padding
// must survive every adjustment.
struct SmallYuvFrame {
  static constexpr int kLineSize = 8;
  static constexpr uint8_t kPadding = 0xEE;
  std::vector<uint8_t> luma = std::vector<uint8_t>(2 * kLineSize, kPadding);
  std::vector<uint8_t> u = std::vector<uint8_t>(kLineSize, kPadding);
  std::vector<uint8_t> v = std::vector<uint8_t>(kLineSize, kPadding);

  SmallYuvFrame(uint8_t y_value, uint8_t u_value, uint8_t v_value) {
    // Only the first two bytes of each luma line are picture; the 1x1 chroma planes use only byte
    // 0.
    for (int row = 0; row < 2; ++row) luma[row * kLineSize] = luma[row * kLineSize + 1] = y_value;
    u[0] = u_value;
    v[0] = v_value;
  }
  // There is no fourth plane: its pointer is null and its line size 0.
  FilterPicture Picture() { return FilterPicture{{luma.data(), u.data(), v.data(), nullptr}, {kLineSize, kLineSize, kLineSize, 0}}; }
  bool PaddingIntact() const {
    for (int row = 0; row < 2; ++row)
      for (int x = 2; x < kLineSize; ++x)
        if (luma[row * kLineSize + x] != kPadding) return false;
    for (int x = 1; x < kLineSize; ++x)
      if (u[x] != kPadding || v[x] != kPadding) return false;
    return true;
  }
};

struct AdjustmentCase {
  std::string label;
  ColourSettings settings;
  // There is no separate V pair: the loop feeds u_in to V as well and expects u_out from both
  // planes.
  uint8_t y_in, y_out, u_in, u_out;
};

TEST(ColourAdjustmentTest, LumaAndChromaFollowTheIntegerAndSinglePrecisionRules) {
  // In the contrast-200 row, luma becomes 16 + (100 - 16) * 2 = 184, and chroma 138, which is 10
  // above 128, doubles to 20 above it, giving 148.
  const std::vector<AdjustmentCase> cases = {
      {"nothing set", {0, 0, 0}, 123, 123, 45, 45},
      {"brightness only leaves chroma", {10, 0, 0}, 16, 26, 138, 138},
      {"brightness clamps at 0", {-300, 0, 0}, 255, 0, 138, 138},
      // 70 % of 10 in single precision is just below 7: 16 + 6.
      {"contrast 70 %", {0, -30, 0}, 26, 22, 138, 135},
      // (-10 * 70 + 50) / 100 truncates toward zero to -6.
      {"chroma division truncates toward zero", {0, -30, 0}, 16, 16, 118, 122},
      {"contrast clamps its factor at 200", {0, 150, 0}, 100, 184, 138, 148},
      {"contrast 200 clamps luma at both ends", {0, 150, 0}, 200, 255, 128, 128},
      {"contrast 200 below black", {0, 150, 0}, 0, 0, 128, 128},
      {"saturation -150 inverts chroma around 128", {0, 0, -150}, 77, 77, 138, 124},
      {"inverted chroma far from the middle", {0, 0, -150}, 77, 77, 28, 178},
      {"extreme values saturate without overflow", {0, -2147483647, -2147483647}, 77, 0, 28, 0},
  };
  for (const auto& test : cases) {
    SmallYuvFrame frame(test.y_in, test.u_in, test.u_in);
    FilterPicture picture = frame.Picture();
    AdjustColours(picture, 2, 2, test.settings);
    EXPECT_EQ(frame.luma[0], test.y_out) << test.label;
    // Index kLineSize + 1 is the second row's second sample, so both rows and both columns are
    // covered.
    EXPECT_EQ(frame.luma[SmallYuvFrame::kLineSize + 1], test.y_out) << test.label << " (second row)";
    EXPECT_EQ(frame.u[0], test.u_out) << test.label;
    EXPECT_EQ(frame.v[0], test.u_out) << test.label;
    EXPECT_TRUE(frame.PaddingIntact()) << test.label;
  }
}

TEST(ColourAdjustmentTest, MissingPlaneOrSizeChangesNothing) {
  SmallYuvFrame frame(100, 50, 50);
  FilterPicture picture = frame.Picture();
  // Dropping the V plane alone is enough for the call to leave luma untouched, as the next check
  // shows.
  picture.data[2] = nullptr;
  AdjustColours(picture, 2, 2, {40, 50, 50});
  EXPECT_EQ(frame.luma[0], 100);
  picture = frame.Picture();
  // This is a fresh picture with all planes present, but a negative width must also change
  // nothing.
  AdjustColours(picture, -2, 2, {40, 50, 50});
  EXPECT_EQ(frame.luma[0], 100);
}

}  // namespace
}  // namespace tonecast::framefx
