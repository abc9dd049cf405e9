/*
 * Deinterlaces planar YUV 4:2:0 by reading a source picture and writing a separate destination.
 * DeinterlaceYuv420 checks the size and all three plane pointers, then runs FilterPlane on luma at
 * full size and on each chroma plane at half width and height. FilterPlane rebuilds each even line
 * from the source lines around it and copies each odd line unchanged. Source and destination must
 * not share memory: a shared buffer would feed already filtered lines into later ones.
 */
#include "filters/weavefix/FieldLowPass.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tonecast::weavefix {
namespace {

// The taps can leave 0..255: with 255 on the outer lines and 0 elsewhere, (-510 + 4) >> 3 gives
// -64, which clips to 0.
uint8_t Clip(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// Lines 0, 2, 4, ... become (-1 4 2 4 -1) / 8 over the lines two above to two
// below; lines past the edges repeat the edge line.
void FilterPlane(uint8_t* destination, int destination_stride, const uint8_t* source, int source_stride, int width,
                 int height) {
  const auto line = [&](int y) {
    return source + static_cast<ptrdiff_t>(std::clamp(y, 0, height - 1)) * source_stride;
  };
  for (int y = 0; y < height; ++y) {
    uint8_t* out = destination + static_cast<ptrdiff_t>(y) * destination_stride;
    if (y % 2 == 1) {
      std::memcpy(out, line(y), static_cast<size_t>(width));
      continue;
    }
    const uint8_t* m2 = line(y - 2);
    const uint8_t* m1 = line(y - 1);
    const uint8_t* c = line(y);
    const uint8_t* p1 = line(y + 1);
    const uint8_t* p2 = line(y + 2);
    // The taps sum to 8, so a flat area keeps its value: all 100 gives (800 + 4) >> 3 = 100. The
    // +4 rounds to nearest.
    for (int x = 0; x < width; ++x) out[x] = Clip((-m2[x] + 4 * m1[x] + 2 * c[x] + 4 * p1[x] - p2[x] + 4) >> 3);
  }
}

}  // namespace

int DeinterlaceYuv420(FilterPicture& destination, const FilterPicture& source, int width, int height) {
  // A multiple of 4 keeps the halved chroma sizes whole and even, so 8x4 gives 4x2 chroma.
  if (width <= 0 || height <= 0 || width % 4 != 0 || height % 4 != 0) return -1;
  for (int plane = 0; plane < 3; ++plane)
    if (!destination.data[plane] || !source.data[plane]) return -1;
  for (int plane = 0; plane < 3; ++plane) {
    const int shift = plane == 0 ? 0 : 1;
    FilterPlane(destination.data[plane], destination.linesize[plane], source.data[plane], source.linesize[plane],
                width >> shift, height >> shift);
  }
  return 0;
}

}  // namespace tonecast::weavefix
