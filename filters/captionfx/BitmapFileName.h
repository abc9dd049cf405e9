#pragma once
// Where each rendered subtitle bitmap is written: a new name in
// "<documents folder>/Fernwick/watermark/".
#include <array>
#include <cstdint>
#include <string>

namespace tonecast::captionfx {

// The user's documents folder (XDG), else ~/Documents.
std::string DocumentsFolder();

// "<folder>/Fernwick/watermark", created when missing; empty when it cannot be.
std::string WatermarkFolder();

// The 16 bytes as "%02X" each, with "_" after the 4th, 8th and 12th byte, then ".bmp".
std::string BitmapFileName(const std::array<uint8_t, 16>& guid);

// 16 random bytes.
std::array<uint8_t, 16> NewGuid();

}  // namespace tonecast::captionfx
