// Cue sheets come from anywhere: any bytes must parse or fail cleanly, and a sheet
// that parses must describe every track it counts, with an audio track among them,
// texts within their bound and valid UTF-8, and files and times that make sense.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/cdaudio/CueSheet.h"
#include "app/cdaudio/CueText.h"
#include "app/cdaudio/CueTrack.h"

namespace {

using namespace tonecast::cdaudio;

bool TextIsSane(const std::string& text) {
  return text.size() <= kCueTextMaxBytes && IsValidUtf8(text);
}

bool TrackIsSane(const CueSheet& sheet, int32_t position) {
  const CueTrack& track = sheet.tracks[static_cast<std::size_t>(position - 1)];
  if (!TextIsSane(track.title) || !TextIsSane(track.performer) || !TextIsSane(track.songwriter) ||
      track.file_index < -1 || track.file_index >= static_cast<int32_t>(sheet.files.size())) {
    return false;
  }
  CueTrackInfo info;
  const CueTrackStatus status = DescribeCueTrack("/nonexistent/fuzz.cue", sheet, position, info);
  if (status == CueTrackStatus::kNoSuchTrack) return false;
  if ((status == CueTrackStatus::kDataTrack) != !track.is_audio) return false;
  return info.start_frames >= 0 && info.end_frames >= 0 && info.pregap_silence_frames >= 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::unique_ptr<CueSheet> sheet;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CueParseError error;
  const int result = ParseCueSheetBytes(bytes, "/nonexistent/fuzz.cue", sheet,
                                        CueMessages{CueMessages::Discard().out, &error});
  // Every failure says why, on a line of the sheet.
  if ((result == 0) != (error.fault == CueParseFault::kNone) || error.line < 0) __builtin_trap();
  if (result == 0) {
    if (sheet->track_count < 1 || sheet->track_count >= sheet->capacity ||
        sheet->tracks.size() != static_cast<std::size_t>(sheet->capacity) ||
        !TextIsSane(sheet->title) || !TextIsSane(sheet->performer) || !TextIsSane(sheet->genre) ||
        !TextIsSane(sheet->date) || !TextIsSane(sheet->comment)) {
      __builtin_trap();
    }
    bool has_audio = false;
    for (int32_t position = 1; position <= sheet->track_count; ++position) {
      if (!TrackIsSane(*sheet, position)) __builtin_trap();
      has_audio = has_audio || sheet->tracks[static_cast<std::size_t>(position - 1)].is_audio;
    }
    if (!has_audio) __builtin_trap();
  }
  FreeCueSheet(sheet);
  return 0;
}
