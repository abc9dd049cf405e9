// The frame CRC, by carry-less folding where the processor has it and by
// table otherwise, against a bit-at-a-time CRC-32 of the samples' WAV bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "xcoder/ape/ApeFrameCrc.h"

namespace tonecast::xcoder::ape {
namespace {

std::uint32_t BitwiseCrc(const std::vector<std::int32_t>& samples, std::size_t count, int bits) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < count; ++i) {
    // WAV keeps 8-bit samples unsigned, wider ones signed little-endian.
    const auto v = static_cast<std::uint32_t>(bits == 8 ? samples[i] + 128 : samples[i]);
    for (int b = 0; b < bits / 8; ++b) {
      crc ^= (v >> (8 * b)) & 0xFF;
      for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
  }
  return crc ^ 0xFFFFFFFFu;
}

TEST(ApeFrameCrc, MatchesCrc32ForEveryWidthAndLengthAroundTheFoldingSteps) {
  // "1234" as two 16-bit samples, and as four 8-bit ones: the standard check string's first bytes.
  EXPECT_EQ(PcmCrc(std::vector<std::int32_t>{0x3231, 0x3433}.data(), 2, 16), 0x9BE3E0A3u);
  EXPECT_EQ(PcmCrc(std::vector<std::int32_t>{0x31 - 128, 0x32 - 128, 0x33 - 128, 0x34 - 128}.data(), 4, 8),
            0x9BE3E0A3u);
  for (const int bits : {8, 16, 24}) {
    SCOPED_TRACE(std::to_string(bits) + "-bit");
    std::vector<std::int32_t> samples(70000);
    std::uint32_t state = 7;
    for (auto& s : samples) {
      state = state * 1664525u + 1013904223u;
      s = static_cast<std::int32_t>(state) >> (32 - bits);  // the whole signed range of the width
    }
    // Below, at and past the 64-byte minimum, the 64- and 16-byte steps, the
    // tail, and runs over the pieces the samples are packed in.
    for (std::size_t count = 0; count <= 200; ++count) {
      ASSERT_EQ(PcmCrc(samples.data(), count, bits), BitwiseCrc(samples, count, bits)) << count << " samples";
    }
    for (const std::size_t count : {std::size_t{1000}, std::size_t{4096}, std::size_t{4099}, std::size_t{65536 + 7},
                                    samples.size()}) {
      EXPECT_EQ(PcmCrc(samples.data(), count, bits), BitwiseCrc(samples, count, bits)) << count << " samples";
    }
    // All-ones bytes (dense folding products) and zeros.
    const std::vector<std::int32_t> ones(5000, bits == 8 ? 127 : -1), zeros(5000, 0);
    EXPECT_EQ(PcmCrc(ones.data(), ones.size(), bits), BitwiseCrc(ones, ones.size(), bits));
    EXPECT_EQ(PcmCrc(zeros.data(), zeros.size(), bits), BitwiseCrc(zeros, zeros.size(), bits));
  }
}

}  // namespace
}  // namespace tonecast::xcoder::ape
