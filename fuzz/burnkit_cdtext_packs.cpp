// Fuzzes the CD-TEXT pack reader that names a saved image's texts in its cue
// sheet: the input is taken as a run of 18-byte packs.
#include <cstdint>
#include <vector>

#include "burnkit/src/CdTextPackReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> packs(data, data + size);
  const auto texts = tonecast::burnkit::detail::ReadCdTextStrings(packs);
  for (const auto& [track, entry] : texts) {
    if (track < 0 || track > 99 || entry.title.size() > 160 || entry.performer.size() > 160 ||
        entry.isrc.size() > 160) {
      __builtin_trap();
    }
  }
  return 0;
}
