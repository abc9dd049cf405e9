#include "xcoder/ape/ApeEncoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <thread>
#include <type_traits>

#include "xcoder/ape/ApeFrameCrc.h"
#include "xcoder/ape/ApeLongFilterAvx2.h"
#include "xcoder/ape/ApePredictor.h"
#include "xcoder/ape/ApePredictorSse2.h"
#include "xcoder/ape/ApeRangeCoder.h"
#include "xcoder/ape/Md5.h"

// The stereo loop has a second build for newer x86-64 processors (GCC and
// Clang target attributes, chosen at run time).
#if defined(__x86_64__) && defined(__GNUC__)
#define TONECAST_APE_AVX2 1
#include <cpuid.h>
#endif

namespace tonecast::xcoder::ape {
namespace {

// The spill file for compressed audio that outgrew memory: nameless in $TMPDIR
// (else /tmp), so it goes where the user keeps temporary files and vanishes
// with the process whatever way it ends.
std::FILE* OpenSpillFile() {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') folder = "/tmp";
  int fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // A file system without nameless files: a named one, removed at once.
    std::string pattern = std::string(folder) + "/xcoder-ape-XXXXXX";
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) unlink(pattern.c_str());
  }
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "w+b");
  if (file == nullptr) close(fd);
  return file;
}

constexpr std::uint16_t kFileVersion = 3990;
constexpr std::uint32_t kDescriptorBytes = 52;
constexpr std::uint32_t kHeaderBytes = 24;
constexpr std::uint32_t kWavHeaderBytes = 44;
constexpr std::uint32_t kBaseBlocksPerFrame = 73728;
// Compressed audio kept in memory before it goes to a temporary file: a
// whole CD track at normal compression fits.
constexpr std::size_t kAudioInMemoryBytes = std::size_t{64} << 20;
constexpr std::size_t kAudioChunkBytes = std::size_t{1} << 20;  // a multiple of the word size
// A frame's CRC word has its top bit set when a word of these flags follows.
constexpr std::uint32_t kCrcHasFlags = 1u << 31;
constexpr std::uint32_t kFrameMonoSilence = 1;
constexpr std::uint32_t kFrameLeftSilence = 1;
constexpr std::uint32_t kFrameRightSilence = 2;
constexpr std::uint32_t kFramePseudoStereo = 4;

struct LongFilterShape {
  int order;
  int fraction_bits;
};

// The long filters of each level, in the order a decoder applies them.
std::vector<LongFilterShape> LongFiltersFor(CompressionLevel level) {
  switch (level) {
    case CompressionLevel::Fast: return {};
    case CompressionLevel::Normal: return {{16, 11}};
    case CompressionLevel::High: return {{64, 11}};
    case CompressionLevel::ExtraHigh: return {{32, 10}, {256, 13}};
  }
  return {};
}

void PutLe16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

