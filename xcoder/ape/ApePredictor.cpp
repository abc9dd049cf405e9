#include "xcoder/ape/ApePredictor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tonecast::xcoder::ape {
namespace {

// Wrapping 32-bit helpers: the decoders overflow silently, so must we.
inline std::int32_t Mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline std::int32_t Add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t Sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
// -1 for positive, +1 for negative, 0 for zero: the format's adaption direction.
inline std::int32_t InverseSign(std::int32_t x) { return (x < 0) - (x > 0); }
// The smoothed previous value: x * 31 / 32, rounded down.
inline std::int32_t Decay(std::int32_t x) { return Mul(x, 31) >> 5; }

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

std::int32_t ChannelPredictor::Compress(std::int32_t sample, std::int32_t other, bool use_other) {
  // This channel's smoothed history: the latest value and three successive differences.
  const std::int32_t difference_a = Sub(last_smoothed_, history_a_[0]);
  history_a_[3] = history_a_[2];
  history_a_[2] = history_a_[1];
  history_a_[1] = difference_a;
  history_a_[0] = last_smoothed_;
  std::int32_t prediction_a = 0;
  for (int i = 0; i < 4; ++i) prediction_a = Add(prediction_a, Mul(history_a_[i], weights_a_[i]));

  std::int32_t prediction_b = 0;
  if (use_other) {
    const std::int32_t smoothed_other = Sub(other, Decay(last_other_));
    last_other_ = other;
    const std::int32_t difference_b = Sub(smoothed_other, history_b_[0]);
    for (int i = 4; i > 1; --i) history_b_[i] = history_b_[i - 1];
    history_b_[1] = difference_b;
    history_b_[0] = smoothed_other;
    for (int i = 0; i < 5; ++i) prediction_b = Add(prediction_b, Mul(history_b_[i], weights_b_[i]));
  }

  const std::int32_t smoothed = Sub(sample, Decay(last_sample_));
  const std::int32_t residual = Sub(smoothed, Add(prediction_a, prediction_b >> 1) >> 10);
  last_smoothed_ = smoothed;
  last_sample_ = sample;

  const std::int32_t direction = InverseSign(residual);
  if (direction != 0) {
    for (int i = 0; i < 4; ++i) weights_a_[i] += InverseSign(history_a_[i]) * direction;
    if (use_other) {
      for (int i = 0; i < 5; ++i) weights_b_[i] += InverseSign(history_b_[i]) * direction;
    }
  }
  return residual;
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
  const std::size_t order = static_cast<std::size_t>(order_);
  const std::int16_t* past = &outputs_[position_ - order];
  const std::int16_t* past_steps = &steps_[position_ - order];
  std::int16_t* weights = weights_.data();

  std::uint32_t dot = 0;
  for (std::size_t i = 0; i < order; ++i) {
    dot += static_cast<std::uint32_t>(static_cast<std::int32_t>(weights[i]) * past[i]);
  }
  const std::int32_t prediction =
      Add(static_cast<std::int32_t>(dot), std::int32_t{1} << (fraction_bits_ - 1)) >> fraction_bits_;
  const std::int32_t residual = Sub(input, prediction);

  const std::int32_t direction = InverseSign(residual);
  if (direction > 0) {
    for (std::size_t i = 0; i < order; ++i) weights[i] = static_cast<std::int16_t>(weights[i] + past_steps[i]);
  } else if (direction < 0) {
    for (std::size_t i = 0; i < order; ++i) weights[i] = static_cast<std::int16_t>(weights[i] - past_steps[i]);
  }

  outputs_[position_] = static_cast<std::int16_t>(std::clamp(input, -32768, 32767));
  // The step for this output: against its sign, larger when it is small
  // compared with the recent average magnitude.
  const std::int32_t magnitude = input < 0 ? Sub(0, input) : input;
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
