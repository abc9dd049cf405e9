#pragma once
// The prediction stages of a Monkey's Audio frame (file version 3990), run in
// the compressing direction: each turns a sample into the residual from which
// a decoder rebuilds it exactly. All arithmetic wraps at 32 bits (16 for the
// long filter's weights) as the decoders' does.
#include <cstdint>
#include <vector>

namespace tonecast::xcoder::ape {

// First-order smoothing, then a sign-sign adaptive predictor over the last
// four smoothed values and, for stereo, five values of the other channel.
class ChannelPredictor {
 public:
  ChannelPredictor() { Reset(); }
  void Reset();
  // `sample` is this channel's value; `other` is the other channel's latest
  // value (ignored when `use_other` is false, i.e. for mono).
  std::int32_t Compress(std::int32_t sample, std::int32_t other, bool use_other);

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
  int order_;
  int fraction_bits_;
  std::int32_t average_ = 0;
  std::vector<std::int16_t> weights_;
  // Past clipped outputs and their adaption steps; slid back when full.
  std::vector<std::int16_t> outputs_;
  std::vector<std::int16_t> steps_;
  std::size_t position_ = 0;
};

}  // namespace tonecast::xcoder::ape