// The per-frame state: predictors and long filters per channel, restarted at
// every frame so that each frame decodes on its own.
class ApeEncoder::FrameCoder {
 public:
  FrameCoder(int channels, CompressionLevel level, int bits_per_sample)
      : channels_(channels), bits_per_sample_(bits_per_sample) {
    const auto shapes = LongFiltersFor(level);
    for (int c = 0; c < channels; ++c) {
      // Compression runs the decoder's chain backwards: last-applied first.
      for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) {
        filters_[c].emplace_back(it->order, it->fraction_bits);
      }
    }
  }

  // Appends the frame as the decoder's byte stream (before word order is applied).
  void Encode(const std::int32_t* samples, std::size_t blocks, std::vector<std::uint8_t>& stream) {
    const std::size_t count = blocks * static_cast<std::size_t>(channels_);
    const bool silent = std::all_of(samples, samples + count, [](std::int32_t v) { return v == 0; });
    bool same_channels = channels_ == 2;
    for (std::size_t i = 0; same_channels && i < blocks; ++i) same_channels = samples[2 * i] == samples[2 * i + 1];

    std::uint32_t flags = 0;
    if (silent) {
      flags = channels_ == 1 ? kFrameMonoSilence : kFrameLeftSilence | kFrameRightSilence;
    } else if (same_channels) {
      flags = kFramePseudoStereo;  // one channel coded, copied to the other
    }
    std::uint32_t crc = PcmCrc(samples, count, bits_per_sample_) >> 1;
    if (flags != 0) crc |= kCrcHasFlags;
    PutBe32(stream, crc);
    if (flags != 0) PutBe32(stream, flags);

    for (int c = 0; c < channels_; ++c) {
      predictors_[c].Reset();
      for (auto& f : filters_[c]) f.Reset();
      models_[c] = ValueModel{};
    }
    coder_.Start(&stream);

    if (silent) {
      // Nothing to code; the coder's frame still starts and ends.
    } else if (channels_ == 1 || same_channels) {
      const std::size_t step = static_cast<std::size_t>(channels_);
      for (std::size_t begin = 0; begin < blocks; begin += kRunBlocks) {
        const std::size_t run = std::min(kRunBlocks, blocks - begin);
        for (std::size_t i = 0; i < run; ++i) mid_[i + 1] = samples[(begin + i) * step];
        predictors_[0].CompressMono(&mid_[1], residuals_[0].data(), run);
        Filter(0, run);
        const std::int32_t* values[1] = {residuals_[0].data()};
        coder_.EncodeValues(values, models_, 1, run);
      }
    } else {
      EncodeStereo(samples, blocks);
    }
    coder_.Finish();
  }

 private:
  static constexpr std::size_t kRunBlocks = 4096;

  void EncodeStereo(const std::int32_t* samples, std::size_t blocks) {
    // One long filter per channel (every level but the highest) goes through
    // a loop made for its order; other shapes go stage by stage.
    // Both levels with one long filter use 11 fraction bits.
    const int order = filters_[0].empty()                                                   ? 0
                      : filters_[0].size() == 1 && filters_[0][0].fraction_bits() == 11 ? filters_[0][0].order()
                                                                                          : -1;
#ifdef TONECAST_APE_AVX2
    if (CpuHasAvx2()) {
      switch (order) {
        case 0: return EncodeStereoFusedAvx2<0>(samples, blocks);
        case 16: return EncodeStereoFusedAvx2<16>(samples, blocks);
        case 64: return EncodeStereoFusedAvx2<64>(samples, blocks);
        default: return EncodeStereoStaged(samples, blocks);
      }
    }
#endif
    switch (order) {
      case 0: return EncodeStereoFused<0>(samples, blocks);
      case 16: return EncodeStereoFused<16>(samples, blocks);
      case 64: return EncodeStereoFused<64>(samples, blocks);
      default: return EncodeStereoStaged(samples, blocks);
    }
  }

  template <int kOrder>
  void EncodeStereoFused(const std::int32_t* samples, std::size_t blocks) {
    EncodeStereoFusedBody<kOrder, LongFilter::Runner<kOrder, 11>>(samples, blocks);
  }

#ifdef TONECAST_APE_AVX2
  // The same loop built for processors with AVX2, BMI1/2 and LZCNT, chosen at
  // run time: three-operand vector forms, shifts by any register and a direct
  // leading-zero count shorten the loop by a good share of its instructions.
  // Everything the body calls is inline, so it is compiled for this target
  // too, and the long filter keeps its weights in 256-bit registers; the
  // output is the same byte for byte.
  template <int kOrder>
  [[gnu::target("avx2,bmi,bmi2,lzcnt")]] void EncodeStereoFusedAvx2(const std::int32_t* samples, std::size_t blocks) {
    EncodeStereoFusedBody<kOrder, LongFilter::Avx2Runner<kOrder, 11>>(samples, blocks);
  }

  static bool CpuHasAvx2() {
    static const bool has = [] {
      // LZCNT by CPUID (leaf 0x80000001, ECX bit 5): not every compiler names it for __builtin_cpu_supports.
      unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
      const bool lzcnt = __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1u << 5)) != 0;
      return lzcnt && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    }();
    return has;
  }
#endif

#ifndef __SSE2__
  // PredictorStep on a local copy of the state, for processors without SSE2.
  class ScalarChannelPredictor {
   public:
    explicit ScalarChannelPredictor(const ChannelPredictor::State& state) : state_(state) {}
    std::int32_t Step(std::int32_t sample, std::int32_t other) { return PredictorStep<true>(state_, sample, other); }

   private:
    ChannelPredictor::State state_;
  };
