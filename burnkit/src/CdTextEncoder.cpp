// CD-TEXT packs as the lead-in carries them (the CD-TEXT pack format of the Red
// Book's CD-TEXT extension, as MMC describes it for lead-in writing).
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "burnkit/CdText.h"

namespace tonecast::burnkit {
namespace {

// Each pack holds a 4-byte header, 12 payload bytes and the CRC in bytes 16 and 17.
constexpr int32_t kPayloadBytes = 12;
// The character position has four bits in header byte 3.
constexpr int32_t kMaxCharacterPosition = 15;

struct Language {
  const char* name;
  int32_t code;
};
constexpr Language kLanguages[] = {
    {"Chinese", 0x75},   {"Czech", 0x06},     {"Danish", 0x07},   {"Dutch", 0x1D},
    {"English", 0x09},   {"Finnish", 0x27},   {"French", 0x0F},   {"German", 0x08},
    {"Greek", 0x70},     {"Hungarian", 0x1B}, {"Italian", 0x15},  {"Japanese", 0x69},
    {"Korean", 0x65},    {"Norwegian", 0x1E}, {"Polish", 0x20},   {"Portuguese", 0x21},
    {"Russian", 0x56},   {"Slovene", 0x26},   {"Spanish", 0x0A},  {"Swedish", 0x28},
};

struct Genre {
  int32_t code;
  const char* name;
  const char* cddb;  // "" when no CDDB category maps to it
};
constexpr Genre kGenres[] = {
    {-1, "Not Used", ""},          {1, "Not Defined", "misc"},
    {2, "Adult Contemporary", ""}, {3, "Alternative Rock", ""},
    {4, "Children's Music", ""},   {5, "Classical", "classical"},
    {6, "Contemporary Christian", ""}, {7, "Country", "country"},
    {8, "Dance", ""},              {9, "Easy Listening", ""},
    {10, "Erotic", ""},            {11, "Folk", "folk"},
    {12, "Gospel", ""},            {13, "Hip Hop", ""},
    {14, "Jazz", "jazz"},          {15, "Latin", ""},
    {16, "Musical", ""},           {17, "New Age", "newage"},
    {18, "Opera", ""},             {19, "Operetta", ""},
    {20, "Pop Music", ""},         {21, "RAP", ""},
    {22, "Reggae", "reggae"},      {23, "Rock Music", "rock"},
    {24, "Rhythm & Blues", "blues"}, {25, "Sound Effects", ""},
    {26, "Spoken Word", ""},       {27, "Sound Track", "soundtrack"},
    {28, "World Music", ""},
};

// Text pack types are 0x80 to 0x86 and 0x8E; 0x87 (genre) and 0x8F (size information) are written
// as binary.
bool IsTextType(uint8_t type) { return (type >= 0x80 && type <= 0x86) || type == 0x8E; }

// Cuts items into packs of one block: type, track, sequence number, block and
// character position, 12 payload bytes; the CRC is added later.
class PackCutter {
 public:
  PackCutter(int32_t block, std::vector<uint8_t>* packs, std::array<int32_t, 16>* counts)
      : block_(block), packs_(packs), counts_(counts) {}

  // A text item continues in the free bytes of the open pack when the type is the same.
  void AddText(uint8_t type, int32_t track, const std::string& text) {
    // Items of different types never share a pack, so the open pack is finished first.
    if (open_ && openType_ != type) Close();
    int32_t sent = 0;
    // Each byte goes into the open pack. A full pack is closed and a new one opened, whose
    // character position is the number of this item's bytes already sent, capped at 15. A
    // 20-character title fills one pack with bytes 0–11 and opens the next at position 12.
    const auto put = [&](uint8_t byte) {
      if (!open_ || used_ == kPayloadBytes) {
        Close();
        Open(type, track, sent);
      }
      pack_[4 + used_++] = byte;
      ++sent;
    };
    for (const char c : text) put(static_cast<uint8_t>(c));
    // The terminating zero belongs to the item and may start a pack of its own.
    put(0);
  }

