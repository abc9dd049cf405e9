#pragma once
// A subtitle bitmap: packed BGR24, top row first, rows without padding.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tonecast::captionfx {

struct BgrBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  const uint8_t* at(int x, int y) const {
    return pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  }
};

// A colour as 0xRRGGBB.
struct Rgb {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

}  // namespace tonecast::captionfx