#endif

  // Stands in for the long filter at the level that has none.
  struct NoLongFilter {
    explicit NoLongFilter(std::vector<LongFilter>&) {}
    static std::int32_t Step(std::int32_t value) { return value; }
    static void Save() {}
  };

  // Side (Y = right - left) and mid (X = left + Y / 2), each predicted also
  // from the other: Y from the previous X, X from the current Y.
  static void SideAndMid(std::int32_t left, std::int32_t right, std::int32_t& side, std::int32_t& mid) {
    side = right - left;
    mid = left + side / 2;
  }

  // Every stage of both channels in one loop over the frame, the state in
  // locals: the two channels' predictors, filters and the range coder are
  // independent dependency chains that the core overlaps.
  template <int kOrder, typename LongFilterRunner>
  [[gnu::always_inline]] void EncodeStereoFusedBody(const std::int32_t* samples, std::size_t blocks) {
#ifdef __SSE2__
    VectorChannelPredictor side_predictor(predictors_[0].state());
    VectorChannelPredictor mid_predictor(predictors_[1].state());
#else
    ScalarChannelPredictor side_predictor(predictors_[0].state());
    ScalarChannelPredictor mid_predictor(predictors_[1].state());
#endif
    ValueModel side_model = models_[0], mid_model = models_[1];
#ifndef __SSE2__
    std::int32_t previous_mid = 0;
#endif
    using Filter = std::conditional_t<kOrder == 0, NoLongFilter, LongFilterRunner>;
    Filter side_filter(filters_[0]);
    Filter mid_filter(filters_[1]);
    for (std::size_t begin = 0; begin < blocks; begin += kRunBlocks) {
      const std::size_t run = std::min(kRunBlocks, blocks - begin);
      coder_.Reserve(10 * run);
      RangeEncoder coder = coder_;
      const std::int32_t* pair = samples + 2 * begin;
      for (std::size_t i = 0; i < run; ++i) {
        std::int32_t side, mid;
        SideAndMid(pair[2 * i], pair[2 * i + 1], side, mid);
#ifdef __SSE2__
        // Each predictor takes the other's smoothed value (VectorChannelPredictor::Step).
        const std::int32_t side_residual = side_filter.Step(side_predictor.Step(side, mid_predictor.smoothed()));
        const std::int32_t mid_residual = mid_filter.Step(mid_predictor.Step(mid, side_predictor.smoothed()));
#else
        const std::int32_t side_residual = side_filter.Step(side_predictor.Step(side, previous_mid));
        const std::int32_t mid_residual = mid_filter.Step(mid_predictor.Step(mid, side));
        previous_mid = mid;
#endif
        EncodeValue(coder, side_model, side_residual);
        EncodeValue(coder, mid_model, mid_residual);
      }
      coder_ = coder;
    }
    side_filter.Save();
    mid_filter.Save();
    // The predictors' end state is not kept: the loop covers the whole
    // frame, and the next one starts from a reset.
    models_[0] = side_model;
    models_[1] = mid_model;
  }

  // Stage by stage over runs of blocks; only the range coder needs the two
  // channels interleaved.
  void EncodeStereoStaged(const std::int32_t* samples, std::size_t blocks) {
    mid_[0] = 0;  // the X before the frame's first
    for (std::size_t begin = 0; begin < blocks; begin += kRunBlocks) {
      const std::size_t run = std::min(kRunBlocks, blocks - begin);
      const std::int32_t* pair = samples + 2 * begin;
      for (std::size_t i = 0; i < run; ++i) SideAndMid(pair[2 * i], pair[2 * i + 1], side_[i], mid_[i + 1]);
      ChannelPredictor::CompressPair(predictors_[0], side_.data(), &mid_[0], residuals_[0].data(),
                                     predictors_[1], &mid_[1], side_.data(), residuals_[1].data(), run);
      Filter(0, run);
      Filter(1, run);
      const std::int32_t* values[2] = {residuals_[0].data(), residuals_[1].data()};
      coder_.EncodeValues(values, models_, 2, run);
      mid_[0] = mid_[run];
    }
  }

  void Filter(int channel, std::size_t run) {
    for (auto& f : filters_[channel]) f.CompressBlock(residuals_[channel].data(), run);
  }

  int channels_;
  int bits_per_sample_;
  // One run's worth of each stage's values. mid_[0] is the X before the run.
  std::vector<std::int32_t> side_ = std::vector<std::int32_t>(kRunBlocks);
  std::vector<std::int32_t> mid_ = std::vector<std::int32_t>(kRunBlocks + 1);
  std::vector<std::int32_t> residuals_[2] = {std::vector<std::int32_t>(kRunBlocks),
                                             std::vector<std::int32_t>(kRunBlocks)};
  ChannelPredictor predictors_[2];
  std::vector<LongFilter> filters_[2];
  ValueModel models_[2];
  RangeEncoder coder_;
};

