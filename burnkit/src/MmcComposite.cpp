// Composite MMC operations: mode page walk, capabilities, speed lists, polling.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "burnkit/BurnerScsi.h"
#include "burnkit/ByteOrder.h"

namespace tonecast::burnkit {
namespace {

// Mode data is read into fixed 256-byte buffers, so each page offset is checked against this size.
constexpr int32_t kModeBufferSize = 256;
constexpr int32_t kModeHeader10 = 8;  // MODE SENSE(10) parameter header
// A drive answering with more write-speed descriptors than this is not believed.
constexpr uint32_t kMaxSpeedDescriptors = 1024;

}  // namespace

// Sets *length to the bytes a full read of the page needs, capped at 256. Returns 1 only when the
// page exists with a nonzero length.
int32_t CBurnerScsi::HasModePage(int32_t page, const char* /*name*/, int32_t* length) {
  page &= 0x3F;
  int32_t allocation = kModeBufferSize;
  *length = 0;
  uint8_t buffer[kModeBufferSize];
  uint32_t modeLength = 0;
  uint32_t blockDescriptors = 0;
  uint32_t pageLength = 0;
  // If the first pass finds a zero page length, the second asks for only the header, the block
  // descriptors and the 2-byte page header.
  for (int pass = 0; pass < 2; ++pass) {
    std::memset(buffer, 0, sizeof buffer);
    TestUnitReady();
    if (ModeSenseG1(buffer, allocation, page, 0) != S_OK) {
      return 0;
    }
    // The mode data length leaves out its own two bytes, hence the +2.
    modeLength = Byte2ToWord(buffer);
    TestUnitReady();
    // The buffer holds 256 bytes whatever length the drive claims.
    const int32_t second = std::min<int32_t>(static_cast<int32_t>(modeLength) + 2, kModeBufferSize);
    if (ModeSenseG1(buffer, second, page, 0) != S_OK) {
      return 0;
    }
    blockDescriptors = Byte2ToWord(buffer + 6);
    if (blockDescriptors + kModeHeader10 + 2 > kModeBufferSize) {
      return 0;
    }
    // The page starts after the 8-byte header and the block descriptors, and its second byte is
    // the page length.
    pageLength = buffer[kModeHeader10 + 1 + blockDescriptors];
    if (pageLength == 0 && pass == 0) {
      allocation = static_cast<int32_t>(blockDescriptors) + 10;
      continue;
    }
    break;
  }
  if ((buffer[kModeHeader10 + blockDescriptors] & 0x3F) != page) {
    return 0;
  }
  // Mode data length 26, no block descriptors and page length 20 give max(28, 30) = 30.
  const int32_t wanted = std::max<int32_t>(static_cast<int32_t>(modeLength) + 2,
                                           static_cast<int32_t>(pageLength + blockDescriptors) + 10);
  *length = std::min(wanted, kModeBufferSize);
  return pageLength != 0 ? 1 : 0;
}

int32_t CBurnerScsi::GetModeParams(int32_t page, const char* name, uint8_t* buf, uint8_t pc,
                                   int32_t* length) {
  if (HasModePage(page, name, length) == 0) {
    return 0;
  }
  if (buf != nullptr) {
    // buf must hold 256 bytes, because it is cleared to that size whatever *length is.
    std::memset(buf, 0, kModeBufferSize);
    TestUnitReady();
    if (ModeSenseG1(buf, *length, page, pc) != S_OK) {
      return 0;
    }
  }
  return 1;
}

int32_t CBurnerScsi::SetModeParams(const char* /*name*/, uint8_t* data, int32_t len,
                                   int32_t savePages, int32_t /*unused*/) {
  TestUnitReady();
  // Tries with SP set first, so the drive also saves the pages. Without savePages, or if that try
  // fails, it sends again with PF only.
  if (savePages != 0 && ModeSelectG1(data, len, 1, 1) == S_OK) {
    return 1;
  }
  TestUnitReady();
  return ModeSelectG1(data, len, 0, 1) == S_OK ? 1 : 0;
}

CDMODEPAGE2A* CBurnerScsi::GetCapabilities(uint8_t* dst, uint8_t pc) {
  uint8_t buffer[kModeBufferSize];
  int32_t length = 0;
  if (GetModeParams(0x2A, "CD capabilities", buffer, pc, &length) == 0 || length == 0) {
    return nullptr;
  }
  const uint32_t blockDescriptors = Byte2ToWord(buffer + 6);
  // Checked before the page is addressed: a pointer past the buffer is already wrong.
  if (kModeHeader10 + blockDescriptors + 16 > kModeBufferSize) {
    return nullptr;
  }
  const uint8_t* page = buffer + kModeHeader10 + blockDescriptors;
  // Page lengths of 15 or less are rejected, as are nonzero read speeds below 176.
  if (page[1] <= 15) {
    return nullptr;
  }
  const uint32_t maxRead = Byte2ToWord(page + kCapsMaxReadSpeed);
  const uint32_t currentRead = Byte2ToWord(page + kCapsCurrentReadSpeed);
  if ((maxRead != 0 && maxRead < 176) || (currentRead != 0 && currentRead < 176)) {
    return nullptr;
  }
  // Copies from the page header to the reported end. With a null dst the copy is allocated and
  // must be freed by ReleaseCapabilities. Otherwise dst must hold copy bytes.
  const int32_t copy = length - static_cast<int32_t>(blockDescriptors) - kModeHeader10;
  if (copy <= 0) {
    return nullptr;
  }
  CDMODEPAGE2A* out = nullptr;
  if (dst == nullptr) {
    out = new (std::nothrow) CDMODEPAGE2A{};
    if (out == nullptr) {
      return nullptr;
    }
  } else {
    out = reinterpret_cast<CDMODEPAGE2A*>(dst);
  }
  std::memcpy(out, page, static_cast<size_t>(copy));
  return out;
}

void CBurnerScsi::ReleaseCapabilities(CDMODEPAGE2A* page) { delete page; }

int32_t CBurnerScsi::GetSpeed(int32_t* read, int32_t* write) {
  uint8_t buffer[kModeBufferSize];
  int32_t length = 0;
  if (GetModeParams(0x2A, "CD capabilities", buffer, 0, &length) == 0) {
    return E_FAIL;
  }
  const uint32_t blockDescriptors = Byte2ToWord(buffer + 6);
  // Checks that the current write speed field is inside the buffer before reading either speed.
  if (kModeHeader10 + blockDescriptors + kCapsCurrentWriteSpeed + 2 > kModeBufferSize) {
    return E_FAIL;
  }
  const uint8_t* page = buffer + kModeHeader10 + blockDescriptors;
  if (read != nullptr) {
    *read = static_cast<int32_t>(Byte2ToWord(page + kCapsCurrentReadSpeed));
  }
  if (write != nullptr) {
    *write = static_cast<int32_t>(Byte2ToWord(page + kCapsCurrentWriteSpeed));
  }
  return S_OK;
}

int32_t CBurnerScsi::GetWriteSpeeds(uint32_t* speeds, int32_t max) {
  // GET PERFORMANCE, write speed descriptors (type 3): an 8-byte header whose length
  // field leaves out its own 4 bytes, then 16-byte descriptors.
  std::vector<uint8_t> reply(24, 0);
  if (GetPerformace(reply.data(), 24, 0, 1, 3) != S_OK) {
    return 0;
  }
  const uint32_t dataLength = Byte4ToLong(reply.data());
  // The length must cover whole 16-byte descriptors, at least one. Three descriptors give 52,
  // which means a 56-byte reply.
  if (dataLength < 4 || (dataLength - 4) % 16 != 0 || dataLength + 4 < 24) {
    return 0;
  }
  const uint32_t descriptors = (dataLength - 4) / 16;
  if (descriptors > kMaxSpeedDescriptors) {
    return 0;
  }
  // Asks again only when there is more than one descriptor.
  if (dataLength + 4 != 24) {
    reply.assign(dataLength + 4, 0);
    if (GetPerformace(reply.data(), static_cast<int32_t>(reply.size()), 0,
                      static_cast<uint16_t>(descriptors), 3) != S_OK) {
      return 0;
    }
  }
  for (uint32_t i = 0; i < descriptors && static_cast<int32_t>(i) < max; ++i) {
    // The write speed is the last 4 bytes of each descriptor.
    speeds[i] = Byte4ToLong(reply.data() + 8 + i * 16 + 12);
  }
  // Returns the drive's count even when max is smaller, so callers can see that only max entries
  // were filled.
  return static_cast<int32_t>(descriptors);
}

int32_t CBurnerScsi::WaitUnitReady(int32_t ms) {
  if (TestUnitReady() == S_OK || TestUnitReady() == S_OK) {
    return S_OK;
  }
  // Time is counted by iterations, not by a clock. An ms of 1000 allows 10 more tries, each
  // followed by 100 ms of sleep.
  for (int32_t waited = 0; waited < ms; waited += 100) {
    if (TestUnitReady() == S_OK) {
      return S_OK;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return E_FAIL;
}

// Tries TEST UNIT READY up to tries times without sleeping and continues either way. Success needs
// READ DISC INFORMATION within tries/2 attempts, so tries below 2 always fails.
int32_t CBurnerScsi::WaitFix(int32_t tries) {
  for (int32_t i = 0; i < tries; ++i) {
    if (TestUnitReady() == S_OK) {
      break;
    }
  }
  for (int32_t i = 0; i < tries / 2; ++i) {
    uint8_t info[42] = {};
    if (ReadDiskInfo(info, sizeof info) == S_OK) {
      return S_OK;
    }
  }
  return E_FAIL;
}

int32_t CBurnerScsi::IsAtapi() {
  TestUnitReady();
  uint8_t header[8] = {};
  // Returns 1 when the drive accepts MODE SENSE(10) for all pages with an 8-byte allocation.
  return ModeSenseG1(header, sizeof header, 0x3F, 0) == S_OK ? 1 : 0;
}

}  // namespace tonecast::burnkit
