#pragma once
// A CD track as a source: "<root>TrackNN.cda", where the root is a drive's device
// path or a BIN/CUE image path followed by "/" ("/dev/sr0/Track03.cda",
// "/music/disc.cue/Track03.cda"). The rip list, the converter and the player all
// read such names through this one helper.
#include <optional>
#include <string>
#include <string_view>

namespace tonecast::cdaudio {

struct CdaSource {
  std::string disc;  // the device or the image, without the trailing "/"
  int track = 0;     // 1..99
};

// "<root>TrackNN.cda" with the track number in two digits; root ends with "/".
std::string MakeCdaSource(std::string_view root, int track);

// Splits at the last "/": the name after it must be "Track", two digits (01..99)
// and ".cda" (letters in any case), and something must come before it.
std::optional<CdaSource> SplitCdaSource(std::string_view source);

// True for a disc path that names a cue sheet image (".cue" in any case), false
// for a device.
bool IsCueImagePath(std::string_view disc);

}  // namespace tonecast::cdaudio