ApeEncoder::ApeEncoder(const ApeEncoderSettings& settings, int threads) : settings_(settings) {
  if (settings.channels != 1 && settings.channels != 2) {
    throw ApeEncoderError("Monkey's Audio output takes mono or stereo, not " +
                          std::to_string(settings.channels) + " channels");
  }
  if (settings.bits_per_sample != 8 && settings.bits_per_sample != 16 && settings.bits_per_sample != 24) {
    throw ApeEncoderError("Monkey's Audio output takes 8-, 16- or 24-bit samples, not " +
                          std::to_string(settings.bits_per_sample) + "-bit ones");
  }
  if (settings.sample_rate <= 0) throw ApeEncoderError("invalid sample rate " + std::to_string(settings.sample_rate));
  switch (settings.level) {
    case CompressionLevel::Fast:
    case CompressionLevel::Normal:
    case CompressionLevel::High: blocks_per_frame_ = kBaseBlocksPerFrame; break;
    case CompressionLevel::ExtraHigh: blocks_per_frame_ = kBaseBlocksPerFrame * 4; break;
    default: throw ApeEncoderError("unknown compression level " + std::to_string(static_cast<int>(settings.level)));
  }
  if (threads < 0) throw ApeEncoderError("invalid thread count " + std::to_string(threads));
  max_jobs_ = threads > 0 ? static_cast<std::size_t>(threads)
                                   : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 2);
  pending_.resize(static_cast<std::size_t>(blocks_per_frame_) * static_cast<std::size_t>(settings.channels));
}

ApeEncoder::~ApeEncoder() {
  // Let running jobs finish before their results are dropped.
  for (auto& job : jobs_) job.output.wait();
}

void ApeEncoder::Write(const std::int16_t* interleaved, std::size_t blocks) {
  if (settings_.bits_per_sample != 16) {
    throw ApeEncoderError("16-bit samples written to a " + std::to_string(settings_.bits_per_sample) + "-bit file");
  }
  Append(interleaved, blocks);
}

void ApeEncoder::Write(const std::int32_t* interleaved, std::size_t blocks) {
  const std::int32_t largest = (std::int32_t{1} << (settings_.bits_per_sample - 1)) - 1;
  const std::size_t count = blocks * static_cast<std::size_t>(settings_.channels);
  const auto [low, high] = std::minmax_element(interleaved, interleaved + count);
  if (count > 0 && (*low < -largest - 1 || *high > largest)) {
    throw ApeEncoderError("a sample out of the " + std::to_string(settings_.bits_per_sample) + "-bit range");
  }
  Append(interleaved, blocks);
}

template <typename Sample>
void ApeEncoder::Append(const Sample* interleaved, std::size_t blocks) {
  if (finished_) throw ApeEncoderError("samples written after the file was completed");
  const auto channels = static_cast<std::size_t>(settings_.channels);
  while (blocks > 0) {
    const std::size_t take = std::min<std::size_t>(blocks, blocks_per_frame_ - pending_blocks_);
    std::copy_n(interleaved, take * channels, pending_.begin() + static_cast<std::ptrdiff_t>(pending_blocks_ * channels));
    pending_blocks_ += take;
    interleaved += take * channels;
    blocks -= take;
    if (pending_blocks_ == blocks_per_frame_) DispatchFrame();
  }
}

void ApeEncoder::DispatchFrame() {
  const auto blocks = static_cast<std::uint32_t>(pending_blocks_);
  const int channels = settings_.channels;
  const CompressionLevel level = settings_.level;
  const int bits = settings_.bits_per_sample;
  const std::size_t frame_samples = static_cast<std::size_t>(blocks_per_frame_) * static_cast<std::size_t>(channels);
  pending_blocks_ = 0;
  if (max_jobs_ == 1) {
    // One thread: compress right here, reusing the coder and both buffers.
    if (!coder_) coder_ = std::make_unique<FrameCoder>(channels, level, bits);
    frame_bytes_.clear();
    coder_->Encode(pending_.data(), blocks, frame_bytes_);
    AppendFrame(frame_bytes_, blocks);
    return;
  }
  if (jobs_.size() >= max_jobs_) CollectOldestFrame();
  jobs_.push_back({std::async(std::launch::async,
                              [samples = std::move(pending_), blocks, channels, level, bits]() mutable {
                                FrameCoder coder(channels, level, bits);
                                FrameOutput output;
                                output.bytes.reserve(samples.size() * static_cast<std::size_t>(bits / 8) + 64);
                                coder.Encode(samples.data(), blocks, output.bytes);
                                output.samples = std::move(samples);
                                return output;
                              }),
                   blocks});
  // A finished job's buffer if there is one: it is overwritten before use.
  pending_ = std::move(spare_samples_);
  pending_.resize(frame_samples);
}

