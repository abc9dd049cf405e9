/*
 * Packs integers into big-endian byte arrays and reads them back, and converts CD addresses
 * between MSF (75 frames a second, 4500 a minute, 150 frames before LBA 0) and LBA.
 */
#include "burnkit/ByteOrder.h"

namespace tonecast::burnkit {

int32_t IntTo4Byte(int32_t value, uint8_t* out) {
  const auto v = static_cast<uint32_t>(value);
  out[0] = static_cast<uint8_t>(v >> 24);
  out[1] = static_cast<uint8_t>(v >> 16);
  out[2] = static_cast<uint8_t>(v >> 8);
  out[3] = static_cast<uint8_t>(v);
  return value;
}

int32_t IntTo3Byte(int32_t value, uint8_t* out) {
  const auto v = static_cast<uint32_t>(value);
  out[0] = static_cast<uint8_t>(v >> 16);
  out[1] = static_cast<uint8_t>(v >> 8);
  out[2] = static_cast<uint8_t>(v);
  return value;
}

int32_t IntTo2Byte(int32_t value, uint8_t* out) {
  const auto v = static_cast<uint32_t>(value);
  out[0] = static_cast<uint8_t>(v >> 8);
  out[1] = static_cast<uint8_t>(v);
  return value;
}

uint32_t Byte4ToLong(const uint8_t* in) {
  return (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | in[3];
}

uint32_t Byte2ToWord(const uint8_t* in) { return (uint32_t{in[0]} << 8) | in[1]; }

int32_t MsfToLba(int32_t m, int32_t s, int32_t f, int32_t flag) {
  if (m < 90 || flag != 0) {
    return m * 4500 + s * 75 + f - 150;
  }
  // Minutes from 90 upward with a zero flag are lead-in addresses: 99:59:74 gives 449999 − 450150
  // = −151.
  return m * 4500 + s * 75 + f - 450150;
}

int32_t LbaToMsf(int32_t lba, uint8_t* msf) {
  int32_t x = 0;
  if (lba >= -150) {
    x = lba + 150;
  } else if (lba >= -45150) {
    // Addresses below −150 wrap into the high minutes: −151 gives x = 449999, which is 99:59:74.
    x = lba + 450150;
  } else {
    msf[0] = msf[1] = msf[2] = 0xFF;
    return 0;
  }
  msf[0] = static_cast<uint8_t>(x / 4500);
  msf[1] = static_cast<uint8_t>((x % 4500) / 75);
  msf[2] = static_cast<uint8_t>(x % 75);
  // Returns 1 only when the address lies before minute 90, since 404850 + 150 = 90 × 4500.
  return lba < 404850 ? 1 : 0;
}

}  // namespace tonecast::burnkit
