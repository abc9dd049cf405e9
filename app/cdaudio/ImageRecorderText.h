#pragma once
// Why an image recorder was refused, in the user's language.
#include <string>

#include "burnkit/ImageRecorder.h"

namespace tonecast::cdaudio {

// Empty for an added recorder. An image that "load" cannot read is told in the
// loader's own words (a file, line or track detail).
std::string ImageRecorderRefusalText(const burnkit::ImageRecorderRefusal& refusal);

}  // namespace tonecast::cdaudio
