// Lossless round trip: our .ape files decoded by two independent decoders
// (FFmpeg, with frame CRCs checked, and jmac) give back the source samples.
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
  std::vector<std::int16_t> samples;  // interleaved
};

std::vector<std::int16_t> Sweep(std::size_t blocks, int channels, double amplitude) {
  std::vector<std::int16_t> out(blocks * static_cast<std::size_t>(channels));
  const double seconds = static_cast<double>(blocks) / kRate;
  for (int c = 0; c < channels; ++c) {
    // Left rises 20 Hz -> 20 kHz, right falls, so the channels differ everywhere.
    const double f0 = c == 0 ? 20.0 : 20000.0, f1 = c == 0 ? 20000.0 : 20.0;
    const double k = std::log(f1 / f0) / seconds;
    for (std::size_t i = 0; i < blocks; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double phase = 2 * M_PI * f0 * (std::exp(k * t) - 1) / k;
      out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
          static_cast<std::int16_t>(std::lround(amplitude * 32767 * std::sin(phase)));
    }
  }
  return out;
}

std::vector<std::int16_t> Noise(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> full_scale(-32768, 32767);
  std::vector<std::int16_t> out(count);
  for (auto& v : out) v = static_cast<std::int16_t>(full_scale(random));
  return out;
}

std::vector<std::int16_t> DecodeWithFfmpeg(const std::string& source, int channels, int seconds) {
  const auto r = RunTool({"ffmpeg", "-nostdin", "-v", "error", "-t", std::to_string(seconds), "-i", source,
                          "-ac", std::to_string(channels), "-ar", std::to_string(kRate), "-f", "s16le", "-"});
  if (r.exit_code != 0) ADD_FAILURE() << "ffmpeg could not decode " << source << ": " << r.err;
  std::vector<std::int16_t> out(r.out.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<std::int16_t>(static_cast<unsigned char>(r.out[2 * i]) |
                                       (static_cast<unsigned char>(r.out[2 * i + 1]) << 8));
  }
  return out;
}

const std::vector<Input>& Inputs() {
  static const std::vector<Input> inputs = [] {
    std::vector<Input> v;
    v.push_back({"silence, stereo, part frame", 2, std::vector<std::int16_t>(2 * (kFrame + 1234), 0)});
    v.push_back({"full-scale noise, stereo, whole frames", 2, Noise(2 * 2 * kFrame, 1)});
    v.push_back({"full-scale noise, mono, part frame", 1, Noise(kFrame + 999, 2)});
    v.push_back({"sweeps, stereo, part frame", 2, Sweep(2 * kFrame + 4321, 2, 0.9)});
    v.push_back({"sweep, mono, whole frame", 1, Sweep(kFrame, 1, 1.0)});
    v.push_back({"one block, stereo", 2, {-32768, 32767}});
    {
      // A silent frame, then identical channels (coded once), then a full-scale square.
      Input mixed{"silent frame, equal channels, square", 2, std::vector<std::int16_t>(2 * kFrame, 0)};
      const auto mono = Sweep(kFrame, 1, 0.5);
      for (auto s : mono) mixed.samples.insert(mixed.samples.end(), {s, s});
      for (std::size_t i = 0; i < 5000; ++i) {
        const std::int16_t s = (i / 7) % 2 ? std::int16_t{32767} : std::int16_t{-32768};
        mixed.samples.insert(mixed.samples.end(), {s, static_cast<std::int16_t>(-1 - s)});
      }
      v.push_back(std::move(mixed));
    }
    v.push_back({"music, stereo", 2, DecodeWithFfmpeg(kMusicFile, 2, 20)});
    v.push_back({"music, mono", 1, DecodeWithFfmpeg(kMusicFile, 1, 10)});
    return v;
  }();
  return inputs;
}

std::string Encode(const Input& input, CompressionLevel level, const std::filesystem::path& file) {
  ApeEncoder encoder({kRate, input.channels, level});
  encoder.Write(input.samples.data(), input.samples.size() / static_cast<std::size_t>(input.channels));
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  encoder.Finish(out);
  out.close();
  return file.string();
}

constexpr CompressionLevel kLevels[] = {CompressionLevel::Fast, CompressionLevel::Normal, CompressionLevel::High,
                                        CompressionLevel::ExtraHigh};

TEST(ApeRoundTrip, FfmpegDecodesEveryInputAtEveryLevelExactlyWithValidFrameCrcs) {
  ScratchFolder scratch("ffmpeg");
  for (const Input& input : Inputs()) {
    ASSERT_FALSE(input.samples.empty()) << input.name;
    const std::string source = PcmBytes(input.samples);
    for (CompressionLevel level : kLevels) {
      SCOPED_TRACE(input.name + " at level " + std::to_string(static_cast<int>(level)));
      const std::string file = Encode(input, level, scratch.path() / "out.ape");
      const auto r = RunTool({"ffmpeg", "-nostdin", "-v", "error", "-err_detect", "crccheck", "-i", file, "-f",
                              "s16le", "-"});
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
    const std::string source = PcmBytes(input->samples);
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
