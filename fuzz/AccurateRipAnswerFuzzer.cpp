// AccurateRip answer files come from the network or from anywhere on disk: any
// bytes must parse or fail cleanly, and a parsed answer accounts for every byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/cdaudio/AccurateRip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace tonecast::cdaudio;
  AccurateRipAnswerError error;
  const auto answer = ParseAccurateRipAnswer(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!answer) {
    if (error.fault == AccurateRipAnswerFault::kNone || error.offset > size) __builtin_trap();
    return 0;
  }
  std::size_t bytes = 0;
  for (const AccurateRipBlock& block : answer->blocks) {
    if (block.tracks.size() != block.ids.track_count || block.tracks.empty()) __builtin_trap();
    bytes += 13 + 9 * block.tracks.size();
    for (int track = 0; track <= block.ids.track_count + 1; ++track)
      JudgeTrack(*answer, block.ids, track, block.tracks.front().checksum, 0);
  }
  if (bytes != size) __builtin_trap();
  return 0;
}
