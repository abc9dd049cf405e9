#pragma once
// A cue sheet of a rip, "<album>.cue" beside the tracks, from which the disc can
// be burned again: one FILE per track, TITLE and PERFORMER from the disc's names,
// CATALOG and ISRC when the disc has them, and each track's pregap: a ripped
// track's file begins with its pregap, so the sheet has INDEX 00 at the file's
// start and INDEX 01 where the track itself begins.
#include <cstdint>
#include <string>
#include <vector>

#include "app/cdaudio/DiscToc.h"
#include "app/cdaudio/RipNaming.h"
#include "app/cdaudio/RipSession.h"
#include "app/cdaudio/RipTrackModel.h"

namespace tonecast::cdaudio {

struct RipCueTrack {
  int number = 0;
  std::string file_name;  // beside the sheet
  std::string title;
  std::string isrc;        // empty when none
  int32_t pregap_sectors = 0;  // at the start of the file
};

struct RipCueDisc {
  std::string title;
  std::string performer;
  std::string catalog;  // empty when none
  std::vector<RipCueTrack> tracks;
};

// The sheet's text (CR LF line ends, UTF-8). A double quote in a name, which the
// format cannot hold, becomes a single one.
std::string FormatRipCueSheet(const RipCueDisc& disc);

// Reads the catalogue number, the ISRCs and the pregaps from the disc, and writes
// the sheet of the completed tracks atomically beside them. Returns the sheet's
// path, or empty with a reason.
std::string WriteRipCueSheet(const std::string& device, const DiscToc& toc, const RipDiscNames& names,
                             const std::vector<RipRow>& rows, const std::vector<RipTrackOutcome>& outcomes,
                             const conversion::NamingSettings& naming, std::string& error);

}  // namespace tonecast::cdaudio
