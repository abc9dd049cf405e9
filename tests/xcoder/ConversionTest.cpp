// Conversions by the built converter, with ffprobe and ffmpeg as referees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "tests/xcoder/XcoderTestSupport.h"

namespace tonecast::xcoder::testing {
namespace {

// Sources shared by the suite, made once: short, so the suite stays quick.
class XcoderConversion : public ::testing::Test {
 protected:
  // Builds the shared sources once for every test of the suite: 1 s stereo at 44.1 kHz, 1 s mono
  // at 48 kHz with a 1000 Hz tone, a short quiet mono file and a small video clip.
  static void SetUpTestSuite() {
    sources_ = std::make_unique<ScratchFolder>();
    MakeTone(Source("stereo44.wav"), 1.0, 44100, 2);
    MakeTone(Source("mono48.wav"), 1.0, 48000, 1, 1000);
    // The filter doubles the tone's level to a peak of 0.25 full scale, about 8192 as a 16-bit
    // sample, which the volume test checks.
    MakeTone(Source("quiet.wav"), 0.5, 44100, 1, 440, {"-af", "volume=2"});  // peak 0.25
    // One second of 10 fps test picture at 64x48 with a mono 32 kHz sine in mp2; -shortest ends
    // the clip with its shorter stream, and the format cases expect 32000 Hz and one channel from
    // it.
    const auto video = RunProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                   "testsrc=duration=1:size=64x48:rate=10", "-f", "lavfi", "-i",
                                   "sine=duration=1:sample_rate=32000", "-shortest", "-c:v", "mpeg4", "-c:a", "mp2",
                                   Source("clip.avi")});
    ASSERT_EQ(video.exit_code, 0) << video.err;
  }
  static void TearDownTestSuite() { sources_.reset(); }

  static std::string Source(const std::string& name) { return sources_->Path(name); }

  // A member, not static: gtest makes a fresh fixture per test, so each test writes into its own
  // empty folder, which the file count at the end of EveryOutputFormat relies on.
  ScratchFolder outputs_;
  static std::unique_ptr<ScratchFolder> sources_;
};
std::unique_ptr<ScratchFolder> XcoderConversion::sources_;

// An empty probe result gives -1, which lies outside every tolerance used, so a missing duration
// fails the check instead of reading as 0.
double ProbeDuration(const std::string& path) {
  std::string text = ProbeValue(path, "format=duration");
  return text.empty() ? -1 : std::strtod(text.c_str(), nullptr);
}

struct FormatCase {
  std::string output_name;
  std::vector<std::string> options;
  std::string source;
  std::string codec;
  // ffprobe can list several comma-separated names, e.g. "mov,mp4,m4a,...", so only the first one
  // is compared, as a prefix.
  std::string container;  // first name ffprobe gives the format
  int sample_rate;
  int channels;
  double duration_tolerance;  // one codec frame, or the padding of the last one
};

