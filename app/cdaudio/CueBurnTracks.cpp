/*
 * Turns the audio tracks of a parsed cue sheet into burn tracks, each a whole file, with its
 * pregap split into silence, data at the start of its own file and data at the end of the previous
 * one. A parse failure, a missing file, or a track that covers only part of a file or shares one
 * ends the scan with an empty track list and the failing position.
 */
#include "app/cdaudio/CueBurnTracks.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "app/cdaudio/CueTrack.h"
#include "burnkit/AudioTrack.h"

namespace tonecast::cdaudio {
namespace {

int32_t ToSectors(int64_t frames) {
  // A CD frame and a sector both last 1/75 s, so the count passes as is, only clamped into
  // 0..INT32_MAX.
  return static_cast<int32_t>(std::clamp<int64_t>(frames, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

CueBurnTracks ReadCueBurnTracks(const std::filesystem::path& sheet_path, const CueMessages& messages) {
  CueBurnTracks result;
  std::unique_ptr<CueSheet> sheet;
  if (ParseCueSheet(sheet_path, sheet, messages) != 0) {
    result.status = CueBurnStatus::kSheetUnreadable;
    return result;
  }
  // Every failure clears the tracks gathered so far, so a caller never gets a partial list.
  const auto fail = [&result](CueBurnStatus status, int32_t position) {
    result.status = status;
    result.problem_position = position;
    result.tracks.clear();
    return result;
  };
  CueTrackInfo previous;  // the sheet's previous track, when it was an audio track
  for (int32_t position = 1; position <= sheet->track_count; ++position) {
    CueTrackInfo info;
    const CueTrackStatus status = DescribeCueTrack(sheet_path, *sheet, position, info);
    if (status == CueTrackStatus::kDataTrack) {
      // A data track breaks the chain: the next audio track takes no pregap data from the file
      // before it.
      previous = CueTrackInfo{};
      continue;
    }
    if (status != CueTrackStatus::kOk) return fail(CueBurnStatus::kAudioFileMissing, position);
    const bool shares_file =
        std::any_of(result.tracks.begin(), result.tracks.end(),
                    [&info](const CueBurnTrack& other) { return other.audio_file == info.audio_file; });
    if (info.start_frames != 0 || info.end_frames != 0 || shares_file) {
      return fail(CueBurnStatus::kFileSharedByTracks, position);
    }
    CueBurnTrack track;
    track.position = position;
    track.audio_file = info.audio_file;
    track.title = info.title;
    track.performer = info.performer;
    result.title = info.sheet_title;
    result.performer = info.sheet_performer;
    track.gap.silenceSectors = ToSectors(info.pregap_silence_frames);
    // A track runs from the start of its file: what lies before its INDEX 01 is its pregap.
    track.gap.ownDataSectors = ToSectors(info.index01_frames);
    if (info.index00_in_previous_file && info.index00_frames >= 0 && !previous.audio_file.empty()) {
      const int32_t previous_sectors = burnkit::CheckFileSectors(previous.audio_file.c_str());
      // The gap's tail in the previous file: with that file at 3000 sectors and INDEX 00 at frame
      // 2850 of it, 150 sectors come from it; a negative difference clamps to 0.
      track.gap.previousDataSectors = ToSectors(previous_sectors - info.index00_frames);
    }
    result.tracks.push_back(track);
    previous = info;
  }
  return result;
}

}  // namespace tonecast::cdaudio
