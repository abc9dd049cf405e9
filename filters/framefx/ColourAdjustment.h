#pragma once
// Brightness, contrast and saturation on the planes of a YUV 4:2:0 frame.
#include <cstdint>

#include "filters/FilterPicture.h"

namespace tonecast::framefx {

struct ColourSettings {
  int brightness = 0;  // added to every luma sample
  int contrast = 0;    // percent change of luma contrast
  int saturation = 0;  // percent change of chroma
};

// In place on planes 0 (luma, width x height) and 1, 2 (chroma, half size
// rounded up), each read with its own line size. Nothing happens for a missing
// plane or a size below 1, or when the settings change nothing.
void AdjustColours(FilterPicture& picture, int width, int height, const ColourSettings& settings);

}  // namespace tonecast::framefx
