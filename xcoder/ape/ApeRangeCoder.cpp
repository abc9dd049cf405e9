#include "xcoder/ape/ApeRangeCoder.h"

#include <algorithm>

namespace tonecast::xcoder::ape {
namespace {

using detail::kShiftBits;
using detail::kTop;

}  // namespace

void RangeEncoder::Start(std::vector<std::uint8_t>* out) {
  out_ = out;
  cursor_ = out->data() + out->size();
  end_ = cursor_;
  low_ = 0;
  range_ = kTop;
  Reserve(1);
  Put(0);  // the placeholder byte decoders skip; a carry can still reach it
}

void RangeEncoder::Reserve(std::size_t symbols) {
  // A symbol leaves range >= 2^7 after its coding, so normalising it out
  // writes at most three bytes; Normalize stores four at a time.
  const std::size_t needed = 3 * symbols + 16;
  if (static_cast<std::size_t>(end_ - cursor_) >= needed) return;
  const std::size_t used = static_cast<std::size_t>(cursor_ - out_->data());
  out_->resize(std::max<std::size_t>(2 * out_->size(), used + needed + 4096));
  cursor_ = out_->data() + used;
  end_ = out_->data() + out_->size();
}

void RangeEncoder::EncodeValues(const std::int32_t* const* values, ValueModel* models, int channels,
                                std::size_t count) {
  // At most five symbols per value (an escaped quotient and a wide divisor).
  Reserve(5 * count * static_cast<std::size_t>(channels));
  RangeEncoder local = *this;
  if (channels == 2) {
    ValueModel first = models[0], second = models[1];
    for (std::size_t i = 0; i < count; ++i) {
      EncodeValue(local, first, values[0][i]);
      EncodeValue(local, second, values[1][i]);
    }
    models[0] = first;
    models[1] = second;
  } else {
    for (int c = 0; c < channels; ++c) {
      ValueModel model = models[c];
      for (std::size_t i = 0; i < count; ++i) EncodeValue(local, model, values[c][i]);
      models[c] = model;
    }
  }
  *this = local;
}

void RangeEncoder::Finish() {
  Reserve(1);
  Normalize();
  // A value strictly inside [low, low + range): the next multiple of 1 << 23.
  const std::uint32_t last = (low_ >> kShiftBits) + 1;
  if (last > 0xFF) PropagateCarry();
  Put(static_cast<std::uint8_t>(last & 0xFF));
  // Decoders read a little ahead of the last symbol.
  for (int i = 0; i < 3; ++i) Put(0);
  out_->resize(static_cast<std::size_t>(cursor_ - out_->data()));
}

}  // namespace tonecast::xcoder::ape
