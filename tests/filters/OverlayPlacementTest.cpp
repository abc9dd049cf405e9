/*
 * Checks PlaceBitmap and BlendBitmap on small frames of packed 3-byte pixels. PlaceBitmap turns a
 * mode and margins into the place where the bitmap lands, and into a source offset when the bitmap
 * is larger than the frame. BlendBitmap then copies, keys out or mixes the bitmap at that
 * placement, returning false and drawing nothing when the placement lies outside.
 */
#include "filters/captionfx/OverlayPlacement.h"

#include <gtest/gtest.h>

#include <vector>

namespace tonecast::captionfx {
namespace {

TEST(OverlayPlacementTest, EachModePutsTheBitmapWhereItSays) {
  // Frame 100 x 50, bitmap 20 x 10, margins 3 and 4.
  struct Case {
    int mode, x, y;
  };
  // Modes run clockwise from the top-left through the top, right and bottom edges to 8, which is
  // centred; 9 and -1 fall back to mode 0. For example, mode 2 gives 100 - 20 - 3 = 77.
  const std::vector<Case> cases = {
      {0, 3, 4},  {1, 40, 4}, {2, 77, 4}, {3, 77, 20}, {4, 77, 36}, {5, 40, 36},
      {6, 3, 36}, {7, 3, 20}, {8, 40, 20}, {9, 3, 4},   {-1, 3, 4},
  };
  for (const auto& test : cases) {
    const Placement p = PlaceBitmap(100, 50, 20, 10, 3, 4, test.mode);
    EXPECT_EQ(p.destination_x, test.x) << "mode " << test.mode;
    EXPECT_EQ(p.destination_y, test.y) << "mode " << test.mode;
    EXPECT_EQ(p.source_x, 0) << "mode " << test.mode;
    EXPECT_EQ(p.source_y, 0) << "mode " << test.mode;
  }
}

TEST(OverlayPlacementTest, ABitmapLargerThanTheFrameIsCut) {
  // A 200-wide bitmap centred in 100 starts (200 - 100) / 2 = 50 pixels in.
  const Placement centred = PlaceBitmap(100, 50, 200, 10, 0, 0, 8);
  EXPECT_EQ(centred.source_x, 50);
  EXPECT_EQ(centred.destination_x, 0);
  // Bottom-right with margins cuts the bitmap from 200 - 100 - 5 = 95 across and 60 - 50 - 2 = 8
  // down.
  const Placement right = PlaceBitmap(100, 50, 200, 60, 5, 2, 4);
  EXPECT_EQ(right.source_x, 95);
  EXPECT_EQ(right.source_y, 8);
  EXPECT_EQ(right.destination_x, 0);
}

struct BlendFixture {
  static constexpr int kWidth = 4, kHeight = 3;
  std::vector<uint8_t> frame = std::vector<uint8_t>(kWidth * kHeight * 3, 100);
  // 2 x 1: a text pixel (200) and a key pixel (black).
  BgrBitmap bitmap{2, 1, {200, 200, 200, 0, 0, 0}};
  // This reads the first byte of a pixel; the grey values make all three bytes equal.
  uint8_t At(int x, int y) const { return frame[static_cast<size_t>((y * kWidth + x) * 3)]; }
};

TEST(OverlayPlacementTest, KeyingAndAlphaDecideEachPixel) {
  struct Case {
    const char* label;
    BlendSettings settings;
    int text, key;
  };
  const std::vector<Case> cases = {
      {"copy", {false, {}, false, 100}, 200, 0},
      {"keying skips the key colour", {true, {0, 0, 0}, false, 100}, 200, 100},
      // alpha 30: opacity 70, 100 * 30 / 100 + 200 * 70 / 100
      {"alpha 30", {true, {0, 0, 0}, true, 70}, 170, 100},
      {"alpha 101 is opacity 100", {true, {0, 0, 0}, true, 100}, 200, 100},
  };
  for (const auto& test : cases) {
    BlendFixture fixture;
    ASSERT_TRUE(BlendBitmap(fixture.frame.data(), BlendFixture::kWidth, BlendFixture::kHeight, fixture.bitmap,
                            Placement{1, 2, 0, 0}, test.settings))
        << test.label;
    EXPECT_EQ(fixture.At(1, 2), test.text) << test.label;
    EXPECT_EQ(fixture.At(2, 2), test.key) << test.label;
    EXPECT_EQ(fixture.At(0, 2), 100) << test.label;
    EXPECT_EQ(fixture.At(1, 1), 100) << test.label;
  }
}

TEST(OverlayPlacementTest, PlacementsOutsideDrawNothingAndEdgesClip) {
  BlendFixture fixture;
  const auto original = fixture.frame;
  // Placements whose column or row falls outside the frame or the bitmap must return false and
  // leave every byte as it was.
  for (const Placement& outside : {Placement{4, 0, 0, 0}, Placement{0, 3, 0, 0}, Placement{-1, 0, 0, 0},
                                   Placement{0, 0, 2, 0}, Placement{0, 0, 0, -1}}) {
    EXPECT_FALSE(BlendBitmap(fixture.frame.data(), 4, 3, fixture.bitmap, outside, {}));
    EXPECT_EQ(fixture.frame, original);
  }
  // At the last column only the bitmap's first pixel fits.
  ASSERT_TRUE(BlendBitmap(fixture.frame.data(), 4, 3, fixture.bitmap, Placement{3, 0, 0, 0}, {}));
  EXPECT_EQ(fixture.At(3, 0), 200);
  EXPECT_EQ(fixture.At(0, 1), 100) << "no spill into the next row";
}

}  // namespace
}  // namespace tonecast::captionfx
