/*
 * Resolves a source name into the media file and range to decode. An existing file wins outright,
 * then a CD track name, then "SHEET.cue|N" resolved through the shared cue helper. Any other name
 * passes through as a plain path. A failed cue lookup returns nullopt with an error message.
 */
#include "xcoder/CueSource.h"

#include <sys/stat.h>

#include "app/cdaudio/CueTrack.h"

namespace tonecast::xcoder {
namespace {

bool Exists(const std::string& path) {
  struct stat status {};
  // Any successful stat counts, whatever kind of file it is.
  return stat(path.c_str(), &status) == 0;
}

}  // namespace

std::optional<SourceSelection> SelectSource(const std::string& source_name, std::string& error) {
  // A file that exists under the whole name is that file, even with a '|' in it.
  if (Exists(source_name)) return SourceSelection{source_name, {}, {}, {}};
  // A CD track keeps the whole name and adds the parsed track.
  if (auto cd_track = cdaudio::SplitCdaSource(source_name)) return SourceSelection{source_name, {}, {}, cd_track};
  const auto split = cdaudio::SplitCueTrackSource(source_name);
  // A name without the cue pattern is passed through as a path.
  if (!split) return SourceSelection{source_name, {}, {}, {}};

  // The same helper as the conversion list's, so "|N" is the same track on both sides.
  cdaudio::CueTrackInfo track;
  switch (cdaudio::ResolveCueTrack(source_name, track)) {
    case cdaudio::CueTrackStatus::kOk:
      break;
    case cdaudio::CueTrackStatus::kNotACueSource:
      // The helper can still decide that the name is not a cue source; it is then used as a plain
      // path.
      return SourceSelection{source_name, {}, {}, {}};
    case cdaudio::CueTrackStatus::kSheetUnreadable:
      error = "cannot read the cue sheet " + split->sheet_path;
      return std::nullopt;
    case cdaudio::CueTrackStatus::kNoSuchTrack:
      error = "the cue sheet " + split->sheet_path + " has no track " + std::to_string(split->position);
      return std::nullopt;
    case cdaudio::CueTrackStatus::kAudioFileMissing:
      error = "the audio file named by the cue sheet " + split->sheet_path + " is missing";
      return std::nullopt;
    case cdaudio::CueTrackStatus::kDataTrack:
      error = "track " + std::to_string(split->position) + " of the cue sheet " + split->sheet_path +
              " is a data track (" + track.mode + "), not audio";
      return std::nullopt;
  }
  // The end is set only when the sheet gives a positive one; otherwise it stays nullopt.
  SourceSelection selection{track.audio_file.string(), track.start_frames, std::nullopt, {}};
  if (track.end_frames > 0) selection.end_cd_frames = track.end_frames;
  return selection;
}

}  // namespace tonecast::xcoder