void ApeEncoder::CollectOldestFrame() {
  FrameJob job = std::move(jobs_.front());
  jobs_.pop_front();
  FrameOutput output = job.output.get();
  AppendFrame(output.bytes, job.blocks);
  spare_samples_ = std::move(output.samples);
}

void ApeEncoder::AppendFrame(const std::vector<std::uint8_t>& frame, std::uint32_t blocks) {
  frame_offsets_.push_back(stream_bytes_);
  stream_bytes_ += frame.size();
  // The frame continues the previous one's last, incomplete word: decoders
  // read frames back to back and find each one where the last one ended.
  std::size_t used = 0;
  if (!word_tail_.empty()) {
    used = std::min(frame.size(), 4 - word_tail_.size());
    word_tail_.insert(word_tail_.end(), frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(used));
    if (word_tail_.size() == 4) {
      StoreWords(word_tail_.data(), 4);
      word_tail_.clear();
    }
  }
  const std::size_t whole = (frame.size() - used) & ~std::size_t{3};
  StoreWords(frame.data() + used, whole);
  word_tail_.insert(word_tail_.end(), frame.begin() + static_cast<std::ptrdiff_t>(used + whole), frame.end());
  total_blocks_ += blocks;
  last_frame_blocks_ = blocks;
}

void ApeEncoder::StoreWords(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    if (audio_chunks_.empty() || audio_chunks_.back().used == kAudioChunkBytes) {
      if (audio_chunks_.size() * kAudioChunkBytes >= kAudioInMemoryBytes) {
        SpillChunks();
      } else {
        // Not value-initialised: every byte is written before it is read.
        audio_chunks_.push_back({std::unique_ptr<std::uint8_t[]>(new std::uint8_t[kAudioChunkBytes]), 0});
      }
    }
    AudioChunk& chunk = audio_chunks_.back();
    const std::size_t take = std::min(count, kAudioChunkBytes - chunk.used);
    // The stream is stored as little-endian 32-bit words: each group of four
    // stream bytes is written reversed.
    for (std::size_t i = 0; i < take; i += 4) {
      std::uint32_t word;
      std::memcpy(&word, bytes + i, 4);
      word = __builtin_bswap32(word);
      std::memcpy(chunk.bytes.get() + chunk.used + i, &word, 4);
    }
    chunk.used += take;
    bytes += take;
    count -= take;
    audio_bytes_ += take;
  }
}

void ApeEncoder::SpillChunks() {
  if (!spill_) {
    spill_.reset(OpenSpillFile());
    if (!spill_) throw ApeEncoderError("cannot create a temporary file for the compressed audio");
  }
  for (const AudioChunk& chunk : audio_chunks_) {
    if (std::fwrite(chunk.bytes.get(), 1, chunk.used, spill_.get()) != chunk.used) {
      throw ApeEncoderError("cannot write the compressed audio to a temporary file");
    }
  }
  // Keep one chunk's memory for what follows.
  audio_chunks_.resize(1);
  audio_chunks_.front().used = 0;
}

void ApeEncoder::VisitAudio(const std::function<void(const std::uint8_t*, std::size_t)>& visit) {
  if (!spill_) {
    for (const AudioChunk& chunk : audio_chunks_) visit(chunk.bytes.get(), chunk.used);
    return;
  }
  // All of it is in the temporary file (SpillChunks ran last).
  if (std::fflush(spill_.get()) != 0 || std::fseek(spill_.get(), 0, SEEK_SET) != 0) {
    throw ApeEncoderError("cannot read back the compressed audio");
  }
  std::vector<std::uint8_t> piece(std::size_t{1} << 16);
  for (std::uint64_t left = audio_bytes_; left > 0;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
    if (std::fread(piece.data(), 1, want, spill_.get()) != want) {
      throw ApeEncoderError("cannot read back the compressed audio");
    }
    visit(piece.data(), want);
    left -= want;
  }
}

