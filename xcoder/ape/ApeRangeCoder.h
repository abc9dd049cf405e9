#pragma once
// The entropy stage of a Monkey's Audio frame: a carry-propagating range coder
// (31-bit low, byte output) and the adaptive value coder of file version 3990
// built on it.
#include <array>
#include <cstring>
#include <cstdint>
#include <vector>

namespace tonecast::xcoder::ape {

namespace detail {
constexpr std::uint32_t kTop = 1u << 31;
constexpr std::uint32_t kBottom = kTop >> 8;
constexpr int kShiftBits = 23;

// The fixed model for the quotient ("overflow") of a residual by its adaptive
// divisor. Symbols 0..20 have these widths out of 1 << 16; 21..63 take one
// count each after them; 63 escapes to a raw 32-bit quotient.
inline constexpr int kModelSymbols = 21;
inline constexpr std::uint16_t kSymbolStart[kModelSymbols] = {
    0,     19578, 36160, 48417, 56323, 60899, 63265, 64435, 64971, 65232, 65351,
    65416, 65447, 65466, 65476, 65482, 65485, 65488, 65490, 65491, 65492};
inline constexpr std::uint16_t kSymbolWidth[kModelSymbols] = {
    19578, 16582, 12257, 7906, 4576, 2366, 1170, 536, 261, 119, 65,
    31,    19,    10,    6,    3,    3,    2,    1,   1,   1};
inline constexpr std::uint32_t kEscapeSymbol = 63;
inline constexpr std::uint32_t kSingleCountBase = 65535 - kEscapeSymbol;  // start of symbol 21 is 65493

// ceil(2^64 / d) for every divisor 2 <= d < 2^16 that residual coding meets:
// the high half of n * magic is then exactly n / d for any 32-bit n (the
// rounding error n * (magic * d - 2^64) / 2^64 stays below 1 / d), so both
// divisions per value become one multiplication each.
inline constexpr std::uint32_t kDivisionMagicCount = 1u << 16;
inline const std::vector<std::uint64_t> kDivisionMagic = [] {
  std::vector<std::uint64_t> table(kDivisionMagicCount);
  for (std::uint64_t d = 2; d < kDivisionMagicCount; ++d) table[d] = ~std::uint64_t{0} / d + 1;
  return table;
}();
__extension__ typedef unsigned __int128 Uint128;  // one 64x64 multiply on x86-64
[[gnu::always_inline]] inline std::uint32_t DivideByMagic(std::uint32_t n, std::uint64_t magic) {
  return static_cast<std::uint32_t>((static_cast<Uint128>(n) * magic) >> 64);
}
}  // namespace detail

struct ValueModel;

// Hot paths are inline: they run twice or more per sample.
class RangeEncoder {
 public:
  // Starts a new frame's bit stream, appending bytes to `out`. The first byte
  // written is a placeholder that decoders skip.
  void Start(std::vector<std::uint8_t>* out);
  // Codes the interval [start, start + width) of a total of 1 << shift.
  [[gnu::always_inline]] void EncodeShift(std::uint32_t width, std::uint32_t start, int shift) {
    Normalize();
    const std::uint32_t unit = range_ >> shift;
    low_ += unit * start;
    range_ = unit * width;
  }
  // Codes the interval [start, start + width) of `total` (total <= 1 << 16).
  [[gnu::always_inline]] void EncodeFreq(std::uint32_t width, std::uint32_t start, std::uint32_t total) {
    Normalize();
    const std::uint32_t unit = range_ / total;
    low_ += unit * start;
    range_ = unit * width;
  }
  // EncodeFreq with width 1 for a total whose division magic is known.
  [[gnu::always_inline]] void EncodeFreqMagic(std::uint32_t start, std::uint64_t magic) {
    Normalize();
    const std::uint32_t unit = detail::DivideByMagic(range_, magic);
    low_ += unit * start;
    range_ = unit;
  }
  // Writes enough bytes that a decoder can resolve every coded symbol.
  void Finish();
  // Codes values[c][i] with models[c] for each i, the channels c < channels
  // interleaved. The coder works on a local copy meanwhile: its byte stores
  // could otherwise alias its own fields and force a reload every symbol.
  void EncodeValues(const std::int32_t* const* values, ValueModel* models, int channels,
                    std::size_t count);
  // Makes room for `symbols` more coded symbols (at most five per value):
  // the coding calls themselves do not check for room.
  void Reserve(std::size_t symbols);

