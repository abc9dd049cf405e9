#pragma once
// LongFilter::Runner with 256-bit vectors, for the processors with AVX2 that
// the encoder picks at run time (the member functions carry the target, so
// the rest of the program still runs on any x86-64). Sixteen weights to a
// register halve the vector work of a step, and the two channels' order-64
// filters fit in eight registers instead of sixteen, which the SSE2 runner
// cannot keep beside the rest of the stereo loop. The arithmetic is the SSE2
// runner's lane for lane, so the residuals are the same.
#include <cstdint>

#include "xcoder/ape/ApePredictor.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define TONECAST_APE_LONG_FILTER_AVX2 1
#include <immintrin.h>

namespace tonecast::xcoder::ape {

template <int kOrder, int kFractionBits>
class LongFilter::Avx2Runner : private RunnerBase<kOrder, kFractionBits> {
  using Base = RunnerBase<kOrder, kFractionBits>;
  using Base::kAgedSteps;
  using Base::kRounding;
  using Base::kSpan;
  static_assert(kOrder % 16 == 0, "whole 256-bit registers of weights");

 public:
  // Runs the only filter of `chain`.
  [[gnu::target("avx2")]] explicit Avx2Runner(std::vector<LongFilter>& chain)
      : Avx2Runner(chain.front()) {}
  [[gnu::target("avx2")]] explicit Avx2Runner(LongFilter& filter) : Base(filter) {
    for (std::size_t v = 0; v < kVectors; ++v) {
      weights_[v] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(filter.weights_.data() + 16 * v));
    }
  }

  [[gnu::target("avx2")]] void Save() {
    Base::SavePosition();
    for (std::size_t v = 0; v < kVectors; ++v) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Base::filter_.weights_.data() + 16 * v), weights_[v]);
    }
  }

  [[gnu::target("avx2")]] std::int32_t Step(std::int32_t input) {
    const std::int16_t* past = Base::Past();
    const std::int16_t* past_steps = past + kSpan;
    __m256i sum = _mm256_setzero_si256();
    for (std::size_t v = 0; v < kVectors; ++v) {
      const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(past + 16 * v));
      sum = _mm256_add_epi32(sum, _mm256_madd_epi16(weights_[v], p));
    }
    // The total in every lane: the two halves first, then within each half.
    sum = _mm256_add_epi32(sum, _mm256_permute2x128_si256(sum, sum, 1));
    sum = _mm256_add_epi32(sum, _mm256_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm256_add_epi32(sum, _mm256_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m256i residuals = _mm256_sub_epi32(
        _mm256_set1_epi32(input), _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(kRounding)), kFractionBits));
    const auto residual = static_cast<std::int32_t>(_mm256_cvtsi256_si32(residuals));

    // As in Runner::Step: the aged step, negated where the residual is
    // positive, dropped where it is zero. vpsignw does that in one go given
    // the residual's inverse sign in every 16-bit lane (the masks' difference).
    const __m256i zero = _mm256_setzero_si256();
    const __m256i direction =
        _mm256_sub_epi16(_mm256_cmpgt_epi32(residuals, zero), _mm256_cmpgt_epi32(zero, residuals));
    for (std::size_t v = 0; v < kVectors; ++v) {
      const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(past_steps + 16 * v));
      const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kAgedSteps.by_sign[2] + 16 * v));
      const __m256i aged = _mm256_mullo_epi16(s, f);
      weights_[v] = _mm256_add_epi16(weights_[v], _mm256_sign_epi16(aged, direction));
    }

    Base::PushOutput(input);
    return residual;
  }

 private:
  static constexpr std::size_t kVectors = static_cast<std::size_t>(kOrder) / 16;
  __m256i weights_[kVectors];
};

}  // namespace tonecast::xcoder::ape
#endif
