// Lossless round trip: our .ape files (8-, 16- and 24-bit) decoded by two
// independent decoders (FFmpeg, with frame CRCs checked, and jmac) give back
// the source samples.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>

#include "tests/ape/ExternalTools.h"
#include "xcoder/ape/ApeEncoder.h"

namespace tonecast::xcoder::ape {
namespace {

using testing::Checksum;
using testing::PcmBytes;
using testing::ReadFile;
using testing::RunTool;
using testing::ScratchFolder;

constexpr std::size_t kFrame = 73728;  // blocks per frame below extra high
constexpr int kRate = 44100;
// Real music shipped by a Debian package (drascula-music, see scripts/install-deps).
constexpr const char* kMusicFile = "/usr/share/scummvm/drascula/audio/track4.ogg";

struct Input {
  std::string name;
  int channels;
  int bits;                           // 8, 16 or 24
  std::vector<std::int32_t> samples;  // interleaved, signed (8-bit ones as stored in WAV, less 128)
};

// Full-scale value of a width.
double FullScale(int bits) { return static_cast<double>((1 << (bits - 1)) - 1); }

std::vector<std::int32_t> Sweep(std::size_t blocks, int channels, double amplitude, int bits = 16) {
  std::vector<std::int32_t> out(blocks * static_cast<std::size_t>(channels));
  const double seconds = static_cast<double>(blocks) / kRate;
  for (int c = 0; c < channels; ++c) {
    // Left rises 20 Hz -> 20 kHz, right falls, so the channels differ everywhere.
    const double f0 = c == 0 ? 20.0 : 20000.0, f1 = c == 0 ? 20000.0 : 20.0;
    const double k = std::log(f1 / f0) / seconds;
    for (std::size_t i = 0; i < blocks; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double phase = 2 * M_PI * f0 * (std::exp(k * t) - 1) / k;
      out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
          static_cast<std::int32_t>(std::lround(amplitude * FullScale(bits) * std::sin(phase)));
    }
  }
  return out;
}

std::vector<std::int32_t> Noise(std::size_t count, unsigned seed, int bits = 16) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::int32_t> full_scale(-(1 << (bits - 1)), (1 << (bits - 1)) - 1);
  std::vector<std::int32_t> out(count);
  for (auto& v : out) v = full_scale(random);
  return out;
}

// The music at a width: decoded to 32-bit (Vorbis decodes to floating point,
// so the low bits carry signal too) and cut to the top `bits`.
std::vector<std::int32_t> DecodeWithFfmpeg(const std::string& source, int channels, int seconds, int bits = 16) {
  const auto r = RunTool({"ffmpeg", "-nostdin", "-v", "error", "-t", std::to_string(seconds), "-i", source,
                          "-ac", std::to_string(channels), "-ar", std::to_string(kRate), "-f", "s32le", "-"});
  if (r.exit_code != 0) ADD_FAILURE() << "ffmpeg could not decode " << source << ": " << r.err;
  std::vector<std::int32_t> out(r.out.size() / 4);
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::uint32_t v = 0;
    for (int b = 3; b >= 0; --b) v = (v << 8) | static_cast<unsigned char>(r.out[4 * i + static_cast<std::size_t>(b)]);
    out[i] = static_cast<std::int32_t>(v) >> (32 - bits);
  }
  return out;
}

// A silent frame, then identical channels (coded once), then a full-scale square.
Input SilenceEqualChannelsSquare(int bits) {
  Input mixed{"silent frame, equal channels, square, " + std::to_string(bits) + "-bit", 2, bits,
              std::vector<std::int32_t>(2 * kFrame, 0)};
  const auto mono = Sweep(kFrame, 1, 0.5, bits);
  for (auto s : mono) mixed.samples.insert(mixed.samples.end(), {s, s});
  const auto top = static_cast<std::int32_t>(FullScale(bits));
  for (std::size_t i = 0; i < 5000; ++i) {
    const std::int32_t s = (i / 7) % 2 ? top : -top - 1;
    mixed.samples.insert(mixed.samples.end(), {s, -1 - s});
  }
  return mixed;
}

const std::vector<Input>& Inputs() {
  static const std::vector<Input> inputs = [] {
    std::vector<Input> v;
    v.push_back({"silence, stereo, part frame", 2, 16, std::vector<std::int32_t>(2 * (kFrame + 1234), 0)});
    v.push_back({"full-scale noise, stereo, whole frames", 2, 16, Noise(2 * 2 * kFrame, 1)});
    v.push_back({"full-scale noise, mono, part frame", 1, 16, Noise(kFrame + 999, 2)});
    v.push_back({"sweeps, stereo, part frame", 2, 16, Sweep(2 * kFrame + 4321, 2, 0.9)});
    v.push_back({"sweep, mono, whole frame", 1, 16, Sweep(kFrame, 1, 1.0)});
    v.push_back({"one block, stereo", 2, 16, {-32768, 32767}});
    v.push_back(SilenceEqualChannelsSquare(16));
    // The wider and narrower widths: full scale (where the predictors' sums
    // are largest), the special frames, and real music.
    v.push_back({"full-scale noise, stereo, part frame, 24-bit", 2, 24, Noise(2 * (kFrame + 777), 3, 24)});
    v.push_back({"sweep, mono, whole frame, 24-bit", 1, 24, Sweep(kFrame, 1, 1.0, 24)});
    v.push_back(SilenceEqualChannelsSquare(24));
    v.push_back({"full-scale noise, stereo, part frame, 8-bit", 2, 8, Noise(2 * (kFrame + 55), 4, 8)});
    v.push_back({"sweep, mono, part frame, 8-bit", 1, 8, Sweep(kFrame / 2, 1, 1.0, 8)});
    v.push_back(SilenceEqualChannelsSquare(8));
    v.push_back({"music, stereo", 2, 16, DecodeWithFfmpeg(kMusicFile, 2, 20)});
    v.push_back({"music, mono", 1, 16, DecodeWithFfmpeg(kMusicFile, 1, 10)});
    v.push_back({"music, stereo, 24-bit", 2, 24, DecodeWithFfmpeg(kMusicFile, 2, 10, 24)});
    v.push_back({"music, mono, 8-bit", 1, 8, DecodeWithFfmpeg(kMusicFile, 1, 5, 8)});
    return v;
  }();
  return inputs;
}

