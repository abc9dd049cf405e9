// Fuzzes the cue sheet reader of the image recorder (image:PATH.cue?load): the
// input becomes the cue file beside a small BIN file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "burnkit/ImageRecorder.h"
#include "fuzz/FuzzScratchFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    const std::string path = FuzzScratchFolder("burnkit-fuzz");
    if (FILE* bin = std::fopen((path + "/d.bin").c_str(), "wb")) {
      static const uint8_t sector[2352] = {};
      for (int i = 0; i < 40; ++i) std::fwrite(sector, 1, sizeof sector, bin);
      std::fclose(bin);
    }
    return path;
  }();
  const std::string cue = folder + "/image.cue";
  if (FILE* file = std::fopen(cue.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  tonecast::burnkit::ImageRecorderRefusal refusal;
  tonecast::burnkit::AddImageRecorder(("image:" + cue + "?load").c_str(), &refusal);
  // An image that cannot be read always says why, and the word it names is safe to show.
  const bool unreadable = refusal.fault == tonecast::burnkit::kImageUnreadable;
  if (unreadable != (refusal.loadFault != tonecast::burnkit::kImageLoadNone)) __builtin_trap();
  for (const char* c = refusal.detail; *c != '\0'; ++c) {
    if (static_cast<unsigned char>(*c) < 0x20 && refusal.loadFault != tonecast::burnkit::kImageLoadWorkFile) {
      __builtin_trap();
    }
  }
  tonecast::burnkit::RemoveImageRecorders();
  return 0;
}
