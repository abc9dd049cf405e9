// The caption bitmap: drawn by the renderer, written as a BMP file and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "filters/captionfx/BitmapFileName.h"
#include "filters/captionfx/BmpFile.h"
#include "filters/captionfx/CaptionRenderer.h"
#include "tests/xcoder/XcoderTestSupport.h"

namespace tonecast::captionfx {
namespace {

using xcoder::testing::ReadBytes;
using xcoder::testing::ScratchFolder;

// Each colour as 0xRRGGBB.
std::set<uint32_t> Colours(const BgrBitmap& bitmap) {
  // Steps three bytes at a time, and i + 2 < size skips a trailing partial pixel; bytes are blue,
  // green, red, so BGR bytes 0, 255, 255 give 0xFFFF00.
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 2 < bitmap.pixels.size(); i += 3)
    colours.insert(bitmap.pixels[i] | bitmap.pixels[i + 1] << 8 | bitmap.pixels[i + 2] << 16);
  return colours;
}

TEST(CaptionBitmapTest, TextIsDrawnInTwoExactColoursWithAKeyBorder) {
  CaptionRenderer renderer;
  BgrBitmap bitmap;
  const Rgb yellow{255, 255, 0}, white{255, 255, 255};
  ASSERT_TRUE(renderer.Render("Hello, world", CaptionFont{}, yellow, white, bitmap));
  EXPECT_GT(bitmap.width, 40);
  EXPECT_GT(bitmap.height, 20);
  // Without antialiasing the key colour leaves no halo to key out.
  EXPECT_EQ(Colours(bitmap), (std::set<uint32_t>{0xFFFF00, 0xFFFFFF}));
  for (int y = 0; y < bitmap.height; ++y) {
    // Blue is 255 for white and 0 for yellow, so these checks find the second colour in both edge
    // columns on every row.
    EXPECT_EQ(bitmap.at(0, y)[0], 255) << "left border row " << y;
    EXPECT_EQ(bitmap.at(bitmap.width - 1, y)[0], 255) << "right border row " << y;
  }
}

TEST(CaptionBitmapTest, LongTextIsCutToTheBitmapWidthAndMissingFacesFallBack) {
  CaptionRenderer renderer;
  BgrBitmap wide, fallback;
  // 400 W characters overflow; the width stays at most 720 yet above 600, so the text is cut at
  // the limit.
  ASSERT_TRUE(renderer.Render(std::string(400, 'W'), CaptionFont{}, {255, 255, 255}, {0, 0, 0}, wide));
  EXPECT_LE(wide.width, 720);
  EXPECT_GT(wide.width, 600);
  // An unknown face name must still render.
  ASSERT_TRUE(renderer.Render("Fallback", CaptionFont{"No Such Face 123", -24, false}, {255, 255, 255}, {0, 0, 0},
                              fallback));
  EXPECT_EQ(Colours(fallback).size(), 2u) << "the text is drawn in some face";
  EXPECT_GT(fallback.height, 12);
}

TEST(CaptionBitmapTest, BmpFilesRoundTripWithPaddedBottomUpRows) {
  ScratchFolder scratch;
  // 3 x 2 pixels, 18 bytes in top-down row order.
  BgrBitmap bitmap{3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}};
  const std::string path = scratch.Path("round.bmp");
  ASSERT_TRUE(WriteBmpFile(path, bitmap));
  EXPECT_FALSE(WriteBmpFile(path, bitmap)) << "an existing file is not replaced";
  const auto bytes = ReadBytes(path);
  // 54 header bytes; each 9-byte row is padded to a multiple of 4.
  ASSERT_EQ(bytes.size(), 54u + 2 * 12);  // rows of 9 bytes padded to 12
  EXPECT_EQ(bytes[0], 'B');
  // 54 + 24 = 78.
  EXPECT_EQ(bytes[2], 78);   // file size
  EXPECT_EQ(bytes[10], 54);  // pixel offset
  EXPECT_EQ(bytes[28], 24);  // bits per pixel
  EXPECT_EQ(bytes[34], 24);  // image size
  // The bottom row comes first in the file, and its first byte in top-down order is pixels[9],
  // which is 10.
  EXPECT_EQ(bytes[54], 10) << "the bottom row comes first";
  BgrBitmap read;
  ASSERT_TRUE(ReadBmpFile(path, read));
  EXPECT_EQ(read.width, 3);
  EXPECT_EQ(read.height, 2);
  // Reading flips and unpads the rows back to the same top-down bytes.
  EXPECT_EQ(read.pixels, bitmap.pixels);
}

TEST(CaptionBitmapTest, BitmapsOutsideTheLimitsAreNotReadBack) {
  ScratchFolder scratch;
  const std::string good = scratch.Path("good.bmp");
  // 2 x 2 pixels at 3 bytes each; each 6-byte row is padded to 8 in the file.
  ASSERT_TRUE(WriteBmpFile(good, BgrBitmap{2, 2, std::vector<uint8_t>(12, 9)}));
  const auto bytes = ReadBytes(good);
  struct Damage {
    const char* label;
    size_t offset;
    uint8_t value;
  };
  // Each case changes one byte of a fresh copy: the signature, 32 bits per pixel, a nonzero
  // compression field, a too-wide width, or a pixel offset of 255, past the 70-byte file.
  for (const Damage& damage : {Damage{"signature", 0, 'X'}, Damage{"32 bits", 28, 32}, Damage{"compressed", 30, 1},
                               Damage{"width 721", 18, 0xD1}, Damage{"no pixels", 10, 0xFF}}) {
    auto changed = bytes;
    changed[damage.offset] = damage.value;
    // 0xD1 at byte 18 and 2 at byte 19 form the little-endian width 721, one above the 720 the
    // renderer stays within.
    if (std::string(damage.label) == "width 721") changed[19] = 2;  // 0x2D1
    const std::string path = scratch.Path(std::string(damage.label) + ".bmp");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(changed.data()), static_cast<std::streamsize>(changed.size()));
    BgrBitmap read;
    EXPECT_FALSE(ReadBmpFile(path, read)) << damage.label;
  }
  const std::string truncated = scratch.Path("truncated.bmp");
  // 60 bytes keep the whole header but only 6 of the 16 pixel bytes.
  std::ofstream(truncated, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 60);
  BgrBitmap read;
  EXPECT_FALSE(ReadBmpFile(truncated, read));
  EXPECT_FALSE(WriteBmpFile(scratch.Path("empty.bmp"), BgrBitmap{}));
}

TEST(CaptionBitmapTest, FileNamesAreSixteenHexBytesInFourGroups) {
  // Bytes print as upper-case hex, four bytes to a group, with underscores between the groups.
  EXPECT_EQ(BitmapFileName({0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0xEE,
                            0xFF}),
            "00010203_04050607_08090A0B_0C0DEEFF.bmp");
  EXPECT_NE(NewGuid(), NewGuid());
}

}  // namespace
}  // namespace tonecast::captionfx
