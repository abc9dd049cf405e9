#pragma once
// The subtitle bitmap as a 24-bit uncompressed BMP file (bottom-up rows,
// padded to 4 bytes), and reading such a file back.
#include <string>

#include "filters/captionfx/BgrBitmap.h"

namespace tonecast::captionfx {

// The largest bitmap read back; a frame never shows more.
constexpr int kMaxBitmapWidth = 720;
constexpr int kMaxBitmapHeight = 480;

// Creates a new file (an existing one is not replaced). False on any failure.
bool WriteBmpFile(const std::string& path, const BgrBitmap& bitmap);

// False unless the file is a 24-bit uncompressed BMP of 1..720 x 1..480 pixels
// with all its pixel rows present.
bool ReadBmpFile(const std::string& path, BgrBitmap& bitmap);

}  // namespace tonecast::captionfx
