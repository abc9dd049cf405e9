/*
 * Runs the compressing direction of the channel predictor and the long filter. The channel
 * predictor works on a local copy of its state and writes it back after each run. Each long-filter
 * block is sent to a runner built for its order and fraction bits; the AVX2 runner is used when
 * the build and the processor allow it, otherwise the SSE2 or scalar runner. Each runner copies
 * the weights, position and average in on construction, and Save writes them back once the block
 * is done.
 */
#include "xcoder/ape/ApePredictor.h"

#include "xcoder/ape/ApeLongFilterAvx2.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>


namespace tonecast::xcoder::ape {
namespace {

using namespace detail;

// The starting weights_a after a reset; weights_b start at zero.
constexpr std::int32_t kInitialWeightsA[4] = {360, 317, -109, 98};

#ifdef TONECAST_APE_LONG_FILTER_AVX2
bool CpuHasAvx2() {
  // The processor is queried once, on the first call, and the answer is kept for later blocks.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// LongFilter::CompressRun with the weights in 256-bit registers.
template <int kOrder, int kFractionBits>
[[gnu::target("avx2")]] void CompressRunAvx2(LongFilter& filter, std::int32_t* values, std::size_t count) {
  // The runner's constructor throws if the filter's shape differs from the template's, so the
  // dispatch must pass matching arguments.
  LongFilter::Avx2Runner<kOrder, kFractionBits> runner(filter);
  for (std::size_t n = 0; n < count; ++n) values[n] = runner.Step(values[n]);
  runner.Save();
}
#endif

}  // namespace

void ChannelPredictor::Reset() {
  // Value-initialising clears the histories, the last values and weights_b before weights_a is
  // set.
  state_ = State{};
  std::copy(std::begin(kInitialWeightsA), std::end(kInitialWeightsA), state_.weights_a);
}

LongFilter::LongFilter(int order, int fraction_bits)
    : order_(order),
      fraction_bits_(fraction_bits),
      weights_(static_cast<std::size_t>(order)),
      history_(2 * (static_cast<std::size_t>(order) + kLongFilterWindow)) {
  Reset();
}

void LongFilter::Reset() {
  average_ = 0;
  std::fill(weights_.begin(), weights_.end(), std::int16_t{0});
  std::fill(history_.begin(), history_.end(), std::int16_t{0});
  // Starting at order makes Past() land on the zeroed start, so the first taps read zeros.
  position_ = static_cast<std::size_t>(order_);
}

void ChannelPredictor::CompressMono(const std::int32_t* samples, std::int32_t* residuals, std::size_t count) {
  State state = state_;
  for (std::size_t n = 0; n < count; ++n) residuals[n] = PredictorStep<false>(state, samples[n], 0);
  state_ = state;
}

void ChannelPredictor::CompressPair(ChannelPredictor& first, const std::int32_t* first_samples,
                                    const std::int32_t* first_others, std::int32_t* first_residuals,
                                    ChannelPredictor& second, const std::int32_t* second_samples,
                                    const std::int32_t* second_others, std::int32_t* second_residuals,
                                    std::size_t count) {
  State a = first.state_;
  State b = second.state_;
  // Both channels advance in one loop, so their independent dependency chains overlap.
  for (std::size_t n = 0; n < count; ++n) {
    first_residuals[n] = PredictorStep<true>(a, first_samples[n], first_others[n]);
    second_residuals[n] = PredictorStep<true>(b, second_samples[n], second_others[n]);
  }
  first.state_ = a;
  second.state_ = b;
}

void LongFilter::CompressBlock(std::int32_t* values, std::size_t count) {
#ifdef TONECAST_APE_LONG_FILTER_AVX2
  if (CpuHasAvx2()) {
    if (order_ == 16 && fraction_bits_ == 11) return CompressRunAvx2<16, 11>(*this, values, count);
    if (order_ == 32 && fraction_bits_ == 10) return CompressRunAvx2<32, 10>(*this, values, count);
    if (order_ == 64 && fraction_bits_ == 11) return CompressRunAvx2<64, 11>(*this, values, count);
    if (order_ == 256 && fraction_bits_ == 13) return CompressRunAvx2<256, 13>(*this, values, count);
  }
#endif
  // The shapes the compression levels use.
  if (order_ == 16 && fraction_bits_ == 11) return CompressRun<16, 11>(values, count);
  if (order_ == 32 && fraction_bits_ == 10) return CompressRun<32, 10>(values, count);
  if (order_ == 64 && fraction_bits_ == 11) return CompressRun<64, 11>(values, count);
  if (order_ == 256 && fraction_bits_ == 13) return CompressRun<256, 13>(values, count);
  // Only these four shapes have runners; any other order or fraction bits reaches this throw.
  throw std::logic_error("unsupported long filter shape");
}

template <int kOrder, int kFractionBits>
void LongFilter::CompressRun(std::int32_t* values, std::size_t count) {
  Runner<kOrder, kFractionBits> runner(*this);
  for (std::size_t n = 0; n < count; ++n) values[n] = runner.Step(values[n]);
  runner.Save();
}

}  // namespace tonecast::xcoder::ape
