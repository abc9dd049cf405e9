#pragma once
// The prediction stages of a Monkey's Audio frame (file version 3990), run in
// the compressing direction: each turns a sample into the residual from which
// a decoder rebuilds it exactly. All arithmetic wraps at 32 bits (16 for the
// long filter's weights) as the decoders' does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tonecast::xcoder::ape {

namespace detail {
// Past values kept beyond a long filter's own window before sliding it back.
inline constexpr std::size_t kLongFilterWindow = 512;
// Wrapping 32-bit helpers: the decoders overflow silently, so must we.
[[gnu::always_inline]] inline std::int32_t Mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
[[gnu::always_inline]] inline std::int32_t Add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
[[gnu::always_inline]] inline std::int32_t Sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
// -1 for positive, +1 for negative, 0 for zero: the format's adaption direction.
[[gnu::always_inline]] inline std::int32_t InverseSign(std::int32_t x) { return (x < 0) - (x > 0); }
// The smoothed previous value: x * 31 / 32, rounded down.
[[gnu::always_inline]] inline std::int32_t Decay(std::int32_t x) { return Mul(x, 31) >> 5; }
}  // namespace detail

// First-order smoothing, then a sign-sign adaptive predictor over the last
// four smoothed values and, for stereo, five values of the other channel.
class ChannelPredictor {
 public:
  ChannelPredictor() { Reset(); }
  void Reset();
  // Turns `count` samples of a mono channel into residuals. A run of samples
  // at a time, so that the state stays in registers.
  void CompressMono(const std::int32_t* samples, std::int32_t* residuals, std::size_t count);
  // The two channels of a stereo run. `others[i]` is the other channel's
  // latest value when samples[i] is coded. Both in one loop: each channel's
  // adaption is a long dependency chain, and two of them keep the core busy.
  static void CompressPair(ChannelPredictor& first, const std::int32_t* first_samples,
                           const std::int32_t* first_others, std::int32_t* first_residuals,
                           ChannelPredictor& second, const std::int32_t* second_samples,
                           const std::int32_t* second_others, std::int32_t* second_residuals,
                           std::size_t count);

  struct State;
  // For callers that run PredictorStep on a local copy of the state.
  const State& state() const;
  void set_state(const State& state);

  struct State {
    std::int32_t last_smoothed;  // this channel's smoothed value, one step back
    std::int32_t last_sample;
    std::int32_t last_other;
    std::int32_t history_a[4];
    std::int32_t history_b[5];
    std::int32_t weights_a[4];
    std::int32_t weights_b[5];
  };

 private:
  State state_{};
};

inline const ChannelPredictor::State& ChannelPredictor::state() const { return state_; }
inline void ChannelPredictor::set_state(const State& state) { state_ = state; }

// A long adaptive FIR stage ("neural network" filter in the format's terms):
// `order` 16-bit weights over the clipped past outputs, nudged by the sign of
// each residual along a decaying record of past output signs.
class LongFilter {
 public:
  LongFilter(int order, int fraction_bits);
  void Reset();
  // Replaces each of `count` values by its residual, in order.
  void CompressBlock(std::int32_t* values, std::size_t count);
  int order() const { return order_; }

  int fraction_bits() const { return fraction_bits_; }

  // A run's working copy of a filter of known shape (kOrder == order,
  // kFractionBits == fraction_bits), one sample at a time: the weights sit in
  // registers, the loops have fixed bounds and the shifts are constants, so
  // two filters and the rest of a stereo loop fit the registers. Save puts
  // the state back.
  template <int kOrder, int kFractionBits>
  class Runner;
  // The same with 256-bit vectors (ApeLongFilterAvx2.h), for processors with AVX2.
  template <int kOrder, int kFractionBits>
  class Avx2Runner;

 private:
  // What both runners share: the history, the average and the step table.
  template <int kOrder, int kFractionBits>
  class RunnerBase;

  template <int kOrder, int kFractionBits>
  void CompressRun(std::int32_t* values, std::size_t count);

  int order_;
  int fraction_bits_;
  std::int32_t average_ = 0;
  std::vector<std::int16_t> weights_;
  // Past clipped outputs, then (at order + kLongFilterWindow) their
  // adaption steps; both slid back when full. A step is kept as first made,
  // in units of eight; its decay with age is applied when it is used
  // (Runner::kAgedSteps).
  std::vector<std::int16_t> history_;
  std::size_t position_ = 0;
};

