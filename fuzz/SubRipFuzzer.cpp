// Subtitle files come from anywhere: any bytes must parse or fail cleanly, and
// the forward-only lookup must stay inside what was parsed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "filters/captionfx/SubRipTrack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace tonecast::captionfx;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto entries = ParseSubRip(bytes);
  if (!entries) return 0;
  SubtitleTrack track;
  track.Replace(*entries);
  for (int64_t time = 1; time < 4'000'000; time = time * 3 + 7) {
    if (const SubtitleEntry* entry = track.Find(time)) {
      if (entry->start_ms > time || entry->end_ms < time) __builtin_trap();
    }
  }
  return 0;
}
