#pragma once
// One track of a cue sheet as a source of its own: "SHEET.cue|N" names the N-th
// track of the sheet in sheet order (not the number on its TRACK line), data tracks
// counted. The conversion list, the converter, the player and the burn all read
// such sources through this one helper, so they agree on where a track starts and
// ends, which audio file it lives in, and where its gap lies.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/cdaudio/CueSheet.h"

namespace tonecast::cdaudio {

struct CueTrackSource {
  std::string sheet_path;
  int32_t position = 0;  // 1-based, in sheet order
};

// "%s|%d" of a sheet path and a 1-based position.
std::string MakeCueTrackSource(std::string_view sheet_path, int32_t position);

// Splits "SHEET.cue|N" at its last "|": the left side must have the cue extension
// (any case), N must be a positive decimal number. Anything else is no cue source.
std::optional<CueTrackSource> SplitCueTrackSource(std::string_view source);

enum class CueTrackStatus {
  kOk,
  kNotACueSource,     // the source is no "SHEET.cue|N"
  kSheetUnreadable,   // the sheet cannot be opened or parsed
  kNoSuchTrack,       // N is beyond the sheet's tracks
  kAudioFileMissing,  // the FILE the sheet names is not found (the rest is filled)
  kDataTrack,         // the track holds data, not audio (the rest is filled)
};

struct CueTrackInfo {
  std::filesystem::path sheet_path;
  int32_t position = 0;      // 1-based, in sheet order
  int32_t track_number = 0;  // as written on the TRACK line
  std::filesystem::path audio_file;  // empty when it was not found
  std::string file_name;             // as the sheet writes it
  std::string file_type;             // WAVE, MP3, ...
  std::string sheet_title;      // empty when the sheet has no TITLE line
  std::string sheet_performer;
  std::string sheet_genre;  // REM GENRE
  std::string sheet_date;   // REM DATE, as written
  std::string sheet_comment;  // REM COMMENT
  std::string title;
  std::string performer;
  std::string songwriter;
  std::string isrc;
  uint32_t flags = 0;  // CueTrackFlag bits
  bool is_audio = true;
  std::string mode;  // AUDIO, MODE1/2352, ...
  // In CD frames (75 per second) from the start of the audio file. The first track
  // of each file starts at 0; every other one where the previous one ends.
  int64_t start_frames = 0;
  // 0: the track runs to the end of the audio file.
  int64_t end_frames = 0;

  // The gap before the track, in CD frames. Silence (PREGAP) lies in no file.
  int64_t pregap_silence_frames = 0;
  int64_t postgap_silence_frames = 0;  // POSTGAP
  // INDEX 01 and INDEX 00 in the files they lie in; -1 where the sheet has none.
  // INDEX 00 lies in the track's own audio file, or at the end of the previous
  // track's file (index00_in_previous_file).
  int64_t index01_frames = -1;
  int64_t index00_frames = -1;
  bool index00_in_previous_file = false;

  int64_t StartMicroseconds() const { return start_frames * 1'000'000 / kCdFramesPerSecond; }
  // 0 when the track runs to the end of the audio file.
  int64_t EndMicroseconds() const { return end_frames * 1'000'000 / kCdFramesPerSecond; }
};

// Parses the sheet named by source and describes its track. Parser messages go to
// messages (discarded unless asked for: the callers have protocols on stdout).
CueTrackStatus ResolveCueTrack(std::string_view source, CueTrackInfo& info,
                               const CueMessages& messages = CueMessages::Discard());

// The same for a sheet already parsed from sheet_path.
CueTrackStatus DescribeCueTrack(const std::filesystem::path& sheet_path, const CueSheet& sheet,
                                int32_t position, CueTrackInfo& info);

// "" unless text starts with a year from 1 to 2099 (REM DATE "1999", "1999-05-01").
std::string YearOfCueDate(std::string_view text);

// The audio file a FILE line names, relative to the sheet's folder: "\" separates
// folders as well as "/", and each name matches regardless of (ASCII) case when no
// exact match exists. A name with a drive letter or an absolute path that does not
// exist is looked for beside the sheet. Empty when nothing is found.
std::filesystem::path FindCueAudioFile(const std::filesystem::path& sheet_path,
                                       std::string_view file_name);

}  // namespace tonecast::cdaudio
