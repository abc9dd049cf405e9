#pragma once
// Reads the texts back out of CD-TEXT packs (18-byte packs of the lead-in, as
// the CD-TEXT encoder makes them): the titles, performers and ISRCs of block 0, so
// that a saved image's cue sheet can name them for readers that do not read packs.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tonecast::burnkit::detail {

struct CdTextEntry {
  std::string title;
  std::string performer;
  std::string isrc;
};

// Track 0 is the disc. Packs of other blocks, double-byte blocks and packs of
// other kinds are skipped; a text longer than 160 characters is cut there.
std::map<int, CdTextEntry> ReadCdTextStrings(const std::vector<uint8_t>& packs);

}  // namespace tonecast::burnkit::detail