// Each case converts a one-second source and asks ffprobe for codec, container, rate, channels and
// duration; the duration may differ from 1.0 by the case's tolerance.
TEST_F(XcoderConversion, EveryOutputFormat) {
  const std::vector<FormatCase> cases = {
      {"a.mp3", {"-ab", "192"}, "stereo44.wav", "mp3", "mp3", 44100, 2, 0.06},
      {"a.aac", {}, "stereo44.wav", "aac", "aac", 44100, 2, 0.05},
      {"a.ac3", {}, "stereo44.wav", "ac3", "ac3", 44100, 2, 0.05},
      {"a.au", {}, "stereo44.wav", "pcm_s16be", "au", 44100, 2, 0.001},
      {"a.flac", {}, "stereo44.wav", "flac", "flac", 44100, 2, 0.001},
      {"a.m4a", {"-vn"}, "stereo44.wav", "aac", "mov", 44100, 2, 0.03},
      {"a.mp2", {}, "stereo44.wav", "mp2", "mp3", 44100, 2, 0.03},
      {"a.ogg", {}, "stereo44.wav", "vorbis", "ogg", 44100, 2, 0.01},
      {"a.wav", {}, "stereo44.wav", "pcm_s16le", "wav", 44100, 2, 0.001},
      {"a.wma", {"-vn"}, "stereo44.wav", "wmav2", "asf", 44100, 2, 0.05},
      {"b.wma", {"-f", "asf"}, "stereo44.wav", "wmav2", "asf", 44100, 2, 0.05},
      {"a.wmv", {"-f", "xwmv"}, "stereo44.wav", "wmav2", "asf", 44100, 2, 0.05},
      {"a.mp4", {"-f", "psp", "-vn"}, "stereo44.wav", "aac", "mov", 44100, 2, 0.03},
      {"c.wav", {"-acodec", "pcm_u8"}, "stereo44.wav", "pcm_u8", "wav", 44100, 2, 0.001},
      {"d.flac", {"-f", "flac", "-ar", "22050", "-ac", "1", "-ab", "0"}, "stereo44.wav", "flac", "flac", 22050, 1, 0.001},
      {"e.mp3", {"-acodec", "mp3", "-ar", "22050", "-ac", "1 (mono)", "-ab", "64"}, "stereo44.wav", "mp3", "mp3", 22050, 1, 0.08},
      {"f.ogg", {"-ac", "2 (stereo)"}, "mono48.wav", "vorbis", "ogg", 48000, 2, 0.01},
      {"g.m4a", {"-vn"}, "clip.avi", "aac", "mov", 32000, 1, 0.05},
      // No -ar: a rate the encoder cannot take becomes the nearest one it can.
      {"h.ac3", {"-ar", "0"}, "clip.avi", "ac3", "ac3", 32000, 1, 0.06},
      {"i.wma", {}, "mono48.wav", "wmav2", "asf", 48000, 1, 0.05},
      {"a.ape", {}, "stereo44.wav", "ape", "ape", 44100, 2, 0.001},
      {"b.ape", {"-f", "ape", "-ar", "22050", "-ac", "1"}, "stereo44.wav", "ape", "ape", 22050, 1, 0.001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output_name);
    const std::string output = outputs_.Path(c.output_name);
    const auto run = RunXcoder(Source(c.source), c.options, output);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    auto probed = ProbeSummary(output);
    EXPECT_EQ(probed["codec_name"], c.codec);
    EXPECT_EQ(probed["format_name"].substr(0, c.container.size()), c.container);
    EXPECT_EQ(probed["sample_rate"], std::to_string(c.sample_rate));
    EXPECT_EQ(probed["channels"], std::to_string(c.channels));
    EXPECT_NEAR(std::strtod(probed["duration"].c_str(), nullptr), 1.0, c.duration_tolerance);
  }
  // Nothing but the outputs is left in the folder (no temporary files).
  EXPECT_EQ(outputs_.Names().size(), cases.size());
}

TEST_F(XcoderConversion, TagsReachEveryTaggedFormat) {
  const std::vector<std::string> tag_options = {
      "-title", "Say \x0BHi\x0B", "-author", "The Band", "-album", "First", "-year", "1999",
      "-genre", "Rock", "-comment", "Nice", "-composer", "Someone"};
  // Each format gets the same tags; the title's 0x0B characters must come out as double quotes in
  // all five.
  for (const std::string name : {"t.mp3", "t.ogg", "t.flac", "t.m4a", "t.wma"}) {
    SCOPED_TRACE(name);
    const std::string output = outputs_.Path(name);
    const auto run = RunXcoder(Source("stereo44.wav"), tag_options, output);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    auto probed = ProbeSummary(output);
    EXPECT_EQ(probed["TAG:title"], "Say \"Hi\"");
    EXPECT_EQ(probed["TAG:artist"], "The Band");
    EXPECT_EQ(probed["TAG:album"], "First");
    EXPECT_EQ(probed["TAG:genre"], "Rock");
    EXPECT_EQ(probed["TAG:composer"], "Someone");
    // Formats write the date in different forms, so only the year's presence is checked.
    EXPECT_NE(probed["TAG:date"].find("1999"), std::string::npos);
  }
}