void ApeEncoder::Finish(std::ostream& out, const TagItems& tags) {
  if (finished_) throw ApeEncoderError("the file was already completed");
  finished_ = true;
  if (pending_blocks_ > 0) DispatchFrame();
  while (!jobs_.empty()) CollectOldestFrame();
  if (frame_offsets_.empty()) throw ApeEncoderError("no audio samples to encode");
  if (!word_tail_.empty()) {
    word_tail_.resize(4, 0);
    StoreWords(word_tail_.data(), 4);
    word_tail_.clear();
  }

  const auto frames = static_cast<std::uint32_t>(frame_offsets_.size());
  const std::uint64_t first_frame =
      std::uint64_t{kDescriptorBytes} + kHeaderBytes + std::uint64_t{frames} * 4 + kWavHeaderBytes;
  const auto sample_bytes = static_cast<std::uint32_t>(settings_.bits_per_sample / 8);
  const std::uint64_t pcm_bytes = total_blocks_ * sample_bytes * static_cast<std::uint64_t>(settings_.channels);
  // Seek entries are 32-bit file offsets and the WAV header holds a 32-bit size.
  if (first_frame + frame_offsets_.back() > std::numeric_limits<std::uint32_t>::max() ||
      pcm_bytes + 36 > std::numeric_limits<std::uint32_t>::max()) {
    throw ApeEncoderError("the audio is too long for a Monkey's Audio file");
  }

  std::vector<std::uint8_t> head;
  head.reserve(static_cast<std::size_t>(first_frame));
  PutTag(head, "MAC ");
  PutLe16(head, kFileVersion);
  PutLe16(head, 0);
  PutLe32(head, kDescriptorBytes);
  PutLe32(head, kHeaderBytes);
  PutLe32(head, frames * 4);
  PutLe32(head, kWavHeaderBytes);
  PutLe32(head, static_cast<std::uint32_t>(audio_bytes_));
  PutLe32(head, static_cast<std::uint32_t>(audio_bytes_ >> 32));
  PutLe32(head, 0);        // no data after the audio in the source file
  const std::size_t digest_at = head.size();
  head.insert(head.end(), 16, 0);  // the file's MD5, filled in below

  const auto block_align = sample_bytes * static_cast<std::uint32_t>(settings_.channels);
  const auto bits = static_cast<std::uint32_t>(settings_.bits_per_sample);
  PutLe16(head, static_cast<std::uint32_t>(settings_.level));
  // Format flags: none. The header's own bit depth field below tells the
  // width in this file version; the WAV header is stored.
  PutLe16(head, 0);
  PutLe32(head, blocks_per_frame_);
  PutLe32(head, last_frame_blocks_);
  PutLe32(head, frames);
  PutLe16(head, bits);
  PutLe16(head, static_cast<std::uint32_t>(settings_.channels));
  PutLe32(head, static_cast<std::uint32_t>(settings_.sample_rate));

  for (std::uint64_t offset : frame_offsets_) PutLe32(head, static_cast<std::uint32_t>(first_frame + offset));

  // The canonical header of the WAV file these samples would make.
  PutTag(head, "RIFF");
  PutLe32(head, static_cast<std::uint32_t>(36 + pcm_bytes));
  PutTag(head, "WAVE");
  PutTag(head, "fmt ");
  PutLe32(head, 16);
  PutLe16(head, 1);
  PutLe16(head, static_cast<std::uint32_t>(settings_.channels));
  PutLe32(head, static_cast<std::uint32_t>(settings_.sample_rate));
  PutLe32(head, static_cast<std::uint32_t>(settings_.sample_rate) * block_align);
  PutLe16(head, block_align);
  PutLe16(head, bits);
  PutTag(head, "data");
  PutLe32(head, static_cast<std::uint32_t>(pcm_bytes));

  // The digest that verifying decoders check: the WAV header, the audio,
  // then the header and the seek table.
  if (spill_) SpillChunks();
  Md5 md5;
  const std::size_t header_at = kDescriptorBytes;
  const std::size_t wav_at = head.size() - kWavHeaderBytes;
  md5.Update(head.data() + wav_at, kWavHeaderBytes);
  VisitAudio([&md5](const std::uint8_t* bytes, std::size_t size) { md5.Update(bytes, size); });
  md5.Update(head.data() + header_at, wav_at - header_at);
  const auto digest = md5.Finish();
  std::copy(digest.begin(), digest.end(), head.begin() + static_cast<std::ptrdiff_t>(digest_at));

  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  VisitAudio([&out](const std::uint8_t* bytes, std::size_t size) {
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  });
  audio_chunks_.clear();

  const std::vector<std::uint8_t> tag = BuildApeTag(tags);
  out.write(reinterpret_cast<const char*>(tag.data()), static_cast<std::streamsize>(tag.size()));
  out.flush();
  if (!out) throw ApeEncoderError("cannot write the Monkey's Audio file");
  spill_.reset();
}

}  // namespace tonecast::xcoder::ape
