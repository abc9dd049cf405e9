#pragma once
// Audio CD images for the tests: burned by the virtual recorder through
// `wavecast burn`, then read back by position from the image's own cue sheet.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunWavecast.h"

namespace tonecast::testing {

inline constexpr size_t kCdSectorBytes = 2352;

// Burns the tracks (44.1 kHz 16-bit stereo WAV files) into image_cue (and the BIN
// beside it); extra arguments go to `wavecast burn` as they are.
inline void BurnAudioImage(const std::string& image_cue, const std::vector<std::string>& tracks,
                           const std::vector<std::string>& extra = {}) {
  std::vector<std::string> arguments = {"burn", "--recorder", "image:" + image_cue};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.push_back("--audio");
  arguments.insert(arguments.end(), tracks.begin(), tracks.end());
  const ProgramRun run = RunWavecast(arguments);
  ASSERT_EQ(run.exit_code, 0) << run.Output();
}

// Where each track of the image lies, in sectors from the start of its BIN file
// (the image recorder writes one BIN with INDEX 01 of track 1 at its start).
struct ImageTrack {
  int number = 0;
  bool audio = true;
  long pregap = -1;   // INDEX 00, -1 when none
  long start = 0;     // INDEX 01
  long end = 0;       // the next track's INDEX 00 or 01, or the lead-out
  long toc_end = 0;   // the next track's INDEX 01, or the lead-out

  // A ripped track's file: its own pregap, then the track up to the next pregap.
  long FileStart() const { return pregap >= 0 ? pregap : start; }
};

inline long MsfToSectors(const std::string& msf) {
  int minutes = 0, seconds = 0, frames = 0;
  std::sscanf(msf.c_str(), "%d:%d:%d", &minutes, &seconds, &frames);
  return (minutes * 60L + seconds) * 75L + frames;
}

inline std::vector<ImageTrack> ReadImageLayout(const std::string& image_cue) {
  std::ifstream in(image_cue);
  std::vector<ImageTrack> tracks;
  long leadout = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word, second, third;
    words >> word >> second >> third;
    if (word == "TRACK") {
      tracks.push_back({std::stoi(second), third == "AUDIO", -1, 0, 0, 0});
    } else if (word == "INDEX" && !tracks.empty()) {
      (second == "00" ? tracks.back().pregap : tracks.back().start) = MsfToSectors(third);
    } else if (word == "REM" && second == "LEADOUT") {
      leadout = MsfToSectors(third);
    }
  }
  for (size_t i = 0; i < tracks.size(); ++i) {
    const bool last = i + 1 == tracks.size();
    tracks[i].end = last ? leadout : (tracks[i + 1].pregap >= 0 ? tracks[i + 1].pregap : tracks[i + 1].start);
    tracks[i].toc_end = last ? leadout : tracks[i + 1].start;
  }
  return tracks;
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The PCM of sectors [first, end) of a BIN file.
inline std::string BinSectors(const std::string& bin, long first, long end) {
  const std::string bytes = ReadFileBytes(bin);
  const size_t from = static_cast<size_t>(first) * kCdSectorBytes;
  const size_t to = std::min(bytes.size(), static_cast<size_t>(end) * kCdSectorBytes);
  return from < to ? bytes.substr(from, to - from) : std::string();
}

// The data chunk of a canonical WAV file (as the converter writes it).
inline std::string WavData(const std::string& wav) {
  const std::string bytes = ReadFileBytes(wav);
  const size_t data = bytes.find("data");
  return data == std::string::npos || data + 8 > bytes.size() ? std::string() : bytes.substr(data + 8);
}

}  // namespace tonecast::testing