// APE output decoded to raw 16-bit PCM must match the decoded source byte for byte; its tags
// appear under APEv2's capitalised keys.
TEST_F(XcoderConversion, ApeIsLosslessAndCarriesApev2Tags) {
  const std::string output = outputs_.Path("lossless.ape");
  const auto run = RunXcoder(Source("stereo44.wav"),
                             {"-title", "Say \x0BHi\x0B", "-author", "The Band", "-album", "First", "-year", "1999"},
                             output);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto source = RunProcess({"ffmpeg", "-v", "error", "-i", Source("stereo44.wav"), "-f", "s16le", "-"});
  const auto decoded = RunProcess({"ffmpeg", "-v", "error", "-i", output, "-f", "s16le", "-"});
  ASSERT_EQ(decoded.exit_code, 0) << decoded.err;
  // One second of 16-bit stereo at 44.1 kHz is 176,400 bytes; the lower bound keeps two empty
  // decodes from comparing equal.
  EXPECT_GT(source.out.size(), 100000u);
  EXPECT_TRUE(decoded.out == source.out);
  auto probed = ProbeSummary(output);
  EXPECT_EQ(probed["TAG:Title"], "Say \"Hi\"");
  EXPECT_EQ(probed["TAG:Artist"], "The Band");
  EXPECT_EQ(probed["TAG:Album"], "First");
  EXPECT_EQ(probed["TAG:Year"], "1999");
}

// Lossless output keeps a deep multichannel source as it is, or refuses, or (WAV,
// 16-bit by contract) says what it reduced; nothing is lost without a word.
TEST_F(XcoderConversion, LosslessOutputsNeverReduceADeepSourceSilently) {
  // Six channels at 48 kHz stored as 24-bit FLAC in 32-bit containers; the samples lambda decodes
  // any file to 32-bit little-endian for exact comparison.
  const std::string source = outputs_.Path("deep.flac");
  // The volume filter works in floating point, so the low 8 bits carry signal.
  MakeTone(source, 1.0, 48000, 6, 440,
           {"-af", "volume=0.7", "-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"});
  const auto samples = [](const std::string& path) {
    return RunProcess({"ffmpeg", "-v", "error", "-i", path, "-f", "s32le", "-"}).out;
  };

  const std::string flac = outputs_.Path("deep-out.flac");
  auto run = RunXcoder(source, {}, flac);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ProbeValue(flac, "stream=bits_per_raw_sample"), "24");
  EXPECT_EQ(ProbeValue(flac, "stream=channels"), "6");
  const std::string original = samples(source);
  // One second at 48000 Hz, six channels and 4 bytes a sample is 1,152,000 bytes, so the bound
  // proves the decode produced the whole file.
  EXPECT_GT(original.size(), 1'000'000u);
  EXPECT_TRUE(samples(flac) == original);

  // WAV output is 16-bit only, so the same source must come out as pcm_s16le with a warning naming
  // the reduction on stderr.
  run = RunXcoder(source, {}, outputs_.Path("deep.wav"));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("|Warning>>> the WAV output holds 16-bit samples: the source's 24-bit audio is reduced"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ProbeValue(outputs_.Path("deep.wav"), "stream=codec_name"), "pcm_s16le");

  // 16-bit sources give no such word.
  run = RunXcoder(Source("stereo44.wav"), {}, outputs_.Path("plain.wav"));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err.find("reduced"), std::string::npos) << run.err;
}

// APE keeps a lossless source's depth: 24-bit FLAC goes to APE and back to
// FLAC bit for bit, and 8-bit WAV stays 8-bit; FFmpeg's decoder is the referee.
TEST_F(XcoderConversion, ApeKeepsTheDepthOfEightAndTwentyFourBitSources) {
  // raw_format sets the depth both files are decoded at for comparison; sample_format is what
  // ffprobe reports for the APE stream at the source's depth.
  struct DepthCase {
    std::string source;
    std::vector<std::string> make_options;
    std::string raw_format;  // ffmpeg's raw output at that depth
    std::string sample_format;  // the APE decoder's, which tells the depth
  };
  // The volume filter works in floating point, so the low bits carry signal.
  const DepthCase cases[] = {
      {"deep.flac", {"-af", "volume=0.7", "-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"},
       "s24le", "s32p"},
      {"narrow.wav", {"-af", "volume=0.7", "-c:a", "pcm_u8"}, "u8", "u8p"},
  };
  const auto samples = [](const std::string& path, const std::string& format) {
    return RunProcess({"ffmpeg", "-v", "error", "-i", path, "-f", format, "-"}).out;
  };
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string source = outputs_.Path(c.source);
    // Two seconds of stereo at 48 kHz: 192,000 bytes at u8 and 576,000 at s24le, both above the
    // 150,000-byte bound below.
    MakeTone(source, 2.0, 48000, 2, 440, c.make_options);
    const std::string ape = outputs_.Path(c.source + ".ape");
    auto run = RunXcoder(source, {}, ape);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(ProbeValue(ape, "stream=sample_fmt"), c.sample_format);
    EXPECT_EQ(ProbeValue(ape, "stream=sample_rate"), "48000");
    const std::string original = samples(source, c.raw_format);
    EXPECT_GT(original.size(), 150'000u);
    EXPECT_TRUE(samples(ape, c.raw_format) == original);
    // Only the 24-bit case goes back to FLAC; the 8-bit case ends after its APE comparison.
    if (c.raw_format != "s24le") continue;
    // And back: the FLAC made from the APE file holds the source's samples.
    const std::string back = outputs_.Path("back.flac");
    run = RunXcoder(ape, {}, back);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(ProbeValue(back, "stream=bits_per_raw_sample"), "24");
    // Both sides are decoded at s32le, the form the 24-bit FLAC samples are held in.
    EXPECT_TRUE(samples(back, "s32le") == samples(source, "s32le"));
  }
}

