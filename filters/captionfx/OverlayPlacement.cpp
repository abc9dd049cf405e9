/*
 * Decides where a subtitle bitmap lands in a frame and draws it there. PlaceBitmap maps a mode
 * number to a horizontal and a vertical anchor, and for each axis it works out a destination
 * offset in the frame and a source offset in the bitmap. BlendBitmap then copies, keys or blends
 * the overlapping rectangle into a packed BGR24 frame.
 */
#include "filters/captionfx/OverlayPlacement.h"

#include <algorithm>
#include <cstring>

namespace tonecast::captionfx {
namespace {

enum class Horizontal { Left, Centre, Right };
enum class Vertical { Top, Centre, Bottom };

// Centre: a bitmap larger than the frame shows its middle part.
void Centre(int frame, int bitmap, int& destination, int& source) {
  // Example: a 300-pixel bitmap in a 720-pixel frame gives destination 210 and source 0; an
  // 800-pixel bitmap gives destination 0 and source 40.
  if (bitmap < frame) destination = (frame - bitmap) / 2, source = 0;
  else destination = 0, source = (bitmap - frame) / 2;
}

// Right or bottom: a bitmap larger than the frame shows its far part.
void Far(int frame, int bitmap, int margin, int& destination, int& source) {
  // The margin is measured from the far edge: frame 480, bitmap 50 and margin 20 give destination
  // 410.
  if (bitmap < frame) destination = frame - margin - bitmap, source = 0;
  else destination = 0, source = bitmap - margin - frame;
}

}  // namespace

Placement PlaceBitmap(int frame_width, int frame_height, int bitmap_width, int bitmap_height, int margin_x,
                      int margin_y, int mode) {
  static constexpr std::pair<Horizontal, Vertical> kModes[9] = {
      {Horizontal::Left, Vertical::Top},      {Horizontal::Centre, Vertical::Top},
      {Horizontal::Right, Vertical::Top},     {Horizontal::Right, Vertical::Centre},
      {Horizontal::Right, Vertical::Bottom},  {Horizontal::Centre, Vertical::Bottom},
      {Horizontal::Left, Vertical::Bottom},   {Horizontal::Left, Vertical::Centre},
      {Horizontal::Centre, Vertical::Centre},
  };
  // Any mode outside 0..8 uses entry 0, top left, so it never indexes past the table.
  const auto [horizontal, vertical] = kModes[mode >= 0 && mode <= 8 ? mode : 0];
  Placement placement;
  switch (horizontal) {
    // Left and top take the margin directly as the offset, so a margin at or beyond the frame size
    // puts the destination outside and BlendBitmap draws nothing.
    case Horizontal::Left: placement.destination_x = margin_x, placement.source_x = 0; break;
    case Horizontal::Centre: Centre(frame_width, bitmap_width, placement.destination_x, placement.source_x); break;
    case Horizontal::Right: Far(frame_width, bitmap_width, margin_x, placement.destination_x, placement.source_x); break;
  }
  switch (vertical) {
    case Vertical::Top: placement.destination_y = margin_y, placement.source_y = 0; break;
    case Vertical::Centre: Centre(frame_height, bitmap_height, placement.destination_y, placement.source_y); break;
    case Vertical::Bottom: Far(frame_height, bitmap_height, margin_y, placement.destination_y, placement.source_y); break;
  }
  return placement;
}

bool BlendBitmap(uint8_t* frame, int frame_width, int frame_height, const BgrBitmap& bitmap, const Placement& placement,
                 const BlendSettings& settings) {
  const Placement& p = placement;
  if (p.destination_x < 0 || p.destination_x >= frame_width || p.destination_y < 0 ||
      p.destination_y >= frame_height || p.source_x < 0 || p.source_x >= bitmap.width || p.source_y < 0 ||
      p.source_y >= bitmap.height)
    return false;
  // The drawn rectangle is the overlap: what is left of the bitmap past its source offset, cut to
  // what is left of the frame past the destination offset.
  const int rows = std::min(bitmap.height - p.source_y, frame_height - p.destination_y);
  const int columns = std::min(frame_width - p.destination_x, bitmap.width - p.source_x);
  // The key is in blue, green, red order like the bitmap bytes, so one memcmp compares a whole
  // pixel.
  const uint8_t key[3] = {settings.key.blue, settings.key.green, settings.key.red};
  const int opacity = settings.opacity;
  for (int r = 0; r < rows; ++r) {
    const uint8_t* from = bitmap.at(p.source_x, p.source_y + r);
    uint8_t* to = frame + (static_cast<size_t>(p.destination_y + r) * static_cast<size_t>(frame_width) +
                           static_cast<size_t>(p.destination_x)) * 3;
    // With neither keying nor blending, each row is copied with a single memcpy.
    if (!settings.keying && !settings.alpha) {
      std::memcpy(to, from, static_cast<size_t>(columns) * 3);
      continue;
    }
    for (int k = 0; k < columns; ++k, from += 3, to += 3) {
      if (settings.keying && std::memcmp(from, key, 3) == 0) continue;
      // The two weights add up to 100, and each term is truncated: opacity 70, frame byte 200 and
      // bitmap byte 100 give 200 * 30 / 100 + 100 * 70 / 100 = 60 + 70 = 130.
      for (int c = 0; c < 3; ++c)
        to[c] = settings.alpha ? static_cast<uint8_t>(to[c] * (100 - opacity) / 100 + from[c] * opacity / 100)
                               : from[c];
    }
  }
  return true;
}

}  // namespace tonecast::captionfx
