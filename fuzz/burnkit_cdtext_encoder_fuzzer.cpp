// Fuzzes CD-TEXT encoding: texts, languages, genres and track counts taken from
// the input go through the encoder, and whatever it makes must hold together:
// every pack's CRC, at most 256 packs in a block with its sequence numbers in
// order, size information that counts what is there, units that carry the packs
// bit for bit, and block 0's titles, performers and ISRCs read back by the pack
// reader as they were given.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "burnkit/CdText.h"
#include "burnkit/src/CdTextPackReader.h"

namespace {

using namespace tonecast::burnkit;

// Traps so that the fuzzer records any broken rule as a crash.
void Check(bool holds) {
  if (!holds) __builtin_trap();
}

// Besides the named pack types, two further values let SetText meet types it may refuse.
constexpr uint8_t kTypes[] = {kPackTitle, kPackPerformer, kPackSongwriter, kPackComposer, kPackArranger,
                              kPackMessage, kPackDiscId, kPackGenre, kPackUpcIsrc, 0x7F, 0x90};

// Block 0's texts of the three kinds the reader gives back, as accepted by the encoder.
struct Block0 {
  // Each map is keyed by track, with 0 as the album. A later accepted SetText for the same kind
  // and track replaces the text stored earlier.
  std::map<int, std::string> texts[3];  // title, performer, UPC/ISRC; by track
};

// Maps a pack type to its index in Block0::texts, or -1 for types the pack reader does not give
// back.
int KindOf(uint8_t type) { return type == kPackTitle ? 0 : type == kPackPerformer ? 1 : type == kPackUpcIsrc ? 2 : -1; }

// The pack reader's texts are at most 160 bytes, as the packs fuzzer checks, so longer input is
// compared by its first 160.
std::string Cut(std::string text) {
  if (text.size() > 160) text.resize(160);
  return text;
}

// What the pack reader must find for block 0: a track without its own text takes
// the album's (never for an ISRC), a lone TAB repeats the track before.
std::map<int, detail::CdTextEntry> Expected(const Block0& given, int32_t tracks) {
  std::map<int, detail::CdTextEntry> expected;
  for (int kind = 0; kind < 3; ++kind) {
    const auto& texts = given.texts[kind];
    if (texts.empty()) continue;
    const auto album = texts.find(0);
    std::string previous;
    for (int track = 0; track <= tracks; ++track) {
      const auto own = texts.find(track);
      // A track's own text comes first. Failing that, an ISRC stays empty and other kinds take the
      // album's text, or stay empty when there is none.
      std::string text = own != texts.end() ? own->second
                         : (kind == 2 || album == texts.end()) ? std::string()
                                                               : album->second;
      // A TAB is replaced by the previous track's already cut text before it is cut itself. Track
      // 0 keeps a TAB as given.
      if (text == "\t" && track > 0) text = previous;
      text = Cut(text);
      previous = text;
      // Empty texts add no entry, so expected holds only tracks that have some text, as
      // read.size() must match.
      if (text.empty()) continue;
      detail::CdTextEntry& entry = expected[track];
      (kind == 0 ? entry.title : kind == 1 ? entry.performer : entry.isrc) = text;
    }
  }
  return expected;
}

void CheckUnits(const CdTextEncoder& encoder) {
  const std::vector<uint8_t>& packs = encoder.Packs();
  const size_t n = packs.size() / kCdTextPackBytes;
  const size_t units = static_cast<size_t>(encoder.UnitCount());
  // Each unit carries four packs and the packs repeat cyclically. For 3 packs, units must be 3: 12
  // slots, each pack carried four times.
  Check(units > 0 && (units * 4) % n == 0 && units <= n);
  for (size_t unit = 0; unit < units; ++unit) {
    for (size_t k = 0; k < 4; ++k) {
      // A pack of 18 bytes is 144 bits spread over 24 six-bit symbols.
      const uint8_t* symbols = &encoder.Units()[unit * kCdTextUnitBytes + k * 24];
      uint8_t pack[kCdTextPackBytes] = {};
      for (int bit = 0; bit < 144; ++bit) {
        // Only the low six bits of a symbol may be set.
        Check((symbols[bit / 6] & 0xC0) == 0);
        // Bits are taken most significant first, both from each symbol and into each pack byte.
        if ((symbols[bit / 6] >> (5 - bit % 6) & 1) != 0) pack[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
      }
      // Slot k of a unit holds pack (unit * 4 + k) modulo the pack count.
      Check(std::equal(pack, pack + kCdTextPackBytes, &packs[((unit * 4 + k) % n) * kCdTextPackBytes]));
    }
  }
}

void CheckPacks(const CdTextEncoder& encoder, const std::array<int32_t, kCdTextMaxBlocks>& languages, int32_t tracks) {
  const std::vector<uint8_t>& packs = encoder.Packs();
  Check(packs.size() % kCdTextPackBytes == 0 && !packs.empty());
  int previousBlock = -1;
  int expectedSequence = 0;
  std::array<int, kCdTextMaxBlocks> packsInBlock{};
  std::array<std::array<int, 16>, kCdTextMaxBlocks> typeCounts{};
  std::array<std::vector<uint8_t>, kCdTextMaxBlocks> sizeInfo;
  for (size_t at = 0; at < packs.size(); at += kCdTextPackBytes) {
    const uint8_t* pack = &packs[at];
    // Bytes 16 and 17 hold the complemented CRC of the pack, high byte first.
    const uint16_t crc = static_cast<uint16_t>(~CdTextCrc(pack));
    Check(pack[16] == (crc >> 8) && pack[17] == (crc & 0xFF));
    Check(pack[0] >= 0x80 && pack[0] <= 0x8F && (pack[3] & 0x80) == 0);
    const int block = (pack[3] >> 4) & 7;
    // Blocks come in ascending order, and only blocks that were given a language appear.
    Check(languages[block] >= 0 && block >= previousBlock);
    if (block != previousBlock) expectedSequence = 0;
    previousBlock = block;
    // Sequence numbers restart at 0 with each block and count up one pack at a time, to at most
    // 256 packs per block.
    Check(pack[2] == expectedSequence++ && ++packsInBlock[block] <= 256);
    ++typeCounts[block][pack[0] - 0x80];
    // The 12 payload bytes of each size-information pack are joined, so three packs give the 36
    // bytes checked below.
    if (pack[0] == kPackSizeInfo) sizeInfo[block].insert(sizeInfo[block].end(), pack + 4, pack + 16);
  }
  for (int block = 0; block < kCdTextMaxBlocks; ++block) {
    if (languages[block] < 0) {
      Check(packsInBlock[block] == 0);
      continue;
    }
    const std::vector<uint8_t>& size = sizeInfo[block];
    // Byte 2 is the track count, or 1 when none was set.
    Check(size.size() == 36 && size[2] == (tracks > 0 ? tracks : 1));
    for (int type = 0; type < 16; ++type) Check(size[4 + type] == typeCounts[block][type]);
    for (int other = 0; other < kCdTextMaxBlocks; ++other) {
      // Bytes 20 to 27 hold each block's last sequence number, its pack count minus one, and bytes
      // 28 to 35 hold the language codes. Both are 0 for unused blocks.
      Check(size[20 + other] == (languages[other] >= 0 ? packsInBlock[other] - 1 : 0));
      Check(size[28 + other] == (languages[other] >= 0 ? languages[other] : 0));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  CdTextEncoder encoder;
  std::array<int32_t, kCdTextMaxBlocks> languages;
  // -1 marks a block that has no language, matching what CheckPacks expects.
  languages.fill(-1);
  int32_t tracks = 0;
  Block0 block0;
  while (input.remaining_bytes() > 0) {
    // The range goes one value past each end of the block numbers so the encoder also sees blocks
    // it must refuse.
    const int32_t block = input.ConsumeIntegralInRange<int32_t>(-1, kCdTextMaxBlocks);
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: {
        const int32_t code = input.ConsumeIntegralInRange<int32_t>(-2, 0x80);
        // Only accepted calls are recorded, so the model matches what the encoder kept.
        if (encoder.SetLanguage(block, code) == 0) languages[static_cast<size_t>(block)] = code;
        break;
      }
      case 1: {
        const int32_t count = input.ConsumeIntegralInRange<int32_t>(-1, 100);
        if (encoder.SetTrackCount(count) == 0) tracks = count;
        break;
      }
      case 2: {
        const uint8_t type = input.PickValueInArray(kTypes);
        const int32_t track = input.ConsumeIntegralInRange<int32_t>(-1, 100);
        const std::string text = input.ConsumeRandomLengthString(300);
        if (encoder.SetText(block, type, track, text) == 0 && block == 0 && KindOf(type) >= 0) {
          block0.texts[KindOf(type)][track] = text;
        }
        break;
      }
      default:
        encoder.SetGenre(block, input.ConsumeIntegralInRange<int32_t>(-2, 30), input.ConsumeRandomLengthString(100));
        break;
    }
  }
  // A failed encode must leave neither packs nor units behind.
  if (encoder.Encode() != 0) {
    Check(encoder.Packs().empty() && encoder.Units().empty());
    return 0;
  }
  CheckPacks(encoder, languages, tracks);
  CheckUnits(encoder);
  // The read-back runs only when block 0 has a language, since the expected texts model block 0
  // alone.
  if (languages[0] >= 0) {
    const auto read = detail::ReadCdTextStrings(encoder.Packs());
    const auto expected = Expected(block0, tracks);
    Check(read.size() == expected.size());
    for (const auto& [track, entry] : expected) {
      const auto found = read.find(track);
      Check(found != read.end() && found->second.title == entry.title && found->second.performer == entry.performer &&
            found->second.isrc == entry.isrc);
    }
  }
  return 0;
}