  // Binary items (genre, size information) fill packs of their own.
  void AddBinary(uint8_t type, const std::vector<uint8_t>& bytes, bool numberPieces) {
    // Binary items never share a pack with text. Each 12-byte piece is its own pack, with the last
    // one zero-padded by Open, and with numberPieces the piece index goes in the track byte.
    Close();
    int32_t piece = 0;
    for (size_t offset = 0; offset < bytes.size(); offset += kPayloadBytes, ++piece) {
      Open(type, numberPieces ? piece : 0, 0);
      const size_t n = std::min<size_t>(kPayloadBytes, bytes.size() - offset);
      std::memcpy(pack_ + 4, bytes.data() + offset, n);
      used_ = kPayloadBytes;
      Close();
    }
  }

  void Close() {
    if (!open_) return;
    packs_->insert(packs_->end(), pack_, pack_ + kCdTextPackBytes);
    // Counts are indexed by type − 0x80, so 0x8F lands at index 15.
    ++(*counts_)[openType_ - 0x80];
    open_ = false;
  }
  int32_t sequence() const { return sequence_; }

 private:
  void Open(uint8_t type, int32_t track, int32_t characterPosition) {
    std::memset(pack_, 0, sizeof pack_);
    pack_[0] = type;
    pack_[1] = static_cast<uint8_t>(track);
    // Sequence numbers rise by one per pack within this cutter, starting at 0.
    pack_[2] = static_cast<uint8_t>(sequence_++);
    // The block number sits in bits 4–6 and the character position in bits 0–3.
    pack_[3] = static_cast<uint8_t>(((block_ & 7) << 4) |
                                    std::min(characterPosition, kMaxCharacterPosition));
    openType_ = type;
    used_ = 0;
    open_ = true;
  }

