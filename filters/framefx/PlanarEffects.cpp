#include "filters/framefx/PlanarEffects.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "filters/framefx/PictureEffects.h"
#include "filters/framefx/RowReversal.h"

namespace tonecast::framefx {
namespace {

struct Plane {
  uint8_t* data;
  int line_size;
  int width;
  int height;
  uint8_t* row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * line_size; }
};

std::array<Plane, 3> PlanesOf(FilterPicture& picture, int width, int height) {
  const int chroma_width = (width + 1) / 2, chroma_height = (height + 1) / 2;
  return {Plane{picture.data[0], picture.linesize[0], width, height},
          Plane{picture.data[1], picture.linesize[1], chroma_width, chroma_height},
          Plane{picture.data[2], picture.linesize[2], chroma_width, chroma_height}};
}

// Negation inside [low, high]: a sample outside is first clipped into it.
// Written as plain arithmetic (no table) so that the compiler turns it into
// vector instructions; low + high may be 256, which wraps to the right byte.
void NegateInRange(const Plane& plane, uint8_t low, uint8_t high) {
  const auto sum = static_cast<uint8_t>(low + high);
  for (int y = 0; y < plane.height; ++y) {
    uint8_t* row = plane.row(y);
    for (int x = 0; x < plane.width; ++x) row[x] = static_cast<uint8_t>(sum - std::clamp(row[x], low, high));
  }
}

void Mirror(const Plane& plane) {
  for (int y = 0; y < plane.height; ++y) ReverseBytes(plane.row(y), plane.width);
}

// Swaps two rows through a small buffer: three block copies run at copying
// speed where a byte-by-byte exchange would not.
void SwapRows(uint8_t* first, uint8_t* second, int length) {
  uint8_t buffer[4096];
  for (int done = 0; done < length; done += static_cast<int>(sizeof buffer)) {
    const auto count = static_cast<size_t>(std::min(length - done, static_cast<int>(sizeof buffer)));
    std::memcpy(buffer, first + done, count);
    std::memcpy(first + done, second + done, count);
    std::memcpy(second + done, buffer, count);
  }
}

void Flip(const Plane& plane) {
  for (int top = 0, bottom = plane.height - 1; top < bottom; ++top, --bottom)
    SwapRows(plane.row(top), plane.row(bottom), plane.width);
}

void MirrorPacked(const Plane& plane) {
  for (int y = 0; y < plane.height; ++y) ReverseThreeBytePixels(plane.row(y), plane.width / 3);
}

}  // namespace

void ApplyPackedEffect(int type, FilterPicture& picture, int width, int height) {
  if (width < 1 || height < 1 || !picture.data[0]) return;
  // The plane as bytes: a row holds three per pixel.
  const Plane bytes{picture.data[0], picture.linesize[0], width * 3, height};
  switch (type) {
    case kNegative:
      return NegateInRange(bytes, 0, 255);
    case kMirror:
      return MirrorPacked(bytes);
    case kFlip:
      return Flip(bytes);
    default:
      return;
  }
}

bool HasPlanarForm(int type) { return type == kNegative || type == kMirror || type == kFlip; }

void ApplyPlanarEffect(int type, FilterPicture& picture, int width, int height) {
  if (width < 1 || height < 1 || !picture.data[0] || !picture.data[1] || !picture.data[2]) return;
  const std::array<Plane, 3> planes = PlanesOf(picture, width, height);
  switch (type) {
    case kNegative:
      NegateInRange(planes[0], 16, 235);
      NegateInRange(planes[1], 16, 240);
      NegateInRange(planes[2], 16, 240);
      return;
    case kMirror:
      for (const Plane& plane : planes) Mirror(plane);
      return;
    case kFlip:
      for (const Plane& plane : planes) Flip(plane);
      return;
    default:
      return;
  }
}

}  // namespace tonecast::framefx