// One sample through the predictor. `state` is meant to be a local copy:
// stores through the callers' output pointers could otherwise alias it and
// force a reload every sample.
template <bool kUseOther>
inline std::int32_t PredictorStep(ChannelPredictor::State& state, std::int32_t sample, std::int32_t other) {
  // This channel's smoothed history: the latest value and three successive differences.
  std::int32_t* history_a = state.history_a;
  std::int32_t* history_b = state.history_b;
  const std::int32_t difference_a = detail::Sub(state.last_smoothed, history_a[0]);
  history_a[3] = history_a[2];
  history_a[2] = history_a[1];
  history_a[1] = difference_a;
  history_a[0] = state.last_smoothed;
  std::int32_t prediction_a = 0;
  for (int i = 0; i < 4; ++i) prediction_a = detail::Add(prediction_a, detail::Mul(history_a[i], state.weights_a[i]));

  std::int32_t prediction_b = 0;
  if constexpr (kUseOther) {
    const std::int32_t smoothed_other = detail::Sub(other, detail::Decay(state.last_other));
    state.last_other = other;
    const std::int32_t difference_b = detail::Sub(smoothed_other, history_b[0]);
    for (int i = 4; i > 1; --i) history_b[i] = history_b[i - 1];
    history_b[1] = difference_b;
    history_b[0] = smoothed_other;
    for (int i = 0; i < 5; ++i) prediction_b = detail::Add(prediction_b, detail::Mul(history_b[i], state.weights_b[i]));
  }

  const std::int32_t smoothed = detail::Sub(sample, detail::Decay(state.last_sample));
  const std::int32_t residual = detail::Sub(smoothed, detail::Add(prediction_a, prediction_b >> 1) >> 10);
  state.last_smoothed = smoothed;
  state.last_sample = sample;

  const std::int32_t direction = detail::InverseSign(residual);
  for (int i = 0; i < 4; ++i) state.weights_a[i] += detail::InverseSign(history_a[i]) * direction;
  if constexpr (kUseOther) {
    for (int i = 0; i < 5; ++i) state.weights_b[i] += detail::InverseSign(history_b[i]) * direction;
  }
  return residual;
}

template <int kOrder, int kFractionBits>
class LongFilter::RunnerBase {
 protected:
  explicit RunnerBase(LongFilter& filter)
      : filter_(filter), history_(filter.history_.data()), position_(filter.position_), average_(filter.average_) {
    if (filter.order_ != kOrder || filter.fraction_bits_ != kFractionBits) {
      throw std::logic_error("long filter run with the wrong shape");
    }
  }

  void SavePosition() {
    filter_.position_ = position_;
    filter_.average_ = average_;
  }

  static constexpr std::size_t kSpan = static_cast<std::size_t>(kOrder) + detail::kLongFilterWindow;
  static constexpr std::int32_t kRounding = std::int32_t{1} << (kFractionBits - 1);

  // The tap window's first output and, kSpan further on, its first step.
  const std::int16_t* Past() const { return history_ + position_ - static_cast<std::size_t>(kOrder); }

  // Records `input` (clipped) and its adaption step, after the weights have moved.
  [[gnu::always_inline]] void PushOutput(std::int32_t input) {
    constexpr auto order = static_cast<std::size_t>(kOrder);
    history_[position_] = static_cast<std::int16_t>(std::clamp(input, -32768, 32767));
    // The step for this output: against its sign, larger when it is small
    // compared with the recent average magnitude. Branch-free again: a branch
    // on the input's sign is mispredicted about every other sample.
    const std::int32_t negative = input >> 31;  // all ones for a negative input
    const std::int32_t magnitude = detail::Sub(input ^ negative, negative);
    // The step is 32, 16 or 8 (stored as 4, 2 or 1 eights). InverseSign is
    // zero for a zero input, which takes no step.
    const int halvings = (magnitude <= detail::Mul(average_, 3)) + (magnitude <= detail::Mul(average_, 4) / 3);
    history_[kSpan + position_] = static_cast<std::int16_t>(detail::InverseSign(input) * (4 >> halvings));
    average_ = detail::Add(average_, detail::Sub(magnitude, average_) / 16);

    if (++position_ == kSpan) {
      std::memmove(history_, history_ + detail::kLongFilterWindow, order * sizeof(std::int16_t));
      std::memmove(history_ + kSpan, history_ + kSpan + detail::kLongFilterWindow, order * sizeof(std::int16_t));
      position_ = order;
    }
  }

