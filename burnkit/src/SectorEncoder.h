#pragma once
// Turning user data into raw 2352-byte CD sectors as a recorder does (ECMA-130):
// sync pattern, header, EDC and the P/Q parity of Mode 1.
#include <cstdint>

namespace tonecast::burnkit::detail {

inline constexpr int kRawSectorSize = 2352;

// 2048 bytes of user data into a Mode 1 sector at `lba`.
void EncodeMode1Sector(int32_t lba, const uint8_t* user2048, uint8_t* raw2352);
// Mode 2 sector at `lba` from the bytes after the header (subheader on), `count`
// of them (2332 or 2336); when the subheader marks Form 2 the EDC is added for
// 2332-byte input.
void EncodeMode2Sector(int32_t lba, const uint8_t* payload, int count, uint8_t* raw2352);
// Sync pattern and header (BCD MSF, mode) of a data sector.
void WriteSyncAndHeader(int32_t lba, uint8_t mode, uint8_t* raw2352);
uint32_t ComputeEdc(const uint8_t* data, int length);

}  // namespace tonecast::burnkit::detail
