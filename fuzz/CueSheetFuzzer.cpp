// Cue sheets come from anywhere: any bytes must parse or fail cleanly, and a sheet
// that parses must describe every track it counts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/cdaudio/CueSheet.h"
#include "app/cdaudio/CueTrack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace tonecast::cdaudio;
  std::unique_ptr<CueSheet> sheet;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const int result = ParseCueSheetBytes(bytes, "/nonexistent/fuzz.cue", sheet, CueMessages::Discard());
  if (result == 0) {
    if (sheet->track_count < 1 || sheet->track_count >= sheet->capacity ||
        sheet->tracks.size() != static_cast<std::size_t>(sheet->capacity)) {
      __builtin_trap();
    }
    for (int32_t position = 1; position <= sheet->track_count; ++position) {
      CueTrackInfo info;
      if (DescribeCueTrack("/nonexistent/fuzz.cue", *sheet, position, info) ==
          CueTrackStatus::kNoSuchTrack) {
        __builtin_trap();
      }
    }
  }
  FreeCueSheet(sheet);
  return 0;
}