  // A step weighs less with age: it is halved once it is two samples old,
  // again at three and again at nine, so at the age of each filter tap it is
  // 8, 4, 2 or 1 times its stored eights (exact: steps are multiples of
  // eight). by_sign[s + 1][i] is that factor times s, for the tap i whose
  // output is kOrder - i samples old.
  struct AgedSteps {
    std::int16_t by_sign[3][kOrder];
  };
  static constexpr AgedSteps MakeAgedSteps() {
    AgedSteps table{};
    for (int i = 0; i < kOrder; ++i) {
      const int age = kOrder - i;
      const int factor = age == 1 ? 8 : age == 2 ? 4 : age <= 8 ? 2 : 1;
      for (int s = -1; s <= 1; ++s) table.by_sign[s + 1][i] = static_cast<std::int16_t>(s * factor);
    }
    return table;
  }
  static constexpr AgedSteps kAgedSteps = MakeAgedSteps();

  LongFilter& filter_;
  std::int16_t* const history_;  // the filter's outputs, and its steps kSpan further on
  std::size_t position_;
  std::int32_t average_;
};

template <int kOrder, int kFractionBits>
class LongFilter::Runner : private RunnerBase<kOrder, kFractionBits> {
  using Base = RunnerBase<kOrder, kFractionBits>;
  using Base::kAgedSteps;
  using Base::kRounding;
  using Base::kSpan;

 public:
  // Runs the only filter of `chain`.
  explicit Runner(std::vector<LongFilter>& chain) : Runner(chain.front()) {}
  explicit Runner(LongFilter& filter) : Base(filter) {
#ifdef __SSE2__
    for (std::size_t v = 0; v < kVectors; ++v) {
      weights_[v] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(filter.weights_.data() + 8 * v));
    }
#else
    std::copy_n(filter.weights_.data(), kOrder, weights_);
#endif
  }

  void Save() {
    Base::SavePosition();
#ifdef __SSE2__
    for (std::size_t v = 0; v < kVectors; ++v) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Base::filter_.weights_.data() + 8 * v), weights_[v]);
    }
#else
    std::copy_n(weights_, kOrder, Base::filter_.weights_.data());
#endif
  }

  [[gnu::always_inline]] std::int32_t Step(std::int32_t input) {
    const std::int16_t* past = Base::Past();
    const std::int16_t* past_steps = past + kSpan;
#ifdef __SSE2__
    // Eight 16-bit lanes per register: pmaddwd forms the dot product's pair
    // sums and pmullw ages the steps, both wrapping as the decoders do.
    __m128i sum = _mm_setzero_si128();
    for (std::size_t v = 0; v < kVectors; ++v) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(past + 8 * v));
      sum = _mm_add_epi32(sum, _mm_madd_epi16(weights_[v], p));
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    // The residual in every lane: its sign reaches the weights without a
    // trip through a general register, which would lengthen the chain from
    // one sample's weights to the next's.
    const __m128i residuals = _mm_sub_epi32(
        _mm_set1_epi32(input), _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(kRounding)), kFractionBits));
    const auto residual = static_cast<std::int32_t>(_mm_cvtsi128_si32(residuals));

    // Each weight moves by its output's aged step against the residual's
    // sign: negated where the residual is positive, dropped where it is zero
    // (masks, no branch: that sign is as good as random).
    const __m128i zero = _mm_setzero_si128();
    const __m128i positive = _mm_cmpgt_epi32(residuals, zero);
    const __m128i nonzero = _mm_or_si128(positive, _mm_cmpgt_epi32(zero, residuals));
    for (std::size_t v = 0; v < kVectors; ++v) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(past_steps + 8 * v));
      const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kAgedSteps.by_sign[2] + 8 * v));
      const __m128i aged = _mm_mullo_epi16(s, f);
      const __m128i update = _mm_and_si128(_mm_sub_epi16(_mm_xor_si128(aged, positive), positive), nonzero);
      weights_[v] = _mm_add_epi16(weights_[v], update);
    }
#else
    std::int32_t dot = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(kOrder); ++i) dot = detail::Add(dot, weights_[i] * past[i]);
    const std::int32_t residual = detail::Sub(input, detail::Add(dot, kRounding) >> kFractionBits);
    // Each weight moves by its output's aged step times the residual's
    // (inverse) sign, picked without a branch: that sign is as good as random.
    const std::int16_t* factors = kAgedSteps.by_sign[detail::InverseSign(residual) + 1];
    for (std::size_t i = 0; i < static_cast<std::size_t>(kOrder); ++i) {
      weights_[i] = static_cast<std::int16_t>(weights_[i] + past_steps[i] * factors[i]);
    }
#endif

    Base::PushOutput(input);
    return residual;
  }

 private:
  static constexpr std::size_t kVectors = static_cast<std::size_t>(kOrder) / 8;
#ifdef __SSE2__
  __m128i weights_[kVectors];
#else
  std::int16_t weights_[kOrder];
#endif
};

}  // namespace tonecast::xcoder::ape
