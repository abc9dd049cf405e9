#pragma once
// The entropy stage of a Monkey's Audio frame: a carry-propagating range coder
// (31-bit low, byte output) and the adaptive value coder of file version 3990
// built on it.
#include <array>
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

// floor(2^32 / d) for the small divisors that residual coding meets most:
// multiplying by it replaces a division, short by at most one.
inline constexpr std::uint32_t kReciprocalCount = 4096;
inline const std::array<std::uint32_t, kReciprocalCount> kReciprocals = [] {
  std::array<std::uint32_t, kReciprocalCount> table{};
  for (std::uint32_t d = 2; d < kReciprocalCount; ++d) {
    table[d] = static_cast<std::uint32_t>((std::uint64_t{1} << 32) / d);
  }
  return table;
}();
}  // namespace detail

struct ValueModel;

// Hot paths are inline: they run twice or more per sample.
class RangeEncoder {
 public:
  // Starts a new frame's bit stream, appending bytes to `out`. The first byte
  // written is a placeholder that decoders skip.
  void Start(std::vector<std::uint8_t>* out);
  // Codes the interval [start, start + width) of a total of 1 << shift.
  void EncodeShift(std::uint32_t width, std::uint32_t start, int shift) {
    Normalize();
    const std::uint32_t unit = range_ >> shift;
    low_ += unit * start;
    range_ = unit * width;
  }
  // Codes the interval [start, start + width) of `total` (total <= 1 << 16).
  void EncodeFreq(std::uint32_t width, std::uint32_t start, std::uint32_t total) {
    Normalize();
    const std::uint32_t unit = range_ / total;
    low_ += unit * start;
    range_ = unit * width;
  }
  // EncodeFreq for a `total` known with its reciprocal (1.0 / total): the
  // division becomes a multiplication and an exact correction.
  void EncodeFreq(std::uint32_t width, std::uint32_t start, std::uint32_t total, double reciprocal) {
    Normalize();
    std::uint32_t unit = static_cast<std::uint32_t>(range_ * reciprocal);
    if (static_cast<std::uint64_t>(unit) * total > range_) {
      --unit;
    } else if (range_ - unit * total >= total) {
      ++unit;
    }
    low_ += unit * start;
    range_ = unit * width;
  }
  // EncodeFreq for 2 <= total < kReciprocalCount, by the table's reciprocal.
  void EncodeFreqSmall(std::uint32_t width, std::uint32_t start, std::uint32_t total, std::uint64_t reciprocal) {
    Normalize();
    std::uint32_t unit = static_cast<std::uint32_t>((range_ * reciprocal) >> 32);
    if (range_ - unit * total >= total) ++unit;
    low_ += unit * start;
    range_ = unit * width;
  }
  // Writes enough bytes that a decoder can resolve every coded symbol.
  void Finish();
  // Codes values[c][i] with models[c] for each i, the channels c < channels
  // interleaved. The coder works on a local copy meanwhile: its byte stores
  // could otherwise alias its own fields and force a reload every symbol.
  void EncodeValues(const std::int32_t* const* values, ValueModel* models, int channels,
                    std::size_t count);
  // Makes room for `symbols` more coded symbols (at most five per value) and
  // the held-back bytes: the coding calls themselves do not check for room.
  void Reserve(std::size_t symbols);

 private:
  void Normalize() {
    if (range_ > detail::kBottom) return;
    ShiftOut();
  }
  void ShiftOut() {
    using namespace detail;
    while (range_ <= kBottom) {
      if (low_ < (0xFFu << kShiftBits)) {
        Put(static_cast<std::uint8_t>(buffer_));
        for (; pending_; --pending_) Put(0xFF);
        buffer_ = low_ >> kShiftBits;
      } else if (low_ & kTop) {
        // A carry reached the held bytes: they become buffer + 1 and zeros.
        Put(static_cast<std::uint8_t>(buffer_ + 1));
        for (; pending_; --pending_) Put(0x00);
        buffer_ = (low_ >> kShiftBits) & 0xFF;
      } else {
        ++pending_;  // 0xFF: whether it carries is not known yet
      }
      range_ <<= 8;
      low_ = (low_ << 8) & (kTop - 1);
    }
  }
  // Room was made beforehand (Reserve), so the hot path has no size check.
  void Put(std::uint8_t byte) { *cursor_++ = byte; }
  // Bytes go straight into `out_`, which is kept longer than what has been
  // written and cut to size by Finish.
  std::vector<std::uint8_t>* out_ = nullptr;
  std::uint8_t* cursor_ = nullptr;
  std::uint8_t* end_ = nullptr;
  std::uint32_t low_ = 0;
  std::uint32_t range_ = 0;
  std::uint32_t buffer_ = 0;
  std::uint32_t pending_ = 0;  // 0xFF bytes held back until a carry is settled
};

