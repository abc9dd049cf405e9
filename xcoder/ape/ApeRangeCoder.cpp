#include "xcoder/ape/ApeRangeCoder.h"

namespace tonecast::xcoder::ape {
namespace {

using detail::kBottom;
using detail::kShiftBits;
using detail::kTop;

// The fixed model for the quotient ("overflow") of a residual by its adaptive
// divisor. Symbols 0..20 have these widths out of 1 << 16; 21..63 take one
// count each after them; 63 escapes to a raw 32-bit quotient.
constexpr int kModelSymbols = 21;
constexpr std::uint16_t kSymbolStart[kModelSymbols] = {
    0,     19578, 36160, 48417, 56323, 60899, 63265, 64435, 64971, 65232, 65351,
    65416, 65447, 65466, 65476, 65482, 65485, 65488, 65490, 65491, 65492};
constexpr std::uint16_t kSymbolWidth[kModelSymbols] = {
    19578, 16582, 12257, 7906, 4576, 2366, 1170, 536, 261, 119, 65,
    31,    19,    10,    6,    3,    3,    2,    1,   1,   1};
constexpr std::uint32_t kEscapeSymbol = 63;
constexpr std::uint32_t kSingleCountBase = 65535 - kEscapeSymbol;  // start of symbol 21 is 65493

}  // namespace

void RangeEncoder::Start(std::vector<std::uint8_t>* out) {
  out_ = out;
  low_ = 0;
  range_ = kTop;
  buffer_ = 0;
  pending_ = 0;
}

void RangeEncoder::ShiftOut() {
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

void RangeEncoder::Finish() {
  Normalize();
  // A value strictly inside [low, low + range): the next multiple of 1 << 23.
  const std::uint32_t last = (low_ >> kShiftBits) + 1;
  if (last > 0xFF) {
    Put(static_cast<std::uint8_t>(buffer_ + 1));
    for (; pending_; --pending_) Put(0x00);
  } else {
    Put(static_cast<std::uint8_t>(buffer_));
    for (; pending_; --pending_) Put(0xFF);
  }
  Put(static_cast<std::uint8_t>(last & 0xFF));
  // Decoders read a little ahead of the last symbol.
  for (int i = 0; i < 3; ++i) Put(0);
}

void EncodeValue(RangeEncoder& coder, ValueModel& model, std::int32_t value) {
  // Fold the sign: 1, -1, 2, -2 ... become 1, 2, 3, 4 ...; zero stays 0.
  const std::uint32_t folded = value > 0 ? 2u * static_cast<std::uint32_t>(value) - 1
                                         : 0u - 2u * static_cast<std::uint32_t>(value);
  std::uint32_t pivot = model.ksum >> 5;
  if (pivot == 0) pivot = 1;
  // Two divisions by the pivot per value: one reciprocal serves both (integer
  // division is the slowest step here); results are corrected to be exact.
  const double reciprocal = 1.0 / pivot;
  std::uint32_t quotient = static_cast<std::uint32_t>(folded * reciprocal);
  if (static_cast<std::uint64_t>(quotient) * pivot > folded) {
    --quotient;
  } else if (folded - quotient * pivot >= pivot) {
    ++quotient;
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
    coder.EncodeFreq(1, remainder, pivot, reciprocal);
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
