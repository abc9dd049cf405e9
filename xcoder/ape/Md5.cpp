/*
 * Computes an MD5 digest incrementally. Update passes bytes through a 64-byte buffer, so Compress
 * only ever sees whole blocks. Finish appends the padding and the bit length through Update
 * itself, then reads the state out little-endian. The four state words, the byte count and the
 * partial buffer are the only state carried between calls. Finish leaves the object padded, so a
 * later Update or Finish gives no meaningful digest.
 */
#include "xcoder/ape/Md5.h"

#include <cstring>

namespace tonecast::xcoder::ape {
namespace {

// The additive constants, floor(abs(sin(i + 1)) * 2^32).
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Every shift used here lies in 4..23, so 32 - n never reaches 32.
constexpr std::uint32_t RotateLeft(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

// One step: a = b + ((a + f(b, c, d) + word + constant) <<< shift), with the
// four round functions of RFC 1321.
[[gnu::always_inline]] inline std::uint32_t StepF(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                                                  std::uint32_t x, int s) {
  // Where a bit of b is 1 this yields c's bit, otherwise d's bit, using one operation fewer than
  // the and/or form.
  return b + RotateLeft(a + (d ^ (b & (c ^ d))) + x, s);  // (b & c) | (~b & d)
}
[[gnu::always_inline]] inline std::uint32_t StepG(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                                                  std::uint32_t x, int s) {
  // The same selection as in StepF, with d choosing between b and c.
  return b + RotateLeft(a + (c ^ (d & (b ^ c))) + x, s);  // (d & b) | (~d & c)
}
[[gnu::always_inline]] inline std::uint32_t StepH(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                                                  std::uint32_t x, int s) {
  return b + RotateLeft(a + (b ^ c ^ d) + x, s);
}
[[gnu::always_inline]] inline std::uint32_t StepI(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                                                  std::uint32_t x, int s) {
  return b + RotateLeft(a + (c ^ (b | ~d)) + x, s);
}

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::Compress(const std::uint8_t* block) {
  std::uint32_t m[16];
  // Words are read little-endian. The top byte is cast first because shifting a promoted int into
  // bit 31 would overflow int.
  for (int i = 0; i < 16; ++i) {
    m[i] = block[4 * i] | (block[4 * i + 1] << 8) | (block[4 * i + 2] << 16) |
           (static_cast<std::uint32_t>(block[4 * i + 3]) << 24);
  }
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  // The 64 steps written out: each takes the word and constant of its place.
  a = StepF(a, b, c, d, m[0] + kSine[0], 7);
  // The roles of a, b, c and d rotate by one each step, so exactly one variable changes per step.
  d = StepF(d, a, b, c, m[1] + kSine[1], 12);
  c = StepF(c, d, a, b, m[2] + kSine[2], 17);
  b = StepF(b, c, d, a, m[3] + kSine[3], 22);
  a = StepF(a, b, c, d, m[4] + kSine[4], 7);
  d = StepF(d, a, b, c, m[5] + kSine[5], 12);
  c = StepF(c, d, a, b, m[6] + kSine[6], 17);
  b = StepF(b, c, d, a, m[7] + kSine[7], 22);
  a = StepF(a, b, c, d, m[8] + kSine[8], 7);
  d = StepF(d, a, b, c, m[9] + kSine[9], 12);
  c = StepF(c, d, a, b, m[10] + kSine[10], 17);
  b = StepF(b, c, d, a, m[11] + kSine[11], 22);
  a = StepF(a, b, c, d, m[12] + kSine[12], 7);
  d = StepF(d, a, b, c, m[13] + kSine[13], 12);
  c = StepF(c, d, a, b, m[14] + kSine[14], 17);
  b = StepF(b, c, d, a, m[15] + kSine[15], 22);
  // The second round takes the words at (1 + 5i) mod 16: 1, 6, 11, 0 and so on.
  a = StepG(a, b, c, d, m[1] + kSine[16], 5);
  d = StepG(d, a, b, c, m[6] + kSine[17], 9);
  c = StepG(c, d, a, b, m[11] + kSine[18], 14);
  b = StepG(b, c, d, a, m[0] + kSine[19], 20);
  a = StepG(a, b, c, d, m[5] + kSine[20], 5);
  d = StepG(d, a, b, c, m[10] + kSine[21], 9);
  c = StepG(c, d, a, b, m[15] + kSine[22], 14);
  b = StepG(b, c, d, a, m[4] + kSine[23], 20);
  a = StepG(a, b, c, d, m[9] + kSine[24], 5);
  d = StepG(d, a, b, c, m[14] + kSine[25], 9);
  c = StepG(c, d, a, b, m[3] + kSine[26], 14);
  b = StepG(b, c, d, a, m[8] + kSine[27], 20);
  a = StepG(a, b, c, d, m[13] + kSine[28], 5);
  d = StepG(d, a, b, c, m[2] + kSine[29], 9);
  c = StepG(c, d, a, b, m[7] + kSine[30], 14);
  b = StepG(b, c, d, a, m[12] + kSine[31], 20);
  // The third round takes the words at (5 + 3i) mod 16: 5, 8, 11, 14 and so on.
  a = StepH(a, b, c, d, m[5] + kSine[32], 4);
  d = StepH(d, a, b, c, m[8] + kSine[33], 11);
  c = StepH(c, d, a, b, m[11] + kSine[34], 16);
  b = StepH(b, c, d, a, m[14] + kSine[35], 23);
  a = StepH(a, b, c, d, m[1] + kSine[36], 4);
  d = StepH(d, a, b, c, m[4] + kSine[37], 11);
  c = StepH(c, d, a, b, m[7] + kSine[38], 16);
  b = StepH(b, c, d, a, m[10] + kSine[39], 23);
  a = StepH(a, b, c, d, m[13] + kSine[40], 4);
  d = StepH(d, a, b, c, m[0] + kSine[41], 11);
  c = StepH(c, d, a, b, m[3] + kSine[42], 16);
  b = StepH(b, c, d, a, m[6] + kSine[43], 23);
  a = StepH(a, b, c, d, m[9] + kSine[44], 4);
  d = StepH(d, a, b, c, m[12] + kSine[45], 11);
  c = StepH(c, d, a, b, m[15] + kSine[46], 16);
  b = StepH(b, c, d, a, m[2] + kSine[47], 23);
  // The fourth round takes the words at 7i mod 16: 0, 7, 14, 5 and so on.
  a = StepI(a, b, c, d, m[0] + kSine[48], 6);
  d = StepI(d, a, b, c, m[7] + kSine[49], 10);
  c = StepI(c, d, a, b, m[14] + kSine[50], 15);
  b = StepI(b, c, d, a, m[5] + kSine[51], 21);
  a = StepI(a, b, c, d, m[12] + kSine[52], 6);
  d = StepI(d, a, b, c, m[3] + kSine[53], 10);
  c = StepI(c, d, a, b, m[10] + kSine[54], 15);
  b = StepI(b, c, d, a, m[1] + kSine[55], 21);
  a = StepI(a, b, c, d, m[8] + kSine[56], 6);
  d = StepI(d, a, b, c, m[15] + kSine[57], 10);
  c = StepI(c, d, a, b, m[6] + kSine[58], 15);
  b = StepI(b, c, d, a, m[13] + kSine[59], 21);
  a = StepI(a, b, c, d, m[4] + kSine[60], 6);
  d = StepI(d, a, b, c, m[11] + kSine[61], 10);
  c = StepI(c, d, a, b, m[2] + kSine[62], 15);
  b = StepI(b, c, d, a, m[9] + kSine[63], 21);
  // The block's result is added to the chaining state rather than stored, so each block depends on
  // every block before it.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void Md5::Update(const std::uint8_t* bytes, std::size_t size) {
  length_ += size;
  // First tops up a partly filled buffer. If the input cannot fill it, everything is kept and
  // nothing is compressed.
  if (buffered_ > 0) {
    const std::size_t take = size < 64 - buffered_ ? size : 64 - buffered_;
    std::memcpy(buffer_ + buffered_, bytes, take);
    buffered_ += take;
    bytes += take;
    size -= take;
    if (buffered_ < 64) return;
    Compress(buffer_);
    buffered_ = 0;
  }
  // Whole blocks are compressed straight from the input without copying. The remaining bytes,
  // fewer than 64, wait in the buffer for the next call.
  for (; size >= 64; bytes += 64, size -= 64) Compress(bytes);
  std::memcpy(buffer_, bytes, size);
  buffered_ = size;
}

std::array<std::uint8_t, 16> Md5::Finish() {
  // Padding: a one bit, zeros to 56 bytes mod 64, the length in bits (little-endian).
  const std::uint64_t bits = length_ * 8;
  // Only the first byte is 0x80; the rest are zero.
  static constexpr std::uint8_t kPad[64] = {0x80};
  // Pads so that 56 bytes remain in the last block: buffered_ 50 gets 6 bytes, and buffered_ 60
  // gets 60 bytes, spilling into a new block. The count is at most 64 (at buffered_ 56), which is
  // kPad's size. The bits value was taken before these Updates add to length_, so only message
  // bytes are counted.
  Update(kPad, buffered_ < 56 ? 56 - buffered_ : 120 - buffered_);
  std::uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  // This brings buffered_ to exactly 64, so the Update ends with the final Compress.
  Update(length, 8);
  std::array<std::uint8_t, 16> digest{};
  // The digest bytes are the state words in order, each written low byte first.
  for (int i = 0; i < 16; ++i) digest[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(state_[i / 4] >> (8 * (i % 4)));
  return digest;
}

}  // namespace tonecast::xcoder::ape