// Adaptive parameters of one channel's residual stream; reset every frame.
struct ValueModel {
  std::uint32_t k = 10;
  std::uint32_t ksum = 16u << 10;
};

// Codes one signed residual and adapts `model` to it. Inline: it runs once
// per sample and channel.
[[gnu::always_inline]] inline void EncodeValue(RangeEncoder& coder, ValueModel& model, std::int32_t value) {
  using namespace detail;
  // Fold the sign: 1, -1, 2, -2 ... become 1, 2, 3, 4 ...; zero stays 0.
  const std::uint32_t folded = value > 0 ? 2u * static_cast<std::uint32_t>(value) - 1
                                         : 0u - 2u * static_cast<std::uint32_t>(value);
  std::uint32_t pivot = model.ksum >> 5;
  if (pivot == 0) pivot = 1;
  // Two divisions by the pivot per value: one reciprocal serves both (integer
  // division is the slowest step here); results are corrected to be exact.
  std::uint32_t quotient;
  std::uint64_t small_reciprocal = 0;
  double reciprocal = 0;
  if (pivot >= 2 && pivot < kReciprocalCount) {
    small_reciprocal = kReciprocals[pivot];
    quotient = static_cast<std::uint32_t>((folded * small_reciprocal) >> 32);
    if (folded - quotient * pivot >= pivot) ++quotient;
  } else {
    reciprocal = 1.0 / pivot;
    quotient = static_cast<std::uint32_t>(folded * reciprocal);
    if (static_cast<std::uint64_t>(quotient) * pivot > folded) {
      --quotient;
    } else if (folded - quotient * pivot >= pivot) {
      ++quotient;
    }
  }
  const std::uint32_t remainder = folded - quotient * pivot;

  if (quotient < static_cast<std::uint32_t>(kModelSymbols)) {
    coder.EncodeShift(kSymbolWidth[quotient], kSymbolStart[quotient], 16);
  } else if (quotient < kEscapeSymbol) {
    coder.EncodeShift(1, kSingleCountBase + quotient, 16);
  } else {
    coder.EncodeShift(1, kSingleCountBase + kEscapeSymbol, 16);
    coder.EncodeShift(1, quotient >> 16, 16);
    coder.EncodeShift(1, quotient & 0xFFFF, 16);
  }

  if (pivot < 0x10000) {
    if (small_reciprocal != 0) {
      coder.EncodeFreqSmall(1, remainder, pivot, small_reciprocal);
    } else {
      coder.EncodeFreq(1, remainder, pivot, reciprocal);
    }
  } else {
    // The divisor is too wide for one step: code its high part, then the low bits.
    int low_bits = 0;
    while ((pivot >> low_bits) & ~0xFFFFu) ++low_bits;
    coder.EncodeFreq(1, remainder >> low_bits, (pivot >> low_bits) + 1);
    coder.EncodeFreq(1, remainder & ((1u << low_bits) - 1), 1u << low_bits);
  }

  // Track the running mean of the folded values (times 32) and the k that fits it.
  model.ksum += (folded + 1) / 2 - ((model.ksum + 16) >> 5);
  if (model.ksum < (model.k ? 1u << (model.k + 4) : 0u)) {
    --model.k;
  } else if (model.ksum >= (std::uint64_t{1} << (model.k + 5))) {
    ++model.k;
  }
}

}  // namespace tonecast::xcoder::ape
