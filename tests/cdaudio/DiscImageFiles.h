#pragma once
// BIN/CUE images written straight from a list of tracks, so that a TOC of any shape
// (data track first or last, one track, 99 tracks) can be read through libcdio.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tonecast::cdaudio::testing {

struct ImageTrack {
  bool audio = true;
  int sectors = 300;
};

// Writes NAME.bin (sparse, 2352-byte sectors) and NAME.cue in `folder`; returns the
// cue path.
inline std::filesystem::path WriteDiscImage(const std::filesystem::path& folder, const std::string& name,
                                            const std::vector<ImageTrack>& tracks) {
  std::string cue = "FILE \"" + name + ".bin\" BINARY\n";
  int start = 0;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    char lines[128];
    std::snprintf(lines, sizeof lines, "  TRACK %02zu %s\n    INDEX 01 %02d:%02d:%02d\n", i + 1,
                  tracks[i].audio ? "AUDIO" : "MODE1/2352", start / 4500, (start / 75) % 60, start % 75);
    cue += lines;
    start += tracks[i].sectors;
  }
  const std::filesystem::path bin = folder / (name + ".bin");
  std::ofstream(bin, std::ios::binary).close();
  std::filesystem::resize_file(bin, static_cast<std::uintmax_t>(start) * 2352);
  const std::filesystem::path cue_path = folder / (name + ".cue");
  std::ofstream(cue_path, std::ios::binary) << cue;
  return cue_path;
}

}  // namespace tonecast::cdaudio::testing
