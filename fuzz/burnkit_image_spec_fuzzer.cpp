// Fuzzes two parsers of the image recorder: the recorder spec
// (image:PATH.cue?OPTIONS, given on the command line and in settings) and the
// CD-TEXT packs taken out of lead-in subchannel data. The first byte chooses.
#include <cstdint>
#include <string>
#include <vector>

#include "burnkit/ImageRecorder.h"
#include "burnkit/src/VirtualRecorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tonecast::burnkit::detail;
  if (size == 0) return 0;
  const bool spec = data[0] % 2 == 0;
  ++data;
  --size;
  if (spec) {
    const std::string text = "image:" + std::string(reinterpret_cast<const char*>(data), size);
    VirtualOptions options;
    ImageSpecFault fault;
    if (ParseImageSpec(text, &options, &fault)) {
      const std::string& cue = options.cuePath;
      if (cue.size() < 5 || cue.compare(cue.size() - 4, 4, ".cue") != 0) __builtin_trap();
    } else if (fault.fault == tonecast::burnkit::kImageRecorderAdded) {
      __builtin_trap();  // a refusal always says why
    }
    return 0;
  }
  const std::vector<uint8_t> lead_in(data, data + size);
  const std::vector<uint8_t> packs = DecodeCdTextPacks(lead_in);
  // Whole 18-byte packs, at most four from each 96-byte unit.
  if (packs.size() % 18 != 0 || packs.size() / 18 > size / 96 * 4) __builtin_trap();
  return 0;
}
