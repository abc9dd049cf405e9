#pragma once
// Writes a data disc's image into a plain file of 2048-byte sectors (an .iso),
// atomically: a failure or a stopped program leaves no half-written image under
// the name, and an image replaced by a new one is kept until the new one is on disk.
#include <string>

#include "burnkit/IsoImage.h"

namespace tonecast::cdaudio {

bool WriteIsoImageFile(burnkit::ITree* tree, const std::string& path, std::string* error);

}  // namespace tonecast::cdaudio
