#pragma once
// The effects that need no colour conversion, done straight on the planes of
// an 8-bit YUV 4:2:0 frame: a round trip through BGR24 costs more than the
// effect itself and rounds every sample on the way.
#include "filters/FilterPicture.h"

namespace tonecast::framefx {

// True when `type` has a planar form (negative, mirror, flip).
bool HasPlanarForm(int type);

// In place on planes 0 (width x height) and 1, 2 (half size rounded up), each
// read with its own line size. The negative mirrors every sample inside the
// video range (luma 16..235, chroma 16..240), as the packed negative does to
// the colours it stands for. Nothing happens for other types.
void ApplyPlanarEffect(int type, FilterPicture& picture, int width, int height);

// The same three effects in place on a packed BGR24 frame (plane 0, its own line
// size), where the work picture would only be a copy there and back.
void ApplyPackedEffect(int type, FilterPicture& picture, int width, int height);

}  // namespace tonecast::framefx
