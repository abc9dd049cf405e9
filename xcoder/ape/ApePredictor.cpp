#include "xcoder/ape/ApePredictor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tonecast::xcoder::ape {
namespace {

using namespace detail;

constexpr std::int32_t kInitialWeightsA[4] = {360, 317, -109, 98};
// Past values kept beyond the filter's own window before sliding it back.
constexpr std::size_t kLongFilterWindow = 512;

}  // namespace

void ChannelPredictor::Reset() {
  last_smoothed_ = last_sample_ = last_other_ = 0;
  std::fill(std::begin(history_a_), std::end(history_a_), 0);
  std::fill(std::begin(history_b_), std::end(history_b_), 0);
  std::copy(std::begin(kInitialWeightsA), std::end(kInitialWeightsA), weights_a_);
  std::fill(std::begin(weights_b_), std::end(weights_b_), 0);
}

LongFilter::LongFilter(int order, int fraction_bits)
    : order_(order),
      fraction_bits_(fraction_bits),
      weights_(static_cast<std::size_t>(order)),
      outputs_(static_cast<std::size_t>(order) + kLongFilterWindow),
      steps_(static_cast<std::size_t>(order) + kLongFilterWindow) {
  Reset();
}

void LongFilter::Reset() {
  average_ = 0;
  std::fill(weights_.begin(), weights_.end(), std::int16_t{0});
  std::fill(outputs_.begin(), outputs_.end(), std::int16_t{0});
  std::fill(steps_.begin(), steps_.end(), std::int16_t{0});
  position_ = static_cast<std::size_t>(order_);
}

std::int32_t LongFilter::Compress(std::int32_t input) {
  switch (order_) {
    case 16: return CompressOrder<16>(input);
    case 32: return CompressOrder<32>(input);
    case 64: return CompressOrder<64>(input);
    case 256: return CompressOrder<256>(input);
    default: throw std::logic_error("unsupported long filter order");
  }
}

template <int kOrder>
std::int32_t LongFilter::CompressOrder(std::int32_t input) {
  constexpr auto order = static_cast<std::size_t>(kOrder);
  const std::int16_t* __restrict past = &outputs_[position_ - order];
  const std::int16_t* __restrict past_steps = &steps_[position_ - order];
  std::int16_t* __restrict weights = weights_.data();

  // Wraps on overflow as the decoders do (this library is built with -fwrapv).
  std::int32_t dot = 0;
  for (std::size_t i = 0; i < order; ++i) dot += weights[i] * past[i];
  const std::int32_t prediction = (dot + (std::int32_t{1} << (fraction_bits_ - 1))) >> fraction_bits_;
  const std::int32_t residual = input - prediction;

  // Branch-free: the sign of a residual is as good as random.
  const auto direction = static_cast<std::int16_t>(InverseSign(residual));
  for (std::size_t i = 0; i < order; ++i) {
    weights[i] = static_cast<std::int16_t>(weights[i] + past_steps[i] * direction);
  }

  outputs_[position_] = static_cast<std::int16_t>(std::clamp(input, -32768, 32767));
  // The step for this output: against its sign, larger when it is small
  // compared with the recent average magnitude.
  const std::int32_t magnitude = input < 0 ? -input : input;
  std::int16_t step = 0;
  if (magnitude != 0) {
    const int shift = 25 + (magnitude <= average_ * 3) + (magnitude <= average_ * 4 / 3);
    const std::int32_t size = std::int32_t{1} << (30 - shift);
    step = static_cast<std::int16_t>(input < 0 ? size : -size);
  }
  steps_[position_] = step;
  average_ += (magnitude - average_) / 16;
  // Older steps weigh less: halved after one and two samples and again after eight.
  steps_[position_ - 1] = static_cast<std::int16_t>(steps_[position_ - 1] >> 1);
  steps_[position_ - 2] = static_cast<std::int16_t>(steps_[position_ - 2] >> 1);
  steps_[position_ - 8] = static_cast<std::int16_t>(steps_[position_ - 8] >> 1);

  if (++position_ == outputs_.size()) {
    std::memmove(outputs_.data(), outputs_.data() + kLongFilterWindow, order * sizeof(std::int16_t));
    std::memmove(steps_.data(), steps_.data() + kLongFilterWindow, order * sizeof(std::int16_t));
    position_ = order;
  }
  return residual;
}

}  // namespace tonecast::xcoder::ape
