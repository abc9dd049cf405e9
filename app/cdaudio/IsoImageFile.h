#pragma once
// Writes a data disc's image into a plain file of 2048-byte sectors (an .iso),
// atomically: a failure or a stopped program leaves no half-written image under
// the name, and an image replaced by a new one is kept until the new one is on disk.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "burnkit/IsoImage.h"

namespace tonecast::cdaudio {

struct IsoImageFileWatch {
  // Called with the bytes written so far, every few MiB and once at the end.
  std::function<void(uint64_t written)> progress;
  // Read as the image is written; once true the image is abandoned ("stopped").
  const std::atomic<bool>* stop = nullptr;
};

bool WriteIsoImageFile(burnkit::ITree* tree, const std::string& path, std::string* error,
                       const IsoImageFileWatch& watch = {});

}  // namespace tonecast::cdaudio