// The samples' bytes as a WAV file holds them (what the decoders give back).
std::string WavBytes(const Input& input) {
  if (input.bits == 16) return PcmBytes(std::vector<std::int16_t>(input.samples.begin(), input.samples.end()));
  std::string bytes;
  bytes.reserve(input.samples.size() * static_cast<std::size_t>(input.bits / 8));
  for (const std::int32_t v : input.samples) {
    if (input.bits == 8) {
      bytes.push_back(static_cast<char>(v + 128));
    } else {
      for (int b = 0; b < 3; ++b) bytes.push_back(static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * b)));
    }
  }
  return bytes;
}

std::string Encode(const Input& input, CompressionLevel level, const std::filesystem::path& file) {
  ApeEncoder encoder({kRate, input.channels, level, input.bits});
  const std::size_t blocks = input.samples.size() / static_cast<std::size_t>(input.channels);
  if (input.bits == 16) {
    // The 16-bit entry, as the converter uses it.
    const std::vector<std::int16_t> narrow(input.samples.begin(), input.samples.end());
    encoder.Write(narrow.data(), blocks);
  } else {
    encoder.Write(input.samples.data(), blocks);
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  encoder.Finish(out);
  out.close();
  return file.string();
}

// FFmpeg's raw output format for a width.
std::string RawFormat(int bits) { return bits == 8 ? "u8" : bits == 24 ? "s24le" : "s16le"; }

constexpr CompressionLevel kLevels[] = {CompressionLevel::Fast, CompressionLevel::Normal, CompressionLevel::High,
                                        CompressionLevel::ExtraHigh};

TEST(ApeRoundTrip, FfmpegDecodesEveryInputAtEveryLevelExactlyWithValidFrameCrcs) {
  ScratchFolder scratch("ffmpeg");
  for (const Input& input : Inputs()) {
    ASSERT_FALSE(input.samples.empty()) << input.name;
    const std::string source = WavBytes(input);
    for (CompressionLevel level : kLevels) {
      SCOPED_TRACE(input.name + " at level " + std::to_string(static_cast<int>(level)));
      const std::string file = Encode(input, level, scratch.path() / "out.ape");
      const auto r = RunTool({"ffmpeg", "-nostdin", "-v", "error", "-err_detect", "crccheck", "-i", file, "-f",
                              RawFormat(input.bits), "-"});
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(r.err, "");  // a wrong frame CRC is reported here
      EXPECT_EQ(r.out.size(), source.size());
      EXPECT_EQ(Checksum(r.out), Checksum(source));
    }
  }
}

TEST(ApeRoundTrip, JmacDecodesAndVerifiesOurFilesExactly) {
  ScratchFolder scratch("jmac");
  // jmac starts a JVM per file: every input once, levels taken in turn, music at all levels.
  std::vector<std::pair<const Input*, CompressionLevel>> cases;
  std::size_t turn = 0;
  for (const Input& input : Inputs()) {
    if (input.name.rfind("music", 0) == 0) {
      for (CompressionLevel level : kLevels) cases.emplace_back(&input, level);
    } else {
      cases.emplace_back(&input, kLevels[turn++ % std::size(kLevels)]);
    }
  }
  for (const auto& [input, level] : cases) {
    SCOPED_TRACE(input->name + " at level " + std::to_string(static_cast<int>(level)));
    const std::string file = Encode(*input, level, scratch.path() / "out.ape");
    const auto wav = scratch.path() / "back.wav";
    std::filesystem::remove(wav);
    const auto r = RunTool({"jmac", "d", file, wav.string()});
    EXPECT_EQ(r.out.find("Exception"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("Exception"), std::string::npos) << r.err;
    const std::string decoded = ReadFile(wav);
    const std::string source = WavBytes(*input);
    // jmac writes back the 44-byte WAV header we stored, then the samples.
    ASSERT_EQ(decoded.size(), 44 + source.size());
    EXPECT_EQ(decoded.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(Checksum(decoded.substr(44)), Checksum(source));
    // Its verify mode checks the descriptor's MD5 (it reports a mismatch on stderr, exit status 0).
    const auto verified = RunTool({"jmac", "v", file});
    EXPECT_EQ(verified.err.find("Exception"), std::string::npos) << verified.err;
    EXPECT_EQ(verified.out.find("Exception"), std::string::npos) << verified.out;
  }
}

}  // namespace
}  // namespace tonecast::xcoder::ape
