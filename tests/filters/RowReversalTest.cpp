// The mirror's row reversal: vector paths, word paths and the bytes left in the
// middle all meet in rows of every length up to a few blocks, each row kept
// between guard bytes that must survive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "filters/framefx/RowReversal.h"

namespace tonecast::framefx {
namespace {

constexpr int kGuard = 40;
constexpr uint8_t kGuardByte = 0xA5;

std::vector<uint8_t> GuardedRow(int length) {
  std::vector<uint8_t> row(static_cast<size_t>(length + 2 * kGuard), kGuardByte);
  for (int i = 0; i < length; ++i) row[static_cast<size_t>(kGuard + i)] = static_cast<uint8_t>(i * 7 + i / 256);
  return row;
}

void ExpectGuardsIntact(const std::vector<uint8_t>& row, int length) {
  for (int i = 0; i < kGuard; ++i) {
    ASSERT_EQ(row[static_cast<size_t>(i)], kGuardByte) << "before a row of " << length;
    ASSERT_EQ(row[static_cast<size_t>(kGuard + length + i)], kGuardByte) << "after a row of " << length;
  }
}

TEST(RowReversal, BytesOfEveryLengthComeBackReversed) {
  for (int length = 0; length <= 400; ++length) {
    std::vector<uint8_t> row = GuardedRow(length);
    std::vector<uint8_t> expected = row;
    std::reverse(expected.begin() + kGuard, expected.begin() + kGuard + length);
    ReverseBytes(row.data() + kGuard, length);
    ASSERT_EQ(row, expected) << "length " << length;
  }
}

TEST(RowReversal, PixelsOfEveryCountComeBackReversedWithTheirBytesInOrder) {
  // Past 2 x 128 pixels the row is done in blocks from both ends and a middle.
  for (int pixels = 0; pixels <= 700; ++pixels) {
    const int length = 3 * pixels;
    std::vector<uint8_t> row = GuardedRow(length);
    const std::vector<uint8_t> original = row;
    ReverseThreeBytePixels(row.data() + kGuard, pixels);
    ExpectGuardsIntact(row, length);
    for (int x = 0; x < pixels; ++x)
      for (int byte = 0; byte < 3; ++byte)
        ASSERT_EQ(row[static_cast<size_t>(kGuard + 3 * x + byte)],
                  original[static_cast<size_t>(kGuard + 3 * (pixels - 1 - x) + byte)])
            << pixels << " pixels, pixel " << x << " byte " << byte;
  }
}

}  // namespace
}  // namespace tonecast::framefx
