#pragma once
// The audio tracks of a cue sheet as tracks of an audio CD burn: each track is a
// whole file of its own (the sheets rippers write with one file per track), and
// its pregap lies where the sheet puts it (INDEX 00 at the end of the previous
// file or at the start of its own, PREGAP silence). Data tracks are left out.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/cdaudio/CueSheet.h"
#include "burnkit/BurnHelper.h"

namespace tonecast::cdaudio {

struct CueBurnTrack {
  int32_t position = 0;  // in the sheet, 1-based ("SHEET.cue|N")
  std::filesystem::path audio_file;
  std::string title;      // the track's TITLE, "" when it has none
  std::string performer;  // the track's PERFORMER, "" when it has none
  burnkit::track_gap_t gap{};
};

enum class CueBurnStatus {
  kOk,
  kSheetUnreadable,   // cannot be read or parsed, or holds no audio track
  kAudioFileMissing,  // the file of the track at problem_position is not found
  kFileSharedByTracks,  // the track at problem_position is part of a file, not all of one
};

struct CueBurnTracks {
  CueBurnStatus status = CueBurnStatus::kOk;
  int32_t problem_position = 0;
  std::vector<CueBurnTrack> tracks;
  // The sheet's own TITLE and PERFORMER, "" when it has none.
  std::string title;
  std::string performer;
};

// The parse fault goes to messages.error.
CueBurnTracks ReadCueBurnTracks(const std::filesystem::path& sheet_path,
                                const CueMessages& messages = CueMessages::Discard());

}  // namespace tonecast::cdaudio
