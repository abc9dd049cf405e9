#pragma once
// The deinterlacer: every other line of each plane (the lines of one field)
// is rebuilt by a vertical low-pass over its neighbours, the lines between are
// kept. Stateless: it reads a source picture and writes a separate destination.
#include <cstdint>

#include "filters/FilterPicture.h"

namespace tonecast::weavefix {

// Planar YUV 4:2:0 of width x height. Negative when either side is not a
// positive multiple of 4 (the 4:2:0 blocks the filter works on), or a plane is missing.
int DeinterlaceYuv420(FilterPicture& destination, const FilterPicture& source, int width, int height);

}  // namespace tonecast::weavefix
