#include "filters/framefx/RowReversal.h"

#include <algorithm>
#include <cstdlib>  // _byteswap_uint64 where the compiler has no builtin
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TONECAST_X86_VECTORS 1
#endif

namespace tonecast::framefx {
namespace {

uint64_t ByteSwapped(uint64_t word) {
#if defined(_MSC_VER)
  return _byteswap_uint64(word);
#else
  return __builtin_bswap64(word);
#endif
}

uint64_t LoadWord(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

void StoreWord(uint8_t* bytes, uint64_t word) { std::memcpy(bytes, &word, sizeof word); }

// Eight bytes from each end at a time; what is left in the middle byte by byte.
void ReverseBytesByWords(uint8_t* left, uint8_t* right) {
  while (right - left >= 16) {
    const uint64_t head = LoadWord(left), tail = LoadWord(right - 8);
    StoreWord(left, ByteSwapped(tail));
    StoreWord(right - 8, ByteSwapped(head));
    left += 8;
    right -= 8;
  }
  std::reverse(left, right);
}

// Writes the `count` pixels of `source` into `target` in reverse order. Each
// pixel goes as one four-byte copy whose extra byte the next pixel overwrites;
// the last goes as three bytes so nothing past `target` is touched. `source`
// must have one readable byte past its pixels.
void ReversePixelsByWords(uint8_t* target, const uint8_t* source, int count) {
  for (int i = 0; i + 1 < count; ++i) std::memcpy(target + 3 * i, source + 3 * (count - 1 - i), 4);
  if (count > 0) std::memcpy(target + 3 * (count - 1), source, 3);
}

#if TONECAST_X86_VECTORS
__attribute__((target("avx2"))) void ReverseBytesAvx2(uint8_t* left, uint8_t* right) {
  // Bytes reversed inside each 16-byte lane, then the two lanes exchanged.
  const __m256i reversed_lanes = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,  //
                                                  15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  while (right - left >= 64) {
    const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(left));
    const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(right - 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(left),
                        _mm256_permute4x64_epi64(_mm256_shuffle_epi8(tail, reversed_lanes), 0x4E));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(right - 32),
                        _mm256_permute4x64_epi64(_mm256_shuffle_epi8(head, reversed_lanes), 0x4E));
    left += 32;
    right -= 32;
  }
  ReverseBytesByWords(left, right);
}

// Five pixels (fifteen bytes) at a time: each sixteen-byte store carries one
// byte too many, which the next store overwrites; the last pixels go by words.
__attribute__((target("ssse3"))) void ReversePixelsSsse3(uint8_t* target, const uint8_t* source, int count) {
  const __m128i five_reversed = _mm_setr_epi8(12, 13, 14, 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2, 15);
  int done = 0;
  // A sixteen-byte store at pixel `done` must end inside the target: 3 * done + 16 <= 3 * count.
  for (; 3 * done + 16 <= 3 * count; done += 5) {
    const __m128i five = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 3 * (count - done - 5)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 3 * done), _mm_shuffle_epi8(five, five_reversed));
  }
  ReversePixelsByWords(target + 3 * done, source, count - done);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

void ReversePixelsInto(uint8_t* target, const uint8_t* source, int count) {
#if TONECAST_X86_VECTORS
  if (HasSsse3()) return ReversePixelsSsse3(target, source, count);
#endif
  ReversePixelsByWords(target, source, count);
}

}  // namespace

void ReverseBytes(uint8_t* row, int length) {
  if (length < 2) return;
#if TONECAST_X86_VECTORS
  if (HasAvx2()) return ReverseBytesAvx2(row, row + length);
#endif
  ReverseBytesByWords(row, row + length);
}

// Blocks from both ends are copied aside and written back crosswise, then the
// middle, so that no pixel is overwritten before it has been read.
void ReverseThreeBytePixels(uint8_t* row, int pixels) {
  constexpr int kBlock = 128;
  uint8_t scratch[2 * 3 * kBlock + 1];
  uint8_t* const left_copy = scratch;
  uint8_t* const right_copy = scratch + 3 * kBlock;
  int left = 0, right = pixels;  // pixels [left, right) still to do
  for (; right - left >= 2 * kBlock; left += kBlock, right -= kBlock) {
    std::memcpy(left_copy, row + 3 * left, 3 * kBlock);
    std::memcpy(right_copy, row + 3 * (right - kBlock), 3 * kBlock);
    ReversePixelsInto(row + 3 * left, right_copy, kBlock);
    ReversePixelsInto(row + 3 * (right - kBlock), left_copy, kBlock);
  }
  const int middle = right - left;
  if (middle < 2) return;
  std::memcpy(scratch, row + 3 * left, static_cast<size_t>(3 * middle));
  ReversePixelsInto(row + 3 * left, scratch, middle);
}

}  // namespace tonecast::framefx
