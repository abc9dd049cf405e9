#pragma once
// Writes a data disc's image into a plain file of 2048-byte sectors (an .iso),
// atomically: a crash or failure leaves no half-written image under the name.
#include <string>

#include "burnkit/IsoImage.h"

namespace tonecast::cdaudio {

bool WriteIsoImageFile(burnkit::ITree* tree, const std::string& path, std::string* error);

}  // namespace tonecast::cdaudio
