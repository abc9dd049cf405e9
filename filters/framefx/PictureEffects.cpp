/*
 * Implements the seventeen effects on a gapless BGR24 buffer, each a free function that
 * ApplyEffect picks by type. Bgr turns (x, y) into a byte address and EveryPixel visits pixels row
 * by row, left to right. The effects that read neighbours skip the rows and columns where a
 * neighbour would fall outside the picture. Diffuse, Snow and Jitter draw from the process-wide
 * rand().
 */
#include "filters/framefx/PictureEffects.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace tonecast::framefx {
namespace {

// Pixel (x, y) of a gapless BGR24 picture. Scans read neighbours the pass has
// not reached yet, so those still hold their values from before the pass.
class Bgr {
 public:
  Bgr(uint8_t* pixels, int width, int height) : pixels_(pixels), width_(width), height_(height) {}
  // The offset is worked in size_t; x and y are not checked, so each caller keeps them inside the
  // picture.
  uint8_t* at(int x, int y) const {
    return pixels_ + (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  uint8_t* pixels_;
  int width_;
  int height_;
};

int Average(const uint8_t* p) { return (p[0] + p[1] + p[2]) / 3; }
int Sum(const uint8_t* p) { return p[0] + p[1] + p[2]; }
void SetAll(uint8_t* p, int value) { p[0] = p[1] = p[2] = static_cast<uint8_t>(value); }
void CopyPixel(uint8_t* to, const uint8_t* from) { to[0] = from[0], to[1] = from[1], to[2] = from[2]; }

template <typename Visit>
void EveryPixel(const Bgr& picture, Visit visit) {
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) visit(picture.at(x, y), x, y);
}

void Grey(const Bgr& picture) {
  // Weights 11, 30 and 59 on bytes 2, 0 and 1 sum to 100, so the result stays within 0..255.
  EveryPixel(picture, [](uint8_t* p, int, int) { SetAll(p, (p[2] * 11 + p[0] * 30 + p[1] * 59) / 100); });
}

void Diffuse(const Bgr& picture) {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // The offsets below stay within -2..2, so the two outer rows and columns on each side are never
  // changed; a side below 5 leaves the picture as it was.
  for (int y = 2; y <= picture.height() - 3; ++y) {
    for (int x = 2; x <= picture.width() - 3; ++x) {
      const int r1 = std::rand(), r2 = std::rand(), r3 = std::rand(), r4 = std::rand();
      // The size is 0, 1 or 2 and the sign is + only for one of three remainders; a size of 0
      // keeps the same column.
      const int dx = (r1 % 3 == 2 ? 1 : -1) * (r2 % 3);
      const int dy = (r3 % 3 == 1 ? 1 : -1) * (r4 % 3);
      CopyPixel(picture.at(x, y), picture.at(x + dx, y + dy));
    }
  }
}

void Sketch(const Bgr& picture) {
  for (int y = 0; y <= picture.height() - 2; ++y) {
    for (int x = 0; x <= picture.width() - 2; ++x) {
      uint8_t* p = picture.at(x, y);
      const int a = Average(p);
      // The right and lower neighbours have not been reached yet, so they still hold their old
      // colours; the last row and column are left as they were.
      const bool edge = std::abs(a - Average(picture.at(x + 1, y))) > 15 || std::abs(a - Average(picture.at(x, y + 1))) > 15;
      SetAll(p, edge ? 0 : 255);
    }
  }
}

void BlackAndWhite(const Bgr& picture) {
  // An average of 111 and above turns white, 110 and below black.
  EveryPixel(picture, [](uint8_t* p, int, int) { SetAll(p, Average(p) > 110 ? 255 : 0); });
}

void Negative(const Bgr& picture) {
  uint8_t* p = picture.at(0, 0);
  // The rows have no gaps, so the whole picture is negated as one run of bytes.
  const size_t bytes = static_cast<size_t>(picture.width()) * static_cast<size_t>(picture.height()) * 3;
  for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(255 - p[i]);
}

void EmbossChannel(uint8_t* p, const uint8_t* other) {
  // For p 100 and other 100 the value is 140; for p 0 and other 255 it is |-115| = 115; the clamp
  // keeps 64..255.
  for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::clamp(std::abs(p[c] - other[c] + 140), 64, 255));
}

void Emboss(const Bgr& picture) {
  for (int y = 0; y <= picture.height() - 2; ++y)
    for (int x = 0; x <= picture.width() - 2; ++x) EmbossChannel(picture.at(x, y), picture.at(x + 1, y + 1));
}

void EmbossOppositeLight(const Bgr& picture) {
  // Scanned from the bottom right, so the neighbour up and left is still unchanged; rows and
  // columns 0 and 1 are left as they were.
  for (int y = picture.height() - 1; y >= 2; --y)
    for (int x = picture.width() - 1; x >= 2; --x) EmbossChannel(picture.at(x, y), picture.at(x - 1, y - 1));
}

void Sepia(const Bgr& picture) {
  EveryPixel(picture, [](uint8_t* p, int, int) {
    const int green = p[1];
    if (green <= 10) {
      p[0] = p[2] = static_cast<uint8_t>(green);
      return;
    }
    // For green 200: blue 180, green and red 205; green 255 gives 229 and 254, so no byte
    // overflows.
    const double x = green * 0.9;
    p[0] = static_cast<uint8_t>(static_cast<int>(x));
    p[1] = p[2] = static_cast<uint8_t>(static_cast<int>(x + 25));
  });
}

void Snow(const Bgr& picture) {
  EveryPixel(picture, [](uint8_t* p, int, int) {
    // About one pixel in twenty turns white.
    if (std::rand() % 20 == 9) SetAll(p, 255);
  });
}

void Fade(const Bgr& picture) {
  const int height = picture.height();
  EveryPixel(picture, [height](uint8_t* p, int, int y) {
    // Row y keeps y / height of each value: with height 100, row 50 turns 200 into 100 and row 0
    // goes black.
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] * y / height);
  });
}

