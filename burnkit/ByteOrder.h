#pragma once
// Big-endian field helpers for CDBs and MMC replies, and MSF <-> LBA conversion
// (75 sectors per second; LBA 0 is MSF 00:02:00, Red Book).
#include <cstdint>

#include "burnkit/BurnkitApi.h"

namespace tonecast::burnkit {

// Store the low 4, 3 or 2 bytes of `value` most significant first; return `value`.
BURNKIT_API int32_t IntTo4Byte(int32_t value, uint8_t* out);
BURNKIT_API int32_t IntTo3Byte(int32_t value, uint8_t* out);
BURNKIT_API int32_t IntTo2Byte(int32_t value, uint8_t* out);
BURNKIT_API uint32_t Byte4ToLong(const uint8_t* in);
BURNKIT_API uint32_t Byte2ToWord(const uint8_t* in);

// m*4500 + s*75 + f - 150; from 90:00:00 on (unless flag) MSF stands for negative
// addresses (lead-in) and 450150 is taken off instead.
BURNKIT_API int32_t MsfToLba(int32_t m, int32_t s, int32_t f, int32_t flag);
// Writes M, S, F to msf[0..2]. Result 1 when the address is below 90 minutes, else 0;
// addresses below -45150 give FF:FF:FF and 0.
BURNKIT_API int32_t LbaToMsf(int32_t lba, uint8_t* msf);

}  // namespace tonecast::burnkit