// ID3v2 opens the file with "ID3"; ID3v1 is the last 128 bytes, starting with "TAG", and must
// appear only in the file made with -id3v1.
TEST_F(XcoderConversion, Mp3CarriesId3v2AlwaysAndId3v1WhenAsked) {
  const std::string plain = outputs_.Path("plain.mp3");
  const std::string both = outputs_.Path("both.mp3");
  ASSERT_EQ(RunXcoder(Source("stereo44.wav"), {"-title", "T", "-origaritist", "Orig"}, plain).exit_code, 0);
  ASSERT_EQ(RunXcoder(Source("stereo44.wav"), {"-title", "T", "-id3v1", "-id3v2"}, both).exit_code, 0);
  for (const auto& path : {plain, both}) {
    const auto bytes = ReadBytes(path);
    // More than 256 bytes keeps both the first 3 bytes and the last-128-byte window inside the
    // file.
    ASSERT_GT(bytes.size(), 256u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "ID3") << path;
    const bool has_v1 = std::string(bytes.end() - 128, bytes.end() - 125) == "TAG";
    EXPECT_EQ(has_v1, path == both) << path;
  }
  // TOPE is the ID3v2 frame for the original artist, filled from -origaritist.
  EXPECT_EQ(ProbeTag(plain, "TOPE"), "Orig");
}

// Layout checked: 12-byte RIFF/WAVE header, an 18-byte fmt chunk (16 plus cbSize) from byte 12, a
// 12-byte fact chunk from 38 holding 44100 frames for one second, and the data header at 50, so
// samples start at 58.
TEST_F(XcoderConversion, WavOutputHasTheFixed58ByteHeaderAndTheSourceSamples) {
  const std::string output = outputs_.Path("burn.wav");
  ASSERT_EQ(RunXcoder(Source("stereo44.wav"), {"-vol", "256", "-f", "wav", "-vn"}, output).exit_code, 0);
  const auto bytes = ReadBytes(output);
  ASSERT_GT(bytes.size(), 58u);
  // Reads a little-endian 32-bit value from four bytes starting at the given offset.
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(bytes[at]) | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
  };
  auto text = [&](size_t at) { return std::string(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4); };
  EXPECT_EQ(text(0), "RIFF");
  EXPECT_EQ(u32(4), bytes.size() - 8);
  EXPECT_EQ(text(8), "WAVE");
  EXPECT_EQ(text(12), "fmt ");
  EXPECT_EQ(u32(16), 18u);
  EXPECT_EQ(bytes[20] | bytes[21] << 8, 1);   // PCM
  EXPECT_EQ(bytes[22] | bytes[23] << 8, 2);   // channels
  EXPECT_EQ(u32(24), 44100u);
  EXPECT_EQ(u32(28), 44100u * 4);
  EXPECT_EQ(bytes[32] | bytes[33] << 8, 4);   // block align
  EXPECT_EQ(bytes[34] | bytes[35] << 8, 16);  // bits
  EXPECT_EQ(bytes[36] | bytes[37] << 8, 0);   // cbSize
  EXPECT_EQ(text(38), "fact");
  EXPECT_EQ(u32(42), 4u);
  EXPECT_EQ(u32(46), 44100u);
  EXPECT_EQ(text(50), "data");
  EXPECT_EQ(u32(54), bytes.size() - 58);
  EXPECT_EQ(DecodeS16(output), DecodeS16(Source("stereo44.wav")));
}