void Jitter(const Bgr& picture) {
  EveryPixel(picture, [&picture](uint8_t* p, int x, int y) {
    // The source lies 0..14 steps right and down, clamped to the last column and row, so it is
    // never a pixel this pass has already changed.
    const int e = std::rand() % 15;
    CopyPixel(p, picture.at(std::min(x + e, picture.width() - 1), std::min(y + e, picture.height() - 1)));
  });
}

// Direct index arithmetic: no row table is needed, so nothing is allocated.
void Mosaic(const Bgr& picture) {
  constexpr int kBlock = 5;
  for (int top = 0; top < picture.height(); top += kBlock) {
    const int bottom = std::min(top + kBlock, picture.height());
    for (int left = 0; left < picture.width(); left += kBlock) {
      const int right = std::min(left + kBlock, picture.width());
      uint8_t centre[3];
      // The centre is copied aside because the fill below overwrites it; an edge block from column
      // 10 to 13 takes column 11.
      CopyPixel(centre, picture.at((left + right) / 2, (top + bottom) / 2));
      for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) CopyPixel(picture.at(x, y), centre);
    }
  }
}

void Mirror(const Bgr& picture) {
  const int width = picture.width();
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < width / 2; ++x) std::swap_ranges(picture.at(x, y), picture.at(x, y) + 3, picture.at(width - 1 - x, y));
}

void Flip(const Bgr& picture) {
  const int height = picture.height();
  const size_t row_bytes = static_cast<size_t>(picture.width()) * 3;
  for (int y = 0; y < height / 2; ++y) std::swap_ranges(picture.at(0, y), picture.at(0, y) + row_bytes, picture.at(0, height - 1 - y));
}

// Positions 0 and 1 of every 12 give a line two pixels wide every twelve pixels.
bool IsLinePosition(int index) { return index % 12 < 2; }

void VerticalLines(const Bgr& picture) {
  EveryPixel(picture, [](uint8_t* p, int x, int) {
    if (IsLinePosition(x)) SetAll(p, 255);
  });
}

void HorizontalLines(const Bgr& picture) {
  EveryPixel(picture, [](uint8_t* p, int, int y) {
    if (IsLinePosition(y)) SetAll(p, 255);
  });
}

void Relief(const Bgr& picture) {
  for (int y = 0; y <= picture.height() - 2; ++y) {
    for (int x = 0; x <= picture.width() - 2; ++x) {
      uint8_t* p = picture.at(x, y);
      // Twice the pixel's channel sum less those of its right and lower neighbours, within
      // -1530..1530.
      const int s = 2 * Sum(p) - Sum(picture.at(x + 1, y)) - Sum(picture.at(x, y + 1));
      // Above 255 gives white; otherwise the low byte is kept, so -10 becomes 246.
      SetAll(p, s > 255 ? 255 : (s & 0xFF));
    }
  }
}

}  // namespace

void ApplyEffect(int type, uint8_t* pixels, int width, int height) {
  // A null buffer or a side below 1 returns at once; an unknown type reaches default and changes
  // nothing.
  if (!pixels || width < 1 || height < 1) return;
  const Bgr picture(pixels, width, height);
  switch (type) {
    case kGrey: return Grey(picture);
    case kDiffuse: return Diffuse(picture);
    case kSketch: return Sketch(picture);
    case kBlackAndWhite: return BlackAndWhite(picture);
    case kNegative: return Negative(picture);
    case kEmboss: return Emboss(picture);
    case kEmbossOppositeLight: return EmbossOppositeLight(picture);
    case kSepia: return Sepia(picture);
    case kSnow: return Snow(picture);
    case kFade: return Fade(picture);
    case kJitter: return Jitter(picture);
    case kMosaic: return Mosaic(picture);
    case kMirror: return Mirror(picture);
    case kFlip: return Flip(picture);
    case kVerticalLines: return VerticalLines(picture);
    case kHorizontalLines: return HorizontalLines(picture);
    case kRelief: return Relief(picture);
    default: return;
  }
}

}  // namespace tonecast::framefx
