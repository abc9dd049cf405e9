#pragma once
// Where a subtitle bitmap goes in the frame, and drawing it there.
#include <cstdint>

#include "filters/captionfx/BgrBitmap.h"

namespace tonecast::captionfx {

// Modes 1..8 go clockwise from top centre to the middle; 0 and every other
// value put the bitmap at the top left.
struct Placement {
  int destination_x = 0, destination_y = 0;  // in the frame
  int source_x = 0, source_y = 0;            // in the bitmap
};

Placement PlaceBitmap(int frame_width, int frame_height, int bitmap_width, int bitmap_height, int margin_x,
                      int margin_y, int mode);

struct BlendSettings {
  bool keying = false;  // pixels of the key colour are not drawn
  Rgb key;
  bool alpha = false;  // blend instead of copy
  int opacity = 100;   // weight of the bitmap in percent
};

// Draws the bitmap into a packed BGR24 frame. False (nothing drawn) unless the
// placement starts inside both the frame and the bitmap.
bool BlendBitmap(uint8_t* frame, int frame_width, int frame_height, const BgrBitmap& bitmap, const Placement& placement,
                 const BlendSettings& settings);

}  // namespace tonecast::captionfx
