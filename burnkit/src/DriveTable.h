#pragma once
// The process-wide table of drives behind the letters of the last scan: optical
// drives (SG_IO) from D on in device order, then the image recorders.
#include <memory>
#include <string>
#include <vector>

#include "burnkit/BurnerScsi.h"

namespace tonecast::burnkit::detail {

struct DriveEntry {
  char letter = 0;
  std::string devicePath;  // /dev/srN, or "" for an image recorder
  std::string imageSpec;   // image:PATH.cue?OPTIONS, or ""
  std::string imageCue;    // PATH.cue of an image recorder (its disc), or ""
};

// Rebuilds the table (optical drives when the system scan is on, then images).
std::vector<DriveEntry> ScanDrives();
// The transport for a letter of the last scan; null when the letter is unknown.
std::unique_ptr<ScsiTransport> CreateTransportForLetter(char letter);

}  // namespace tonecast::burnkit::detail
