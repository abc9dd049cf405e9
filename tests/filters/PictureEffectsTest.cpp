/*
 * Checks ApplyEffect on tightly packed blue-green-red frames, built as pixel lists and turned into
 * bytes for each call. Effects with a fixed result are compared pixel by pixel against hand-worked
 * values. The random ones, snow, diffuse and jitter, are checked by what they may and may not
 * produce, often with frames whose pixels record their own coordinates. The last test runs type
 * numbers 0 to 17 on tiny frames with guard bytes after them.
 */
#include "filters/framefx/PictureEffects.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tonecast::framefx {
namespace {

using Pixel = std::array<uint8_t, 3>;  // blue, green, red

// Pixels are stored row by row with no padding, so the byte stride is width * 3.
struct Frame {
  int width;
  int height;
  std::vector<Pixel> pixels;  // row by row

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> bytes;
    for (const Pixel& p : pixels) bytes.insert(bytes.end(), p.begin(), p.end());
    return bytes;
  }
  static Frame FromBytes(int width, int height, const std::vector<uint8_t>& bytes) {
    Frame frame{width, height, {}};
    // The loop stops at whole pixels, so a trailing one or two bytes would be dropped.
    for (size_t i = 0; i + 2 < bytes.size(); i += 3) frame.pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
    return frame;
  }
};

Pixel Grey(uint8_t v) { return {v, v, v}; }
constexpr Pixel kWhite{255, 255, 255};
constexpr Pixel kBlack{0, 0, 0};

// This works on a copy of the bytes, so the input frame is left intact for the expectations.
Frame Apply(int type, const Frame& input) {
  std::vector<uint8_t> bytes = input.Bytes();
  ApplyEffect(type, bytes.data(), input.width, input.height);
  return Frame::FromBytes(input.width, input.height, bytes);
}

std::string Describe(const Pixel& p) {
  return "(" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + ")";
}

void ExpectPixels(const Frame& actual, const std::vector<Pixel>& expected, const std::string& label) {
  ASSERT_EQ(actual.pixels.size(), expected.size()) << label;
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(actual.pixels[i], expected[i]) << label << " pixel " << i << " is " << Describe(actual.pixels[i])
                                             << ", expected " << Describe(expected[i]);
}

struct DeterministicCase {
  std::string label;
  int type;
  Frame input;
  std::vector<Pixel> expected;
};

// Row is one pixel high and Column one pixel wide, each sized from the list.
Frame Row(std::vector<Pixel> pixels) { return Frame{static_cast<int>(pixels.size()), 1, std::move(pixels)}; }
Frame Column(std::vector<Pixel> pixels) { return Frame{1, static_cast<int>(pixels.size()), std::move(pixels)}; }

std::vector<Pixel> Repeat(Pixel p, int count) { return std::vector<Pixel>(static_cast<size_t>(count), p); }

// The first two of every 12 positions are white and the rest grey 7; for 13 that is 0, 1 and 12.
std::vector<Pixel> LinesAt(int count) {
  std::vector<Pixel> expected = Repeat(Grey(7), count);
  for (int i = 0; i < count; ++i)
    if (i % 12 < 2) expected[static_cast<size_t>(i)] = kWhite;
  return expected;
}

// For the grey case, 30 * 100 + 59 * 50 + 11 * 200 = 8150, so 81. Under the same weights {110,
// 110, 111} gives 11011 / 100 = 110, not above the cut, so it turns black. Fade turns row 1 of 4
// into 200 * 1 / 4 = 50.
const std::vector<DeterministicCase>& DeterministicCases() {
  static const std::vector<DeterministicCase> cases = {
      {"none leaves the frame", kNoEffect, Row({{1, 2, 3}, {4, 5, 6}}), {{1, 2, 3}, {4, 5, 6}}},
      {"unknown type leaves the frame", 18, Row({{1, 2, 3}}), {{1, 2, 3}}},
      {"grey weighs red 11, blue 30, green 59", kGrey, Row({{100, 50, 200}, kWhite, {0, 0, 9}}),
       {Grey(81), kWhite, kBlack}},
      {"black and white splits above 110", kBlackAndWhite, Row({Grey(111), {110, 110, 111}, {0, 0, 255}}),
       {kWhite, kBlack, kBlack}},
      {"negative", kNegative, Row({{0, 128, 255}}), {{255, 127, 0}}},
      {"sepia", kSepia, Row({{1, 10, 3}, {0, 11, 0}, {0, 100, 0}, {0, 255, 0}}),
       {Grey(10), {9, 34, 34}, {90, 115, 115}, {229, 254, 254}}},
      {"fade scales row y by y / height", kFade, Column(Repeat(Grey(200), 4)),
       {kBlack, Grey(50), Grey(100), Grey(150)}},
      {"mirror an odd row", kMirror, Row({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}), {{3, 3, 3}, {2, 2, 2}, {1, 1, 1}}},
      {"mirror an even row", kMirror, Row({Grey(1), Grey(2), Grey(3), Grey(4)}), {Grey(4), Grey(3), Grey(2), Grey(1)}},
      {"flip", kFlip, Column({Grey(1), Grey(2), Grey(3)}), {Grey(3), Grey(2), Grey(1)}},
      {"vertical lines on 13 columns", kVerticalLines, Row(Repeat(Grey(7), 13)), LinesAt(13)},
      {"horizontal lines on 13 rows", kHorizontalLines, Column(Repeat(Grey(7), 13)), LinesAt(13)},
      // Row 0, columns 0 and 1 are scanned; the last row and column are not.
      {"sketch marks edges black, the rest white", kSketch,
       Frame{3, 2, {Grey(100), Grey(100), Grey(200), Grey(100), Grey(130), Grey(0)}},
       {kWhite, kBlack, Grey(200), Grey(100), Grey(130), Grey(0)}},
      {"emboss against the pixel below right, clamped to 64..255", kEmboss,
       Frame{2, 2, {{0, 100, 200}, Grey(9), Grey(9), {100, 50, 50}}},
       {{64, 190, 255}, Grey(9), Grey(9), {100, 50, 50}}},
      {"emboss from the opposite light reaches row and column 2 only", kEmbossOppositeLight,
       Frame{3, 3, {Grey(1), Grey(2), Grey(3), Grey(4), {100, 50, 50}, Grey(6), Grey(7), Grey(8), {0, 100, 200}}},
       {Grey(1), Grey(2), Grey(3), Grey(4), {100, 50, 50}, Grey(6), Grey(7), Grey(8), {64, 190, 255}}},
      // 2*300 - 30 - 60 = 510 -> 255; 2*30 - 600 - 60 = -600 keeps its low byte, 168.
      {"relief", kRelief,
       Frame{3, 2, {Grey(100), Grey(10), Grey(200), Grey(20), Grey(20), Grey(5)}},
       {kWhite, Grey(168), Grey(200), Grey(20), Grey(20), Grey(5)}},
  };
  return cases;
}

