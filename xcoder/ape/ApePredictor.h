#pragma once
// The prediction stages of a Monkey's Audio frame (file version 3990), run in
// the compressing direction: each turns a sample into the residual from which
// a decoder rebuilds it exactly. All arithmetic wraps at 32 bits (16 for the
// long filter's weights) as the decoders' does.
#include <cstdint>
#include <vector>

namespace tonecast::xcoder::ape {

namespace detail {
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
}  // namespace detail

// First-order smoothing, then a sign-sign adaptive predictor over the last
// four smoothed values and, for stereo, five values of the other channel.
class ChannelPredictor {
 public:
  ChannelPredictor() { Reset(); }
  void Reset();
  // `sample` is this channel's value; `other` is the other channel's latest
  // value (ignored when kUseOther is false, i.e. for mono). Inline: it runs
  // once per sample and channel.
  template <bool kUseOther>
  std::int32_t Compress(std::int32_t sample, std::int32_t other);

 private:
  std::int32_t last_smoothed_ = 0;  // this channel's smoothed value, one step back
  std::int32_t last_sample_ = 0;
  std::int32_t last_other_ = 0;
  std::int32_t history_a_[4] = {};
  std::int32_t history_b_[5] = {};
  std::int32_t weights_a_[4] = {};
  std::int32_t weights_b_[5] = {};
};

// A long adaptive FIR stage ("neural network" filter in the format's terms):
// `order` 16-bit weights over the clipped past outputs, nudged by the sign of
// each residual along a decaying record of past output signs.
class LongFilter {
 public:
  LongFilter(int order, int fraction_bits);
  void Reset();
  std::int32_t Compress(std::int32_t input);

 private:
  // The work for a known order, so that the loops have fixed bounds and vectorise.
  template <int kOrder>
  std::int32_t CompressOrder(std::int32_t input);

  int order_;
  int fraction_bits_;
  std::int32_t average_ = 0;
  std::vector<std::int16_t> weights_;
  // Past clipped outputs and their adaption steps; slid back when full.
  std::vector<std::int16_t> outputs_;
  std::vector<std::int16_t> steps_;
  std::size_t position_ = 0;
};

template <bool kUseOther>
inline std::int32_t ChannelPredictor::Compress(std::int32_t sample, std::int32_t other) {
  using namespace detail;
  // This channel's smoothed history: the latest value and three successive differences.
  const std::int32_t difference_a = Sub(last_smoothed_, history_a_[0]);
  history_a_[3] = history_a_[2];
  history_a_[2] = history_a_[1];
  history_a_[1] = difference_a;
  history_a_[0] = last_smoothed_;
  std::int32_t prediction_a = 0;
  for (int i = 0; i < 4; ++i) prediction_a = Add(prediction_a, Mul(history_a_[i], weights_a_[i]));

  std::int32_t prediction_b = 0;
  if constexpr (kUseOther) {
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
  for (int i = 0; i < 4; ++i) weights_a_[i] += InverseSign(history_a_[i]) * direction;
  if constexpr (kUseOther) {
    for (int i = 0; i < 5; ++i) weights_b_[i] += InverseSign(history_b_[i]) * direction;
  }
  return residual;
}

}  // namespace tonecast::xcoder::ape
