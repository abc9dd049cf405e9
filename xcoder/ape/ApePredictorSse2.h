#pragma once
// PredictorStep<true> (ApePredictor.h) with the tap histories and weights in
// SSE2 registers, for the stereo loop that runs every sample of a frame. The
// scalar step spends most of its work on nine multiplies and nine sign
// updates per sample; here they are three vector multiplies and three
// sign-times-sign updates. The arithmetic wraps at 32 bits exactly as the
// scalar step's, so both produce the same residuals.
#include <cstdint>

#include "xcoder/ape/ApePredictor.h"

#ifdef __SSE2__
#include <emmintrin.h>

namespace tonecast::xcoder::ape {

class VectorChannelPredictor {
 public:
  explicit VectorChannelPredictor(const ChannelPredictor::State& state)
      : history_a_(Load4(state.history_a)),
        weights_a_(Load4(state.weights_a)),
        history_b_(Load4(state.history_b)),
        weights_b_(Load4(state.weights_b)),
        history_b4_(_mm_cvtsi32_si128(state.history_b[4])),
        weights_b4_(_mm_cvtsi32_si128(state.weights_b[4])),
        last_smoothed_(state.last_smoothed),
        last_sample_(state.last_sample) {}

  // This channel's latest value after first-order smoothing.
  std::int32_t smoothed() const { return last_smoothed_; }

  // The residual of `sample`. `smoothed_other` is the other channel's latest
  // value after the same smoothing, which in a stereo pair is the other
  // predictor's smoothed(): Y is coded after X of the block before, X after
  // Y of its own block. (PredictorStep works it out again from the raw
  // value; for two predictors that start together from a reset state, as at
  // a frame's start, the two are the same number.)
  [[gnu::always_inline]] std::int32_t Step(std::int32_t sample, std::int32_t smoothed_other) {
    using namespace detail;
    // Both histories take a new head and its difference from the old head;
    // the older entries move one lane up (the fifth B entry has its own register).
    history_a_ = PushHead(last_smoothed_, history_a_);
    history_b4_ = _mm_srli_si128(history_b_, 12);
    history_b_ = PushHead(smoothed_other, history_b_);

    const std::int32_t prediction_a = HorizontalSum(PairProducts(history_a_, weights_a_));
    const std::int32_t prediction_b = HorizontalSum(
        _mm_add_epi32(PairProducts(history_b_, weights_b_), _mm_mul_epu32(history_b4_, weights_b4_)));

    const std::int32_t smoothed = Sub(sample, Decay(last_sample_));
    const std::int32_t residual = Sub(smoothed, Add(prediction_a, prediction_b >> 1) >> 10);
    last_smoothed_ = smoothed;
    last_sample_ = sample;

    // Each weight moves by sign(history) * sign(residual). pmaddwd forms the
    // product: the sign vector's low halves times the residual's sign in the
    // low half of each lane, zero in the high half.
    const std::int32_t residual_sign = (residual > 0) - (residual < 0);
    const __m128i factor = _mm_set1_epi32(residual_sign & 0xFFFF);
    weights_a_ = _mm_add_epi32(weights_a_, _mm_madd_epi16(Signs(history_a_), factor));
    weights_b_ = _mm_add_epi32(weights_b_, _mm_madd_epi16(Signs(history_b_), factor));
    weights_b4_ = _mm_add_epi32(weights_b4_, _mm_madd_epi16(Signs(history_b4_), factor));
    return residual;
  }

 private:
  static __m128i Load4(const std::int32_t* values) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(values));
  }

  // {head, head - old[0], old[1], old[2]}, worked out in the vector unit so
  // that the old head need not be kept in a general register as well.
  [[gnu::always_inline]] static __m128i PushHead(std::int32_t head, __m128i old) {
    const __m128i moved = _mm_slli_si128(old, 4);  // {0, old[0], old[1], old[2]}
    const __m128i differences = _mm_sub_epi32(_mm_set1_epi32(head), moved);
    return _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(differences), _mm_castsi128_ps(moved), _MM_SHUFFLE(3, 2, 1, 0)));
  }

  // Lanes 0 and 2 hold h0*w0 + h1*w1 and h2*w2 + h3*w3, wrapped to 32 bits
  // (the low half of an unsigned 64-bit product is the wrapped signed one);
  // lanes 1 and 3 hold nothing of use.
  [[gnu::always_inline]] static __m128i PairProducts(__m128i history, __m128i weights) {
    const __m128i even = _mm_mul_epu32(history, weights);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(history, 32), _mm_srli_epi64(weights, 32));
    return _mm_add_epi32(even, odd);
  }

  // Lane 0 plus lane 2.
  [[gnu::always_inline]] static std::int32_t HorizontalSum(__m128i pair_products) {
    return _mm_cvtsi128_si32(_mm_add_epi32(pair_products, _mm_shuffle_epi32(pair_products, _MM_SHUFFLE(1, 0, 3, 2))));
  }

  // -1, 0 or +1 per lane.
  [[gnu::always_inline]] static __m128i Signs(__m128i v) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_sub_epi32(_mm_cmpgt_epi32(zero, v), _mm_cmpgt_epi32(v, zero));
  }

  __m128i history_a_, weights_a_;
  __m128i history_b_, weights_b_;
  __m128i history_b4_, weights_b4_;  // the fifth B tap in lane 0, zeros above
  std::int32_t last_smoothed_, last_sample_;
};

}  // namespace tonecast::xcoder::ape
#endif
