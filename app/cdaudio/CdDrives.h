#pragma once
// The drives the rip panel offers: the system's optical drives (in the order the
// burning library's scan finds them, lettered from D, never Z) followed by BIN/CUE
// images standing in for drives. A drive's root path is its device or image path
// followed by "/", so that its tracks read "<root>TrackNN.cda".
#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <vector>

namespace tonecast::cdaudio {

struct CdDrive {
  char letter = 0;
  std::string device;  // /dev/srN, or the path of a .cue image
  bool image = false;

  std::string RootPath() const { return device + "/"; }
};

// The optical drives, then one drive per image (letters D to Y in that order; what
// does not fit is left out).
std::vector<CdDrive> ListCdDrives(std::span<const std::string> images = {});

// A drive named by its letter ("E", "e", "E:"), its device path, or an image path
// (which becomes a drive of its own when not among `drives`).
std::optional<CdDrive> FindCdDrive(std::string_view name, std::span<const CdDrive> drives);

// The vendor and model a drive reports; empty for an image or a drive that does
// not say (the caller names those in its own words).
std::string DriveHardwareName(const CdDrive& drive);

// A track's source path "<root>TrackNN.cda" is made and read by app/cdaudio/CdaSource.h.

}  // namespace tonecast::cdaudio
