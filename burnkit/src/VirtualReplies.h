#pragma once
// Building the virtual recorder's answers: GOOD status, CHECK CONDITION with
// fixed-format sense (SPC), and data-in replies cut to the allocation length.
#include <algorithm>
#include <cstring>
#include <vector>

#include "burnkit/BurnerScsi.h"

namespace tonecast::burnkit::detail {

// Sense keys of SPC.
inline constexpr uint8_t kNotReady = 0x02;
inline constexpr uint8_t kMediumError = 0x03;
inline constexpr uint8_t kIllegalRequest = 0x05;

inline ScsiReply Good() {
  ScsiReply reply;
  reply.result = S_OK;
  return reply;
}

inline ScsiReply Check(uint8_t key, uint8_t asc, uint8_t ascq) {
  ScsiReply reply;
  reply.result = E_FAIL;
  reply.checkCondition = true;
  reply.sense.bytes[0] = 0x70;  // current error, fixed format
  reply.sense.bytes[2] = key;
  reply.sense.bytes[7] = 10;    // additional sense length
  reply.sense.bytes[12] = asc;
  reply.sense.bytes[13] = ascq;
  reply.senseLength = 18;
  return reply;
}

inline ScsiReply InvalidCdbField() { return Check(kIllegalRequest, 0x24, 0x00); }
inline ScsiReply InvalidParameterField() { return Check(kIllegalRequest, 0x26, 0x00); }
inline ScsiReply InvalidWriteAddress() { return Check(kIllegalRequest, 0x21, 0x02); }
inline ScsiReply LbaOutOfRange() { return Check(kIllegalRequest, 0x21, 0x00); }
inline ScsiReply CommandSequenceError() { return Check(kIllegalRequest, 0x2C, 0x00); }
inline ScsiReply InvalidOpcode() { return Check(kIllegalRequest, 0x20, 0x00); }
inline ScsiReply IncompatibleFormat() { return Check(kIllegalRequest, 0x30, 0x05); }
inline ScsiReply WriteError() { return Check(kMediumError, 0x0C, 0x00); }

// Copies as much of `data` as the host allocated; the rest of its buffer is zeroed.
inline ScsiReply DataReply(const SCSICMD& command, const std::vector<uint8_t>& data) {
  if ((command.flags & kScsiDataIn) == 0 || command.buffer == nullptr || command.length < 0) {
    return InvalidCdbField();
  }
  const size_t length = static_cast<size_t>(command.length);
  const size_t count = std::min(length, data.size());
  std::memcpy(command.buffer, data.data(), count);
  std::memset(command.buffer + count, 0, length - count);
  return Good();
}

inline uint32_t Be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }
inline uint32_t Be24(const uint8_t* p) { return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]; }
inline uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void Put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

}  // namespace tonecast::burnkit::detail
