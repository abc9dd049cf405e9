#pragma once
// Reversing a row in place, the work of the mirror effect: bytes for the planes
// of a YUV frame, three-byte pixels for a packed BGR24 frame. Vector
// instructions are used where the processor has them.
#include <cstdint>

namespace tonecast::framefx {

void ReverseBytes(uint8_t* row, int length);

void ReverseThreeBytePixels(uint8_t* row, int pixels);

}  // namespace tonecast::framefx
