#pragma once
// Why an image recorder was refused, in the user's language.
#include <string>

#include "burnkit/ImageRecorder.h"

namespace tonecast::cdaudio {

// Empty for an added recorder. An image that "load" cannot read is told with the
// file, line or track the loader names.
std::string ImageRecorderRefusalText(const burnkit::ImageRecorderRefusal& refusal);

}  // namespace tonecast::cdaudio
