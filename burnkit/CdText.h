#pragma once
// CD-TEXT: album and track texts encoded as the 18-byte packs of the lead-in
// (pack type, track, sequence number, block/character position, 12 bytes of text,
// CRC-16), grouped four at a time into 96-byte units of R-W subchannel data.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "burnkit/BurnkitApi.h"

namespace tonecast::burnkit {

class CBurnerMtCdr;

enum CdTextPackType : uint8_t {
  kPackTitle = 0x80,
  kPackPerformer = 0x81,
  kPackSongwriter = 0x82,
  kPackComposer = 0x83,
  kPackArranger = 0x84,
  kPackMessage = 0x85,
  kPackDiscId = 0x86,
  kPackGenre = 0x87,
  kPackToc = 0x88,
  kPackToc2 = 0x89,
  kPackUpcIsrc = 0x8E,
  kPackSizeInfo = 0x8F,
};

inline constexpr int32_t kCdTextPackBytes = 18;
inline constexpr int32_t kCdTextUnitBytes = 96;
inline constexpr int32_t kCdTextMaxBlocks = 8;

// EBU language code of an English language name ("English" 0x09, ...); -1 for
// "Unknown", "Undefined" or a name not in the table.
BURNKIT_API int32_t CdTextLanguageCode(const char* name);
// Genre code (1-28) of a genre name ("Jazz") or CDDB category ("jazz"); -1 if none.
BURNKIT_API int32_t CdTextGenreCode(const char* nameOrCddbCategory);
// The name of a genre code ("Not Used" for -1); null outside the table.
BURNKIT_API const char* CdTextGenreName(int32_t code);
// CRC-16 (polynomial 0x1021, initial 0, MSB first) of the 16 bytes, not inverted.
BURNKIT_API uint16_t CdTextCrc(const uint8_t* bytes16);

class BURNKIT_API CdTextEncoder {
 public:
  CdTextEncoder();

  // --- filling: 0 on success, -1 for an argument out of range ---
  // A block is used when it has a language (EBU code 0..0x7F); -1 clears it.
  int32_t SetLanguage(int32_t block, int32_t languageCode);
  // Tracks 1..trackCount get items; at most 99.
  int32_t SetTrackCount(int32_t trackCount);
  // Text items: types 0x80-0x86 and 0x8E; track 0 is the album. Latin-1 bytes.
  int32_t SetText(int32_t block, uint8_t packType, int32_t track, const std::string& text);
  // Genre of the album: its code and an optional free text.
  int32_t SetGenre(int32_t block, int32_t genreCode, const std::string& text);

  // Builds the packs (size information and CRCs included) and the R-W units.
  // 0 on success, -1 when no block has a language or the packs exceed what a
  // block's 8-bit sequence numbers hold.
  int32_t Encode();
  const std::vector<uint8_t>& Packs() const { return packs_; }  // 18 bytes each
  const std::vector<uint8_t>& Units() const { return units_; }  // 96 bytes each
  int32_t PackCount() const { return static_cast<int32_t>(packs_.size() / kCdTextPackBytes); }
  int32_t UnitCount() const { return static_cast<int32_t>(units_.size() / kCdTextUnitBytes); }

 private:
  struct Block {
    int32_t language = -1;
    // items[type - 0x80][track]; present[...] says whether it was set.
    std::array<std::vector<std::string>, 16> items;
    std::array<std::vector<bool>, 16> present;
    int32_t genreCode = -1;
    std::string genreText;
  };
  void EncodeBlock(int32_t block, std::vector<uint8_t>* packs, std::array<int32_t, 16>* counts);

  int32_t trackCount_ = 0;
  std::array<Block, kCdTextMaxBlocks> blocks_;
  std::vector<uint8_t> packs_;
  std::vector<uint8_t> units_;
};

// Writes the encoded units into the lead-in of the session being written
// session-at-once (the cue sheet's lead-in entry must carry DATA FORM 0x41), with
// the recorder of `writer`, from the lead-in start up to the first pregap.
// 0 on success, 0xFFFFFFFF when the disc state cannot be read, 1 when a WRITE failed
// or there is nothing to write.
BURNKIT_API uint32_t WriteCdTextLeadIn(CBurnerMtCdr* writer, CdTextEncoder* encoder);

}  // namespace tonecast::burnkit