// Widening to int before abs lets a sample of -32768 give 32768 instead of overflowing.
int PeakOf(const std::vector<int16_t>& samples) {
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

// -vol scales by volume/256: 128 halves, 512 doubles and 1024 quadruples, with every 97th sample
// and the peak allowed 2 off for rounding.
TEST_F(XcoderConversion, VolumeScalesTheSamplesAndClipsInsteadOfWrapping) {
  const auto source = DecodeS16(Source("quiet.wav"));
  const int source_peak = PeakOf(source);
  ASSERT_NEAR(source_peak, 8192, 64);
  for (const auto& [volume, factor] : std::vector<std::pair<std::string, double>>{{"128", 0.5}, {"512", 2.0}, {"1024", 4.0}}) {
    SCOPED_TRACE(volume);
    const std::string output = outputs_.Path("vol" + volume + ".wav");
    ASSERT_EQ(RunXcoder(Source("quiet.wav"), {"-vol", volume}, output).exit_code, 0);
    const auto samples = DecodeS16(output);
    ASSERT_EQ(samples.size(), source.size());
    EXPECT_NEAR(PeakOf(samples), source_peak * factor, 2);
    for (size_t i = 0; i < samples.size(); i += 97) EXPECT_NEAR(samples[i], source[i] * factor, 2) << i;
  }
  // 16 times a peak of 1/4: clipped at full scale, never folded over.
  const std::string loud = outputs_.Path("loud.wav");
  ASSERT_EQ(RunXcoder(Source("quiet.wav"), {"-vol", "4096"}, loud).exit_code, 0);
  const auto clipped = DecodeS16(loud);
  ASSERT_EQ(clipped.size(), source.size());
  for (size_t i = 0; i < clipped.size(); ++i) {
    if (std::abs(source[i]) < 4096) continue;
    // A magnitude of 32767 or more admits both +32767 and -32768 as full scale.
    ASSERT_GE(std::abs(static_cast<int>(clipped[i])), 32767) << i;
    ASSERT_EQ(clipped[i] > 0, source[i] > 0) << i;
  }
}

// 0.25 s is 11025 frames, i.e. 22050 interleaved stereo values, and the 0.5 s cut is 22050 frames,
// i.e. 44100 values.
TEST_F(XcoderConversion, StartAndDurationCutSampleExactly) {
  const auto source = DecodeS16(Source("stereo44.wav"));
  const std::string output = outputs_.Path("cut.wav");
  ASSERT_EQ(RunXcoder(Source("stereo44.wav"), {"-ss", "00:00:00.25", "-t", "0.5"}, output).exit_code, 0);
  const auto cut = DecodeS16(output);
  const size_t start = 11025 * 2;
  ASSERT_EQ(cut.size(), 22050u * 2);
  EXPECT_TRUE(std::equal(cut.begin(), cut.end(), source.begin() + static_cast<long>(start)));

  // MP3 seeks only by estimate: a cut must still be the exact span of the whole decode.
  const std::string mp3 = outputs_.Path("whole.mp3");
  ASSERT_EQ(RunXcoder(Source("stereo44.wav"), {}, mp3).exit_code, 0);
  const std::string whole = outputs_.Path("whole.wav");
  const std::string part = outputs_.Path("part.wav");
  ASSERT_EQ(RunXcoder(mp3, {}, whole).exit_code, 0);
  // The 0.5 s cut must start at frame 22050 of the full decode and hold 11025 frames, so the whole
  // decode needs at least 33075 frames.
  ASSERT_EQ(RunXcoder(mp3, {"-ss", "0.5", "-t", "0.25"}, part).exit_code, 0);
  const auto whole_samples = DecodeS16(whole);
  const auto part_samples = DecodeS16(part);
  ASSERT_EQ(part_samples.size(), 11025u * 2);
  ASSERT_GE(whole_samples.size(), 33075u * 2);
  EXPECT_TRUE(std::equal(part_samples.begin(), part_samples.end(), whole_samples.begin() + 22050 * 2));

  // A duration past the end converts up to the end.
  const std::string tail = outputs_.Path("tail.flac");
  // Starting at 0.75 s of a one-second source, a 10 s duration leaves 0.25 s.
  ASSERT_EQ(RunXcoder(Source("stereo44.wav"), {"-ss", "0.75", "-t", "10"}, tail).exit_code, 0);
  EXPECT_NEAR(ProbeDuration(tail), 0.25, 0.001);
}

// Every stdout line is checked for "Error"; "|Time>>> " lines must not go backwards and the last
// should be near the one-second length.
TEST_F(XcoderConversion, ProtocolLinesOnBothStreams) {
  // "Error" in a file name must not reach standard output: the ripper would
  // take the track for failed.
  const std::string output = outputs_.Path("Trial and Error.mp3");
  const auto run = RunXcoder(Source("stereo44.wav"), {"-s", "cif", "-vcodec", "mpeg4", "-ab", "128"}, output);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::istringstream out(run.out);
  std::string line;
  double last_time = -1;
  int time_lines = 0;
  while (std::getline(out, line)) {
    EXPECT_EQ(line.find("Error"), std::string::npos) << "the ripper fails a track on this word: " << line;
    if (line.rfind("|Time>>> ", 0) == 0) {
      // The value starts at offset 9, the length of "|Time>>> ".
      const double seconds = std::atof(line.c_str() + 9);
      EXPECT_GE(seconds, last_time) << line;
      last_time = seconds;
      ++time_lines;
    }
  }
  EXPECT_GE(time_lines, 1);
  EXPECT_NEAR(last_time, 1.0, 0.06);
  // One warning names the options without effect; nothing else on stderr.
  EXPECT_EQ(run.err, "|Warning>>> options without effect on an audio output, ignored: -s -vcodec\n");
}

// -track counts audio streams only: the video stream is skipped, so 0 is the 48 kHz mono stream
// and 1 the 44.1 kHz stereo one.
TEST_F(XcoderConversion, TrackPicksAnAudioStreamByItsPlaceAmongTheAudioStreams) {
  // A video stream first, then a 48 kHz mono and a 44.1 kHz stereo audio stream.
  const std::string source = outputs_.Path("two tracks.mkv");
  const auto made = RunProcess({"ffmpeg", "-v", "error", "-y", "-i", Source("clip.avi"), "-i", Source("mono48.wav"), "-i",
                                Source("stereo44.wav"), "-map", "0:v", "-map", "1:a", "-map", "2:a", "-c:v", "copy",
                                "-c:a", "flac", source});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"0", "48000", "1"}, {"1", "44100", "2"}};
  for (const auto& [track, rate, channels] : cases) {
    SCOPED_TRACE(track);
    const std::string output = outputs_.Path("track" + track + ".flac");
    const auto run = RunXcoder(source, {"-track", track, "-vn"}, output);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    auto probed = ProbeSummary(output);
    EXPECT_EQ(probed["sample_rate"], rate);
    EXPECT_EQ(probed["channels"], channels);
  }
}

