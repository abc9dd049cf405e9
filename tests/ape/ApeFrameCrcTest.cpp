// The frame CRC, by carry-less folding where the processor has it and by
// table otherwise, against a bit-at-a-time CRC-32.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "xcoder/ape/ApeFrameCrc.h"

namespace tonecast::xcoder::ape {
namespace {

std::uint32_t BitwiseCrc(const std::vector<std::int16_t>& samples, std::size_t count) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < count; ++i) {
    const auto v = static_cast<std::uint16_t>(samples[i]);
    for (const std::uint8_t byte : {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}) {
      crc ^= byte;
      for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
  }
  return crc ^ 0xFFFFFFFFu;
}

TEST(ApeFrameCrc, MatchesCrc32ForEveryLengthAroundTheFoldingSteps) {
  // "1234" as two samples: the standard check string's first bytes.
  EXPECT_EQ(PcmCrc(std::vector<std::int16_t>{0x3231, 0x3433}.data(), 2), 0x9BE3E0A3u);
  std::vector<std::int16_t> samples(70000);
  std::uint32_t state = 7;
  for (auto& s : samples) {
    state = state * 1664525u + 1013904223u;
    s = static_cast<std::int16_t>(state >> 16);
  }
  // Below, at and past the 64-byte minimum, the 64- and 16-byte steps and the tail.
  for (std::size_t count = 0; count <= 200; ++count) {
    ASSERT_EQ(PcmCrc(samples.data(), count), BitwiseCrc(samples, count)) << count << " samples";
  }
  for (const std::size_t count : {std::size_t{1000}, std::size_t{4099}, std::size_t{65536 + 7}, samples.size()}) {
    EXPECT_EQ(PcmCrc(samples.data(), count), BitwiseCrc(samples, count)) << count << " samples";
  }
  // All-ones bytes (dense folding products) and zeros.
  const std::vector<std::int16_t> ones(5000, -1), zeros(5000, 0);
  EXPECT_EQ(PcmCrc(ones.data(), ones.size()), BitwiseCrc(ones, ones.size()));
  EXPECT_EQ(PcmCrc(zeros.data(), zeros.size()), BitwiseCrc(zeros, zeros.size()));
}

}  // namespace
}  // namespace tonecast::xcoder::ape
