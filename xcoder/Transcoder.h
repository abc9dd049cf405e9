#pragma once
// One conversion: source → decoder → resampler/volume → encoder → output file.
#include <cstdint>
#include <optional>
#include <string>

#include "app/cdaudio/CdaSource.h"
#include "xcoder/CommandLine.h"

namespace tonecast::xcoder {

// The media file to decode and, for a cue sheet track, the part of it that
// belongs to the track, in CD frames (1/75 s) from the start of the file; or a
// track of a CD.
struct SourceSelection {
  std::string media_path;
  std::optional<int64_t> start_cd_frames;
  std::optional<int64_t> end_cd_frames;  // none: to the end of the file
  std::optional<cdaudio::CdaSource> cd_track;
};

// Runs the conversion and reports through the output protocol. Returns the
// process exit code: 0 only for a complete output under the output name.
int RunConversion(const ConversionRequest& request);

}  // namespace tonecast::xcoder