TEST(PictureEffectsTest, DeterministicEffectsGiveExactPixels) {
  for (const auto& test : DeterministicCases()) ExpectPixels(Apply(test.type, test.input), test.expected, test.label);
}

// Pixel (x, y) holds grey y * 6 + x, so the centre (2, 2) gives 14 and (5, 5) gives 35.
TEST(PictureEffectsTest, MosaicFillsFiveByFiveBlocksWithTheirCentre) {
  Frame input{6, 6, {}};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) input.pixels.push_back(Grey(static_cast<uint8_t>(y * 6 + x)));
  // Blocks [0,5) and [5,6) both ways; centres at (2,2), (5,2), (2,5), (5,5).
  std::vector<Pixel> expected;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) expected.push_back(Grey(x < 5 ? (y < 5 ? 14 : 32) : (y < 5 ? 17 : 35)));
  ExpectPixels(Apply(kMosaic, input), expected, "mosaic");
}

// Pixels that carry their own coordinates: blue = x, green = y.
Frame CoordinateFrame(int width, int height) {
  Frame frame{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) frame.pixels.push_back({static_cast<uint8_t>(x), static_cast<uint8_t>(y), 77});
  return frame;
}

TEST(PictureEffectsTest, SnowWhitensAboutOnePixelInTwenty) {
  // Of the 10000 pixels, 200 to 900 white brackets the expected 500.
  const Frame input{100, 100, Repeat(Grey(40), 100 * 100)};
  const Frame output = Apply(kSnow, input);
  int white = 0;
  for (const Pixel& p : output.pixels) {
    // Snow only whitens: any other pixel must stay as it was.
    ASSERT_TRUE(p == kWhite || p == Grey(40)) << Describe(p);
    white += p == kWhite;
  }
  EXPECT_GT(white, 200);
  EXPECT_LT(white, 900);
}

TEST(PictureEffectsTest, DiffuseMovesOnlyInteriorPixelsAndInventsNoValues) {
  const int width = 40, height = 30;
  const Frame input = CoordinateFrame(width, height);
  const Frame output = Apply(kDiffuse, input);
  int moved = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Pixel& p = output.pixels[static_cast<size_t>(y * width + x)];
      // The outer two rows and columns must stay put.
      const bool border = x < 2 || y < 2 || x > width - 3 || y > height - 3;
      if (border) {
        EXPECT_EQ(p, input.pixels[static_cast<size_t>(y * width + x)]) << x << "," << y;
        continue;
      }
      // A moved pixel must come from inside the frame and keep its red 77, so values are only
      // relocated.
      EXPECT_LT(p[0], width);
      EXPECT_LT(p[1], height);
      EXPECT_EQ(p[2], 77);
      moved += p[0] != x || p[1] != y;
    }
  }
  EXPECT_GT(moved, 0);
}

TEST(PictureEffectsTest, JitterTakesEachPixelFromUpToFourteenStepsDownTheDiagonal) {
  const int width = 30, height = 20;
  const Frame output = Apply(kJitter, CoordinateFrame(width, height));
  int moved = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Pixel& p = output.pixels[static_cast<size_t>(y * width + x)];
      bool found = false;
      // This accepts a source e steps down and right, for e from 0 to 14, with each coordinate
      // clamped to the last row or column.
      for (int e = 0; e < 15 && !found; ++e)
        found = p[0] == std::min(x + e, width - 1) && p[1] == std::min(y + e, height - 1);
      EXPECT_TRUE(found) << x << "," << y << " took " << Describe(p);
      moved += p[0] != x || p[1] != y;
    }
  }
  // At least one pixel must have moved, so a pass that changes nothing fails.
  EXPECT_GT(moved, 0);
}

TEST(PictureEffectsTest, TinyFramesStayInBounds) {
  // Neighbour effects on one-pixel frames must not read or write past them.
  for (int type = 0; type <= 17; ++type) {
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{1, 3}, std::pair{3, 1}}) {
      // Six guard bytes, two pixels' worth, follow each frame, and the first and last of them are
      // checked.
      std::vector<uint8_t> bytes(static_cast<size_t>(width * height * 3) + 6, 0xAB);
      ApplyEffect(type, bytes.data(), width, height);
      EXPECT_EQ(bytes[bytes.size() - 1], 0xAB) << "type " << type;
      EXPECT_EQ(bytes[bytes.size() - 6], 0xAB) << "type " << type;
    }
  }
}

}  // namespace
}  // namespace tonecast::framefx
