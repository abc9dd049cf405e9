// Fuzzes the WAV track reader behind CheckFileSectors: the input becomes a ".wav"
// track file whose RIFF chunks are walked to the "data" chunk.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "burnkit/AudioTrack.h"
#include "fuzz/FuzzScratchFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzScratchFolder("burnkit-wav-fuzz") + "/track.wav";
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  const int32_t sectors = tonecast::burnkit::CheckFileSectors(path.c_str());
  if (sectors < 0 || static_cast<size_t>(sectors) > size / 2352 + 1) __builtin_trap();
  return 0;
}
