/*
 * Builds raw CD sectors. Each gets a sync pattern and a BCD minute-second-frame header computed
 * from the LBA, followed by the payload. Mode 1 adds the EDC checksum and the P and Q parity of
 * ECMA-130; mode 2 gets an EDC only for a full form 2 payload. The lookup tables behind both
 * checks are built once, on first use, by GetTables. Each encoder clears the whole sector first,
 * so any byte it does not write stays zero.
 */
#include "burnkit/src/SectorEncoder.h"

#include <array>
#include <cstring>

namespace tonecast::burnkit::detail {
namespace {

struct Tables {
  std::array<uint8_t, 256> eccForward{};
  std::array<uint8_t, 256> eccBackward{};
  std::array<uint32_t, 256> edc{};
  Tables() {
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t j = (i << 1) ^ ((i & 0x80) != 0 ? 0x11D : 0);
      eccForward[i] = static_cast<uint8_t>(j);
      eccBackward[i ^ j] = static_cast<uint8_t>(i);
      uint32_t crc = i;
      for (int bit = 0; bit < 8; ++bit) {
        crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xD8018001u : 0);
      }
      edc[i] = crc;
    }
  }
};

// A function-local static, so the tables are built on the first call and that initialization is
// thread-safe.
const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

// Converts two decimal digits to BCD, so 42 becomes 0x42; only values 0 to 99 fit.
uint8_t ToBcd(int value) { return static_cast<uint8_t>(((value / 10) << 4) | (value % 10)); }

// Reed-Solomon product code of ECMA-130 annex A over the 2340 bytes from the header.
void ComputeEcc(const uint8_t* source, int majorCount, int minorCount, int majorMult,
                int minorInc, uint8_t* dest) {
  const Tables& tables = GetTables();
  const int size = majorCount * minorCount;
  for (int major = 0; major < majorCount; ++major) {
    // Starting byte of this parity column. For P (majorMult 2) it is simply major; for Q
    // (majorMult 86), major 5 starts at 2 * 86 + 1 = 173. Indexes then step by minorInc and wrap
    // at size, which is 2064 for P and 2236 for Q.
    int index = (major >> 1) * majorMult + (major & 1);
    uint8_t eccA = 0;
    uint8_t eccB = 0;
    for (int minor = 0; minor < minorCount; ++minor) {
      const uint8_t value = source[index];
      index += minorInc;
      if (index >= size) {
        index -= size;
      }
      eccA ^= value;
      eccB ^= value;
      eccA = tables.eccForward[eccA];
    }
    eccA = tables.eccBackward[tables.eccForward[eccA] ^ eccB];
    dest[major] = eccA;
    // Two parity bytes per column, majorCount apart: P fills 172 bytes from 2076 to 2247, and Q
    // fills 104 bytes from 2248 to 2351.
    dest[major + majorCount] = static_cast<uint8_t>(eccA ^ eccB);
  }
}

void StoreLittleEndian(uint32_t value, uint8_t* out) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
  out[3] = static_cast<uint8_t>(value >> 24);
}

}  // namespace

uint32_t ComputeEdc(const uint8_t* data, int length) {
  const Tables& tables = GetTables();
  uint32_t edc = 0;
  for (int i = 0; i < length; ++i) {
    edc = (edc >> 8) ^ tables.edc[(edc ^ data[i]) & 0xFF];
  }
  return edc;
}

void WriteSyncAndHeader(int32_t lba, uint8_t mode, uint8_t* raw) {
  raw[0] = 0x00;
  std::memset(raw + 1, 0xFF, 10);
  raw[11] = 0x00;
  // Addresses are shifted by 150 frames, so LBA 0 gives 150, written as 00:02:00 in minute, second
  // and frame.
  const int32_t absolute = lba + 150;
  raw[12] = ToBcd(absolute / 4500);
  raw[13] = ToBcd((absolute / 75) % 60);
  raw[14] = ToBcd(absolute % 75);
  raw[15] = mode;
}

void EncodeMode1Sector(int32_t lba, const uint8_t* user2048, uint8_t* raw) {
  std::memset(raw, 0, kRawSectorSize);
  WriteSyncAndHeader(lba, 1, raw);
  std::memcpy(raw + 16, user2048, 2048);
  // The EDC covers bytes 0-2063 (sync, header and user data) and is stored little-endian at 2064;
  // bytes 2068-2075 stay zero from the memset.
  StoreLittleEndian(ComputeEdc(raw, 2064), raw + 2064);
  ComputeEcc(raw + 12, 86, 24, 2, 86, raw + 2076);   // P parity
  ComputeEcc(raw + 12, 52, 43, 86, 88, raw + 2248);  // Q parity
}

void EncodeMode2Sector(int32_t lba, const uint8_t* payload, int count, uint8_t* raw) {
  std::memset(raw, 0, kRawSectorSize);
  WriteSyncAndHeader(lba, 2, raw);
  std::memcpy(raw + 16, payload, static_cast<size_t>(count));
  // Byte 18 is the third payload byte, and its 0x20 bit selects form 2. Any payload other than a
  // full 2332-byte form 2 one gets neither EDC nor ECC.
  const bool form2 = (raw[18] & 0x20) != 0;
  if (count == 2332 && form2) {
    StoreLittleEndian(ComputeEdc(raw + 16, 2332), raw + 2348);
  }
}

}  // namespace tonecast::burnkit::detail
