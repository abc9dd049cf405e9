// Fuzzes xcoder's walk over the chunks of a RIFF/WAVE source (the truncation
// check before decoding): the input becomes the source file. Inputs that do not
// start as a WAV file are given its first twelve bytes, so the walk is reached.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/FuzzScratchFolder.h"
#include "xcoder/SourceChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzScratchFolder("xcoder-wav-fuzz") + "/source.wav";
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) bytes.insert(0, std::string("RIFF\0\0\0\0WAVE", 12));
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  std::string error;
  tonecast::xcoder::CheckWavNotTruncated(path, error);
  return 0;
}
