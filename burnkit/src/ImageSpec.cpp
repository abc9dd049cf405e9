// image:PATH.cue?OPTIONS, and CD-TEXT packs out of lead-in subchannel data.
#include <charconv>
#include <set>
#include <utility>

#include "burnkit/ImageRecorder.h"

#include "burnkit/src/VirtualRecorder.h"

namespace tonecast::burnkit::detail {

namespace {

// Option names and the medium kinds they select; the parser searches this table both for a bare
// medium option and for the value of swap=.
const std::pair<const char*, MediumKind> kMedia[] = {
    {"none", MediumKind::kNone},   {"cdr21", MediumKind::kCdr21}, {"cdr74", MediumKind::kCdr74},
    {"cdr80", MediumKind::kCdr80}, {"cdrw", MediumKind::kCdrw},   {"cdrom", MediumKind::kCdrom}};

}  // namespace

// Works on a local VirtualOptions and copies it to *options only on success, so a refused spec
// leaves *options unchanged. Example: "image:/d/a.cue?cdr80&load&busy-writes=3" gives cuePath
// "/d/a.cue", medium kCdr80, load set and busyWrites 3.
bool ParseImageSpec(const std::string& spec, VirtualOptions* options, ImageSpecFault* fault) {
  // Records the fault kind and its subject (the whole spec or the offending option) and yields
  // false, so each check can return it directly.
  const auto refuse = [fault](int32_t kind, std::string subject) {
    *fault = ImageSpecFault{kind, std::move(subject)};
    return false;
  };
  static constexpr std::string_view kPrefix = "image:";
  // A spec shorter than the prefix compares unequal, so "imag" is refused as not an image spec.
  if (spec.compare(0, kPrefix.size(), kPrefix) != 0) {
    return refuse(kImageSpecNotImage, spec);
  }
  VirtualOptions parsed;
  parsed.spec = spec;
  const std::string rest = spec.substr(kPrefix.size());
  const size_t question = rest.find('?');
  // Without a '?' the substring runs to the end, so the whole rest is the cue path.
  parsed.cuePath = rest.substr(0, question);
  // At least one character must precede ".cue": "a.cue" passes and ".cue" is refused.
  if (parsed.cuePath.size() < 5 || parsed.cuePath.compare(parsed.cuePath.size() - 4, 4, ".cue") != 0) {
    return refuse(kImageSpecNotCue, parsed.cuePath);
  }
  bool mediumGiven = false;
  if (question != std::string::npos) {
    std::string optionText = rest.substr(question + 1);
    size_t start = 0;
    // The <= lets the text after the last '&' be handled; once end reaches the size, start passes
    // it and the loop stops.
    while (start <= optionText.size()) {
      const size_t end = std::min(optionText.find('&', start), optionText.size());
      const std::string option = optionText.substr(start, end - start);
      start = end + 1;
      // Empty pieces from "&&", a leading '&' or a trailing '&' are skipped.
      if (option.empty()) continue;
      bool known = false;
      for (const auto& [name, kind] : kMedia) {
        if (option == name) {
          // A second medium name is refused even when it repeats the first.
          if (mediumGiven) {
            return refuse(kImageSpecTwoMedia, spec);
          }
          parsed.medium = kind;
          mediumGiven = true;
          known = true;
        }
      }
      if (known) continue;
      if (option == "load") {
        parsed.load = true;
      } else if (option == "reader") {
        parsed.reader = true;
      } else if (option == "refuse-cue") {
        parsed.refuseCue = true;
      } else if (option == "not-ready") {
        parsed.notReady = true;
      } else if (option.rfind("busy-writes=", 0) == 0) {
        // 12 is the length of "busy-writes="; "3x", an empty value and "-1" are all refused by the
        // checks below.
        const std::string value = option.substr(12);
        const auto result = std::from_chars(value.data(), value.data() + value.size(), parsed.busyWrites);
        if (value.empty() || result.ec != std::errc() || result.ptr != value.data() + value.size() ||
            parsed.busyWrites < 0) {
          return refuse(kImageSpecBadCount, option);
        }
      } else if (option == "swap") {
        parsed.swap = true;
      } else if (option.rfind("swap=", 0) == 0) {
        const std::string wanted = option.substr(5);
        for (const auto& [name, kind] : kMedia) {
          // Only the recordable kinds are accepted here; naming none or cdrom leaves swapMedium
          // empty unless an earlier swap= already set it.
          if (wanted == name && kind != MediumKind::kNone && kind != MediumKind::kCdrom) parsed.swapMedium = kind;
        }
        if (!parsed.swapMedium.has_value()) {
          return refuse(kImageSpecSwapNotBlank, option);
        }
      } else if (option.rfind("fail-write=", 0) == 0 || option.rfind("fail-write-once=", 0) == 0 ||
                 option.rfind("flip-read=", 0) == 0) {
        // Each of the three prefixes ends in '=', so the split always finds it and name is the
        // option without its value.
        const size_t equals = option.find('=');
        const std::string name = option.substr(0, equals);
        const std::string value = option.substr(equals + 1);
        int32_t lba = 0;
        const auto result = std::from_chars(value.data(), value.data() + value.size(), lba);
        if (value.empty() || result.ec != std::errc() || result.ptr != value.data() + value.size()) {
          return refuse(kImageSpecBadSector, option);
        }
        if (name == "flip-read") {
          parsed.hasFlipRead = true;
          parsed.flipReadLba = lba;
        } else {
          parsed.hasFailWrite = true;
          parsed.failWriteLba = lba;
          // fail-write and fail-write-once share one sector slot, so the later option wins.
          parsed.failWriteOnce = name == "fail-write-once";
        }
      } else {
        return refuse(kImageSpecUnknownOption, option);
      }
    }
  }
  if (parsed.medium == MediumKind::kCdrom) {
    // cdrom thus implies load even when load was not written.
    parsed.load = true;  // a pressed disc has content or it is no disc
  }
  // Loading needs a disc to load, so load with medium none is refused.
  if (parsed.load && parsed.medium == MediumKind::kNone) {
    return refuse(kImageSpecLoadNeedsMedium, spec);
  }
  *options = parsed;
  return true;
}

// Each full 96-byte unit holds four packs of 24 symbols; a trailing partial unit is ignored. The
// packs come out as consecutive 18-byte records.
std::vector<uint8_t> DecodeCdTextPacks(const std::vector<uint8_t>& leadIn) {
  std::vector<uint8_t> packs;
  std::set<std::vector<uint8_t>> seen;
  for (size_t unit = 0; unit + 96 <= leadIn.size(); unit += 96) {
    for (int pack = 0; pack < 4; ++pack) {
      // 24 six-bit symbols (the low bits of each byte) make one 18-byte pack.
      std::vector<uint8_t> bytes(18, 0);
      uint32_t bitPosition = 0;
      for (int symbol = 0; symbol < 24; ++symbol) {
        const uint8_t value = leadIn[unit + static_cast<size_t>(pack * 24 + symbol)] & 0x3F;
        for (int bit = 5; bit >= 0; --bit, ++bitPosition) {
          if ((value >> bit) & 1) {
            // Bits are filled from the most significant end: symbol 0 sets bits 7 to 2 of byte 0,
            // and symbol 1 continues at bit 1.
            bytes[bitPosition / 8] |= static_cast<uint8_t>(0x80 >> (bitPosition % 8));
          }
        }
      }
      if (bytes[0] < 0x80 || bytes[0] > 0x8F) continue;  // not a CD-TEXT pack
      // The first pack already seen ends decoding, so each pack of the cycle appears once.
      if (!seen.insert(bytes).second) return packs;      // the sequence repeats from here
      packs.insert(packs.end(), bytes.begin(), bytes.end());
    }
  }
  return packs;
}

}  // namespace tonecast::burnkit::detail