 private:
  // Shifts out the bytes that make range exceed kBottom again (none to
  // three), without a branch on how many: that branch is as good as random.
  [[gnu::always_inline]] void Normalize() {
    using namespace detail;
    if (low_ & kTop) {
      // A carry out of low: add it to the bytes already written. Rare.
      PropagateCarry();
      low_ &= kTop - 1;
    }
    // range - 1 has 7..31 significant bits (1..25 leading zeros); each byte
    // shifted adds eight. Never zero, so clz is defined.
    const auto bytes = static_cast<unsigned>(__builtin_clz(range_ - 1) - 1) >> 3;
    // The next three bytes are low's bits 30..7; all four are stored and
    // the cursor moves past the ones that count (Reserve left room).
    const std::uint32_t next = __builtin_bswap32(low_ << 1);
    std::memcpy(cursor_, &next, sizeof next);
    cursor_ += bytes;
    low_ = (low_ << (8 * bytes)) & (kTop - 1);
    range_ <<= 8 * bytes;
  }
  void PropagateCarry() {
    // Never runs past the frame's first byte: a coded value stays below 2.
    std::uint8_t* byte = cursor_ - 1;
    while (++*byte == 0) --byte;
  }
  void Put(std::uint8_t byte) { *cursor_++ = byte; }

  // Bytes go straight into `out_`, which is kept longer than what has been
  // written and cut to size by Finish.
  std::vector<std::uint8_t>* out_ = nullptr;
  std::uint8_t* cursor_ = nullptr;
  std::uint8_t* end_ = nullptr;
  std::uint32_t low_ = 0;
  std::uint32_t range_ = 0;
};

// The adaptive state of one channel's residual stream; reset every frame.
// Only the running sum sets how values are coded in this file version (the
// reference coder also keeps a Rice parameter beside it that no coding step
// of this version reads, so it is left out).
struct ValueModel {
  std::uint32_t ksum = 16u << 10;
};

// Codes the quotient ("overflow") of a value by its divisor with the fixed model.
[[gnu::always_inline]] inline void EncodeQuotient(RangeEncoder& coder, std::uint32_t quotient) {
  using namespace detail;
  if (quotient < static_cast<std::uint32_t>(kModelSymbols)) {
    coder.EncodeShift(kSymbolWidth[quotient], kSymbolStart[quotient], 16);
  } else if (quotient < kEscapeSymbol) {
    coder.EncodeShift(1, kSingleCountBase + quotient, 16);
  } else {
    coder.EncodeShift(1, kSingleCountBase + kEscapeSymbol, 16);
    coder.EncodeShift(1, quotient >> 16, 16);
    coder.EncodeShift(1, quotient & 0xFFFF, 16);
  }
}

// Codes one signed residual and adapts `model` to it. Inline: it runs once
// per sample and channel.
[[gnu::always_inline]] inline void EncodeValue(RangeEncoder& coder, ValueModel& model, std::int32_t value) {
  using namespace detail;
  // Fold the sign: 1, -1, 2, -2 ... become 1, 2, 3, 4 ...; zero stays 0 (all
  // modulo 2^32). Without a branch, as the sign of a residual is as good as
  // random: with u = 2 * value - 1 (exact in 64 bits) the folded value is u
  // for a positive value and -2 * value = ~u otherwise.
  const std::int64_t u = 2 * static_cast<std::int64_t>(value) - 1;
  const auto folded = static_cast<std::uint32_t>(u ^ (u >> 63));
  std::uint32_t pivot = model.ksum >> 5;
  if (pivot == 0) pivot = 1;
  // The quotient ("overflow") by the fixed model, the remainder uniformly.
  if (pivot >= 2 && pivot < kDivisionMagicCount) {
    // The common case: one magic serves both divisions by the pivot.
    const std::uint64_t magic = kDivisionMagic[pivot];
    const std::uint32_t quotient = DivideByMagic(folded, magic);
    EncodeQuotient(coder, quotient);
    coder.EncodeFreqMagic(folded - quotient * pivot, magic);
  } else {
    const std::uint32_t quotient = folded / pivot;
    const std::uint32_t remainder = folded - quotient * pivot;
    EncodeQuotient(coder, quotient);
    if (pivot < 0x10000) {
      coder.EncodeFreq(1, remainder, pivot);
    } else {
      // The divisor is too wide for one step: code its high part, then the low bits.
      int low_bits = 0;
      while ((pivot >> low_bits) & ~0xFFFFu) ++low_bits;
      coder.EncodeFreq(1, remainder >> low_bits, (pivot >> low_bits) + 1);
      coder.EncodeFreq(1, remainder & ((1u << low_bits) - 1), 1u << low_bits);
    }
  }

  // Track the running mean of the folded values (times 32).
  model.ksum += (folded + 1) / 2 - ((model.ksum + 16) >> 5);
}

}  // namespace tonecast::xcoder::ape
