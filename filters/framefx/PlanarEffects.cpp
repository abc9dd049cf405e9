#include "filters/framefx/PlanarEffects.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "filters/framefx/PictureEffects.h"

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
std::array<uint8_t, 256> NegationTable(int low, int high) {
  std::array<uint8_t, 256> table{};
  for (int value = 0; value < 256; ++value) table[value] = static_cast<uint8_t>(high + low - std::clamp(value, low, high));
  return table;
}

void Negate(const Plane& plane, const std::array<uint8_t, 256>& table) {
  for (int y = 0; y < plane.height; ++y) {
    uint8_t* row = plane.row(y);
    for (int x = 0; x < plane.width; ++x) row[x] = table[row[x]];
  }
}

void Mirror(const Plane& plane) {
  for (int y = 0; y < plane.height; ++y) std::reverse(plane.row(y), plane.row(y) + plane.width);
}

void Flip(const Plane& plane) {
  for (int top = 0, bottom = plane.height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(plane.row(top), plane.row(top) + plane.width, plane.row(bottom));
}

void NegateBytes(const Plane& plane) {
  for (int y = 0; y < plane.height; ++y) {
    uint8_t* row = plane.row(y);
    for (int x = 0; x < plane.width; ++x) row[x] = static_cast<uint8_t>(255 - row[x]);
  }
}

void MirrorPixels(const Plane& plane, int bytes_per_pixel) {
  const int pixels = plane.width / bytes_per_pixel;
  for (int y = 0; y < plane.height; ++y) {
    uint8_t* row = plane.row(y);
    for (int left = 0, right = pixels - 1; left < right; ++left, --right)
      std::swap_ranges(row + left * bytes_per_pixel, row + (left + 1) * bytes_per_pixel, row + right * bytes_per_pixel);
  }
}

}  // namespace

void ApplyPackedEffect(int type, FilterPicture& picture, int width, int height) {
  if (width < 1 || height < 1 || !picture.data[0]) return;
  // The plane as bytes: a row holds three per pixel.
  const Plane bytes{picture.data[0], picture.linesize[0], width * 3, height};
  switch (type) {
    case kNegative:
      return NegateBytes(bytes);
    case kMirror:
      return MirrorPixels(bytes, 3);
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
    case kNegative: {
      static const std::array<uint8_t, 256> luma = NegationTable(16, 235);
      static const std::array<uint8_t, 256> chroma = NegationTable(16, 240);
      Negate(planes[0], luma);
      Negate(planes[1], chroma);
      Negate(planes[2], chroma);
      return;
    }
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