  int32_t block_;
  std::vector<uint8_t>* packs_;
  std::array<int32_t, 16>* counts_;
  uint8_t pack_[kCdTextPackBytes] = {};
  uint8_t openType_ = 0;
  int32_t used_ = 0;
  bool open_ = false;
  int32_t sequence_ = 0;
};

}  // namespace

// Matches the English language name without regard to case; returns −1 when the name is not
// listed.
int32_t CdTextLanguageCode(const char* name) {
  if (name == nullptr) return -1;
  for (const Language& language : kLanguages) {
    if (::strcasecmp(language.name, name) == 0) return language.code;
  }
  return -1;
}

// Matches the display name or, where one is mapped, the CDDB category, both without regard to
// case; "data" is taken as code 1.
int32_t CdTextGenreCode(const char* nameOrCategory) {
  if (nameOrCategory == nullptr) return -1;
  for (const Genre& genre : kGenres) {
    if (::strcasecmp(genre.name, nameOrCategory) == 0) return genre.code;
    if (genre.cddb[0] != '\0' && ::strcasecmp(genre.cddb, nameOrCategory) == 0) return genre.code;
  }
  if (::strcasecmp(nameOrCategory, "data") == 0) return 1;
  return -1;
}

const char* CdTextGenreName(int32_t code) {
  for (const Genre& genre : kGenres) {
    if (genre.code == code) return genre.name;
  }
  return nullptr;
}

// CRC-16 with polynomial 0x1021, starting at 0, over the 16 bytes before the CRC field; Encode
// stores its complement.
uint16_t CdTextCrc(const uint8_t* bytes16) {
  uint16_t crc = 0;
  for (int i = 0; i < 16; ++i) {
    crc = static_cast<uint16_t>(crc ^ (bytes16[i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) != 0 ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                : static_cast<uint16_t>(crc << 1);
    }
  }
  return crc;
}

CdTextEncoder::CdTextEncoder() = default;

int32_t CdTextEncoder::SetLanguage(int32_t block, int32_t languageCode) {
  // −1 marks a block as unused; Encode skips any block with a negative language.
  if (block < 0 || block >= kCdTextMaxBlocks || languageCode < -1 || languageCode > 0x7F) return -1;
  blocks_[block].language = languageCode;
  return 0;
}

int32_t CdTextEncoder::SetTrackCount(int32_t trackCount) {
  if (trackCount < 0 || trackCount > 99) return -1;
  trackCount_ = trackCount;
  return 0;
}

int32_t CdTextEncoder::SetText(int32_t block, uint8_t packType, int32_t track,
                               const std::string& text) {
  // A zero byte ends a text item in the packs, so text that contains one is refused.
  if (block < 0 || block >= kCdTextMaxBlocks || !IsTextType(packType) || track < 0 ||
      track > 99 || text.find('\0') != std::string::npos) {
    return -1;
  }
  Block& b = blocks_[block];
  auto& items = b.items[packType - 0x80];
  auto& present = b.present[packType - 0x80];
  // The per-type lists grow to reach the track, and any tracks in between are marked absent.
  if (items.size() <= static_cast<size_t>(track)) {
    items.resize(static_cast<size_t>(track) + 1);
    present.resize(static_cast<size_t>(track) + 1, false);
  }
  items[track] = text;
  present[track] = true;
  return 0;
}

int32_t CdTextEncoder::SetGenre(int32_t block, int32_t genreCode, const std::string& text) {
  if (block < 0 || block >= kCdTextMaxBlocks || CdTextGenreName(genreCode) == nullptr ||
      text.find('\0') != std::string::npos) {
    return -1;
  }
  blocks_[block].genreCode = genreCode;
  blocks_[block].genreText = text;
  return 0;
}

// Emits one block's packs in rising type order, with the genre at the 0x87 slot, and closes the
// last pack at the end.
void CdTextEncoder::EncodeBlock(int32_t block, std::vector<uint8_t>* packs,
                                std::array<int32_t, 16>* counts) {
  const Block& b = blocks_[block];
  PackCutter cutter(block, packs, counts);
  const auto itemOf = [&](int type, int32_t track, bool* set) -> std::string {
    const auto& items = b.items[type - 0x80];
    const auto& present = b.present[type - 0x80];
    *set = static_cast<size_t>(track) < present.size() && present[track];
    return *set ? items[track] : std::string();
  };
  const auto anySet = [&](int type) {
    for (const bool set : b.present[type - 0x80]) {
      if (set) return true;
    }
    return false;
  };
  for (int type = 0x80; type <= 0x8E; ++type) {
    if (type == 0x87) {
      // Genre packs exist only for a positive code: the 2-byte code with the most significant byte
      // first, then the text and a zero.
      if (b.genreCode > 0) {
        std::vector<uint8_t> genre = {static_cast<uint8_t>(b.genreCode >> 8),
                                      static_cast<uint8_t>(b.genreCode)};
        genre.insert(genre.end(), b.genreText.begin(), b.genreText.end());
        genre.push_back(0);
        cutter.AddBinary(0x87, genre, false);
      }
      continue;
    }
    // A type with no item at all writes nothing; a type set for any track writes the album item
    // plus one item per track.
    if (!IsTextType(static_cast<uint8_t>(type)) || !anySet(type)) continue;
    bool albumSet = false;
    const std::string album = itemOf(type, 0, &albumSet);
    cutter.AddText(static_cast<uint8_t>(type), 0, album);  // empty when only tracks have one
    if (type == 0x86) continue;  // the disc identification is the album's only
    for (int32_t track = 1; track <= trackCount_; ++track) {
      bool set = false;
      const std::string text = itemOf(type, track, &set);
      // A track without its own item takes the album's, except for an ISRC, which
      // names one recording and must not be copied from the album's UPC/EAN.
      cutter.AddText(static_cast<uint8_t>(type), track, set || type == 0x8E ? text : album);
    }
  }
  cutter.Close();
}

// Encodes every used block, then appends each block's size information, which needs the last
// sequence numbers and languages of all blocks. It then computes every CRC and spreads the packs
// into subchannel units. Returns −1 when no block has a language or a block needs more than 256
// packs.
int32_t CdTextEncoder::Encode() {
  packs_.clear();
  units_.clear();
  struct BlockPacks {
    std::vector<uint8_t> packs;
    std::array<int32_t, 16> counts{};
  };
  std::array<BlockPacks, kCdTextMaxBlocks> perBlock;
  uint8_t lastSequence[kCdTextMaxBlocks] = {};
  uint8_t languages[kCdTextMaxBlocks] = {};
  bool any = false;
  for (int32_t block = 0; block < kCdTextMaxBlocks; ++block) {
    if (blocks_[block].language < 0) continue;
    any = true;
    EncodeBlock(block, &perBlock[block].packs, &perBlock[block].counts);
    // The three size-information packs count themselves.
    perBlock[block].counts[0x0F] += 3;
    // Three size packs hold the 36 bytes of size information, 12 bytes each.
    const size_t total = perBlock[block].packs.size() / kCdTextPackBytes + 3;
    // The sequence number is one byte, so a block holds at most 256 packs, numbered 0 to 255.
    if (total > 256) return -1;
    lastSequence[block] = static_cast<uint8_t>(total - 1);
    languages[block] = static_cast<uint8_t>(blocks_[block].language);
  }
  if (!any) return -1;
  for (int32_t block = 0; block < kCdTextMaxBlocks; ++block) {
    if (blocks_[block].language < 0) continue;
    BlockPacks& bp = perBlock[block];
    std::vector<uint8_t> size(36, 0);
    size[0] = 0;  // ISO 8859-1
    size[1] = 1;
    // The first track is 1 and the last is the track count, at least 1.
    size[2] = static_cast<uint8_t>(trackCount_ > 0 ? trackCount_ : 1);
    size[3] = 0;
    // Bytes 4–19 give the pack count of each type from 0x80 to 0x8F.
    for (int type = 0; type < 16; ++type) size[4 + type] = static_cast<uint8_t>(bp.counts[type]);
    std::memcpy(&size[20], lastSequence, 8);
    std::memcpy(&size[28], languages, 8);
    std::array<int32_t, 16> ignored{};
    // Continue the block's sequence numbers after its text packs.
    std::vector<uint8_t> sizePacks;
    PackCutter tail(block, &sizePacks, &ignored);
    tail.AddBinary(0x8F, size, true);
    // The tail cutter numbered its packs from 0, so they are renumbered to follow the text packs:
    // 10 text packs give size packs 10, 11 and 12.
    const auto firstSequence = static_cast<uint8_t>(bp.packs.size() / kCdTextPackBytes);
    for (size_t p = 0; p < sizePacks.size(); p += kCdTextPackBytes) {
      sizePacks[p + 2] = static_cast<uint8_t>(firstSequence + p / kCdTextPackBytes);
    }
    bp.packs.insert(bp.packs.end(), sizePacks.begin(), sizePacks.end());
    packs_.insert(packs_.end(), bp.packs.begin(), bp.packs.end());
  }
  for (size_t p = 0; p < packs_.size(); p += kCdTextPackBytes) {
    // The complemented CRC goes into bytes 16 and 17, high byte first.
    const uint16_t crc = static_cast<uint16_t>(~CdTextCrc(&packs_[p]));
    packs_[p + 16] = static_cast<uint8_t>(crc >> 8);
    packs_[p + 17] = static_cast<uint8_t>(crc);
  }
  // Units of four packs; the count makes the pack sequence repeat whole.
  const size_t n = packs_.size() / kCdTextPackBytes;
  // Packs are repeated until the total is a multiple of four. For example, 8 packs give 2 units, 6
  // packs (n mod 4 = 2) give 3 units holding them twice, and 5 packs give 5 units holding them
  // four times.
  const size_t units = n % 4 == 0 ? n / 4 : (n % 4 == 2 ? n / 2 : n);
  units_.assign(units * kCdTextUnitBytes, 0);
  for (size_t unit = 0; unit < units; ++unit) {
    for (size_t k = 0; k < 4; ++k) {
      // The modulo wraps back to the first pack when the units outrun the pack list.
      const uint8_t* pack = &packs_[((unit * 4 + k) % n) * kCdTextPackBytes];
      // Pack k of the unit occupies the 24 bytes starting at k × 24.
      uint8_t* out = &units_[unit * kCdTextUnitBytes + k * 24];
      // 144 bits as 24 six-bit symbols in the R-W bits of the subchannel bytes.
      for (int symbol = 0; symbol < 24; ++symbol) {
        uint8_t value = 0;
        for (int bit = 0; bit < 6; ++bit) {
          const int position = symbol * 6 + bit;
          // Bits are taken most significant first, pack byte by pack byte, and each symbol fills
          // the low six bits of its output byte.
          const int b = (pack[position / 8] >> (7 - position % 8)) & 1;
          value = static_cast<uint8_t>(value << 1 | b);
        }
        out[symbol] = value;
      }
    }
  }
  // Returns 0 on success; packs_ and units_ then hold the result.
  return 0;
}

}  // namespace tonecast::burnkit
