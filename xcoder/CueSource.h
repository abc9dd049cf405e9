#pragma once
// Source names: a media file, "SHEET.cue|N" for track N of a cue sheet, or
// "<drive or image.cue>/TrackNN.cda" for a track of a CD.
#include <optional>
#include <string>

#include "xcoder/Transcoder.h"

namespace tonecast::xcoder {

// The media file and range to decode for a source name; nullopt with a
// message when a cue sheet or its track cannot be used.
std::optional<SourceSelection> SelectSource(const std::string& source_name, std::string& error);

}  // namespace tonecast::xcoder
