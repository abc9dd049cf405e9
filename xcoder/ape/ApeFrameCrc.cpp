#include "xcoder/ape/ApeFrameCrc.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <emmintrin.h>
#include <wmmintrin.h>
#define TONECAST_APE_CLMUL 1
#endif

namespace tonecast::xcoder::ape {
namespace {

constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320u;

using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

// Tables for eight bytes at a time ("slicing by 8").
CrcTables MakeCrcTables() {
  CrcTables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? kReflectedPolynomial ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (std::uint32_t i = 0; i < 256; ++i) {
    for (std::size_t s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
  return t;
}

#ifdef TONECAST_APE_CLMUL
// Folding with carry-less multiplication: a 128-bit block of the message is
// moved `distance` bits on by multiplying its two halves by x^(distance+32)
// and x^(distance-32) modulo the polynomial (in the bit-reflected order the
// CRC works in, one place up so that the 64x64 products line up).
constexpr std::uint32_t XPowerMod(unsigned power) {
  std::uint32_t r = 1;
  for (unsigned i = 0; i < power; ++i) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
  return r;
}
constexpr std::uint64_t FoldConstant(unsigned power) {
  std::uint64_t reflected = 0;
  const std::uint32_t v = XPowerMod(power);
  for (int i = 0; i < 32; ++i) {
    if ((v >> i) & 1) reflected |= std::uint64_t{1} << (31 - i);
  }
  return reflected << 1;
}
constexpr std::uint64_t kFold512Low = FoldConstant(512 + 32), kFold512High = FoldConstant(512 - 32);
constexpr std::uint64_t kFold128Low = FoldConstant(128 + 32), kFold128High = FoldConstant(128 - 32);

[[gnu::target("pclmul"), gnu::always_inline]] inline __m128i Fold(__m128i block, __m128i constants, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(block, constants, 0x00),
                                     _mm_clmulepi64_si128(block, constants, 0x11)),
                       next);
}

__m128i Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Folds four blocks in parallel 64 bytes at a time, then into one block,
// whose CRC (by table, with the running value `crc` already folded in) is the
// message's. Needs size >= 64.
[[gnu::target("pclmul")]] std::uint32_t FoldingCrc(const std::uint8_t* bytes, std::size_t size, std::uint32_t crc) {
  const __m128i fold512 = _mm_set_epi64x(static_cast<long long>(kFold512High), static_cast<long long>(kFold512Low));
  const __m128i fold128 = _mm_set_epi64x(static_cast<long long>(kFold128High), static_cast<long long>(kFold128Low));
  __m128i b0 = _mm_xor_si128(Load(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i b1 = Load(bytes + 16), b2 = Load(bytes + 32), b3 = Load(bytes + 48);
  bytes += 64;
  size -= 64;
  for (; size >= 64; bytes += 64, size -= 64) {
    b0 = Fold(b0, fold512, Load(bytes));
    b1 = Fold(b1, fold512, Load(bytes + 16));
    b2 = Fold(b2, fold512, Load(bytes + 32));
    b3 = Fold(b3, fold512, Load(bytes + 48));
  }
  b0 = Fold(Fold(Fold(b0, fold128, b1), fold128, b2), fold128, b3);
  for (; size >= 16; bytes += 16, size -= 16) b0 = Fold(b0, fold128, Load(bytes));
  std::uint8_t last[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), b0);
  return detail::TableCrc(bytes, size, detail::TableCrc(last, sizeof last, 0));
}

bool CpuHasClmul() {
  static const bool has = __builtin_cpu_supports("pclmul");
  return has;
}
#endif

}  // namespace

std::uint32_t detail::TableCrc(const std::uint8_t* bytes, std::size_t size, std::uint32_t crc) {
  static const CrcTables t = MakeCrcTables();
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const std::uint32_t lo = crc ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) |
                                    (static_cast<std::uint32_t>(bytes[i + 3]) << 24));
    const std::uint32_t hi = bytes[i + 4] | (bytes[i + 5] << 8) | (bytes[i + 6] << 16) |
                             (static_cast<std::uint32_t>(bytes[i + 7]) << 24);
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
          t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
  }
  for (; i < size; ++i) crc = t[0][(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::uint32_t PcmCrc(const std::int32_t* samples, std::size_t count, int bits_per_sample) {
  // The bytes go through a small buffer a piece at a time, the CRC running on.
  constexpr std::size_t kPieceSamples = 4096;
  std::uint8_t bytes[3 * kPieceSamples];
  const auto width = static_cast<std::size_t>(bits_per_sample / 8);
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t begin = 0; begin < count; begin += kPieceSamples) {
    const std::size_t n = std::min(kPieceSamples, count - begin);
    const std::int32_t* piece = samples + begin;
    std::uint8_t* const out = bytes;
    // A loop for each width, so that the compiler can vectorise each one.
    if (width == 1) {
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(piece[i] + 128);
    } else if (width == 2) {
      for (std::size_t i = 0; i < n; ++i) {
        const auto v = static_cast<std::uint32_t>(piece[i]);
        out[2 * i] = static_cast<std::uint8_t>(v);
        out[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
      }
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        const auto v = static_cast<std::uint32_t>(piece[i]);
        out[3 * i] = static_cast<std::uint8_t>(v);
        out[3 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        out[3 * i + 2] = static_cast<std::uint8_t>(v >> 16);
      }
    }
    const std::size_t size = n * width;
#ifdef TONECAST_APE_CLMUL
    if (size >= 64 && CpuHasClmul()) {
      crc = FoldingCrc(bytes, size, crc);
      continue;
    }
#endif
    crc = detail::TableCrc(bytes, size, crc);
  }
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace tonecast::xcoder::ape
