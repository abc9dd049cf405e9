#include "xcoder/ape/ApeRangeCoder.h"

#include <algorithm>

namespace tonecast::xcoder::ape {
namespace {

using detail::kBottom;
using detail::kShiftBits;
using detail::kTop;

}  // namespace

void RangeEncoder::Start(std::vector<std::uint8_t>* out) {
  out_ = out;
  cursor_ = out->data() + out->size();
  end_ = cursor_;
  low_ = 0;
  range_ = kTop;
  buffer_ = 0;
  pending_ = 0;
}

void RangeEncoder::Grow() {
  const std::size_t used = static_cast<std::size_t>(cursor_ - out_->data());
  out_->resize(std::max<std::size_t>(2 * out_->size(), used + 4096));
  cursor_ = out_->data() + used;
  end_ = out_->data() + out_->size();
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
  out_->resize(static_cast<std::size_t>(cursor_ - out_->data()));
}

}  // namespace tonecast::xcoder::ape
