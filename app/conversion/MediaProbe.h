#pragma once
// Probing sources through libavformat. A source is a media file or a cue-sheet track
// "SHEET.cue|N", which is probed through the audio file its sheet names.
#include <string>

#include "app/conversion/MediaInfo.h"

namespace tonecast::conversion {

// Fills info for source; false when it cannot be opened or recognised (info then
// holds the path and zeros). Safe to call from several threads at once.
bool ProbeMedia(const std::string& source, MediaInfo& info);

}  // namespace tonecast::conversion