// Three seconds of video against one second of audio: the conversion must succeed and give about
// one second of audio.
TEST_F(XcoderConversion, VideoWhoseAudioEndsFirstIsNotTakenForTruncated) {
  const std::string source = outputs_.Path("short audio.mkv");
  const auto made = RunProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=duration=3:size=64x48:rate=10",
                                "-i", Source("mono48.wav"), "-c:v", "mpeg4", "-c:a", "flac", source});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::string output = outputs_.Path("short audio.m4a");
  const auto run = RunXcoder(source, {"-vn"}, output);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NEAR(std::strtod(ProbeSummary(output)["duration"].c_str(), nullptr), 1.0, 0.05);
}

// The output name "file:out put.flac" must become a plain file of that name, not be opened through
// a protocol.
TEST_F(XcoderConversion, OddFileNamesStayPlainFiles) {
  // Colons would otherwise read as a protocol, a leading dash as an option.
  const std::string odd_source = outputs_.Path("-in: \"odd\" |1.wav");
  std::filesystem::copy_file(Source("mono48.wav"), odd_source);
  const std::string output = outputs_.Path("file:out put.flac");
  const auto run = RunXcoder(odd_source, {}, output);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ProbeValue(output, "stream=codec_name"), "flac");
}

}  // namespace
}  // namespace tonecast::xcoder::testing
