// "<image.cue>/TrackNN.cda" sources: tracks of a disc image that the virtual
// recorder burned, read back through secure reading.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/support/DiscImage.h"
#include "tests/xcoder/XcoderTestSupport.h"

namespace tonecast::xcoder::testing {
namespace {

using tonecast::testing::BinSectors;
using tonecast::testing::ImageTrack;
using tonecast::testing::WavData;

// AccurateRip v1 and v2 of 16-bit stereo PCM, written apart from the program's
// own code: frames as 32-bit words times their 1-based position; the disc's first
// track leaves out 2939 frames at its start, the last one 2940 at its end.
constexpr const char* kAccurateRipReference = R"(
import struct, sys
pcm = open(sys.argv[1], 'rb').read()
first, last = sys.argv[2] == '1', sys.argv[3] == '1'
words = struct.unpack('<%dI' % (len(pcm) // 4), pcm)
lo = hi = 0
for position, word in enumerate(words, 1):
    if first and position < 2940: continue
    if last and position > len(words) - 2940: continue
    product = word * position
    lo = (lo + (product & 0xffffffff)) & 0xffffffff
    hi = (hi + (product >> 32)) & 0xffffffff
print('%08x %08x' % (lo, (lo + hi) & 0xffffffff))
)";

class XcoderCdTracks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new ScratchFolder;
    // Lengths that are no whole number of sectors: the last sector is filled up.
    MakeTone(folder_->Path("one.wav"), 3.3, 44100, 2, 440);
    MakeTone(folder_->Path("two.wav"), 2.01, 44100, 2, 660);
    MakeTone(folder_->Path("three.wav"), 1.5, 44100, 2, 880);
    tonecast::testing::BurnAudioImage(
        Image(), {folder_->Path("one.wav"), folder_->Path("two.wav"), folder_->Path("three.wav")});
    layout_ = tonecast::testing::ReadImageLayout(Image());
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static std::string Image() { return folder_->Path("disc.cue"); }
  static std::string Bin() { return folder_->Path("disc.bin"); }
  static std::string Track(const std::string& image, int number) {
    return image + "/Track0" + std::to_string(number) + ".cda";
  }

  static ScratchFolder* folder_;
  static std::vector<ImageTrack> layout_;
};
ScratchFolder* XcoderCdTracks::folder_ = nullptr;
std::vector<ImageTrack> XcoderCdTracks::layout_;

TEST_F(XcoderCdTracks, EachTrackIsTheImagesPcmFromItsPregapToTheNextOne) {
  ASSERT_EQ(layout_.size(), 3U);
  ASSERT_GT(layout_[1].pregap, 0) << "the image should have pregaps between tracks";
  for (const ImageTrack& track : layout_) {
    SCOPED_TRACE(track.number);
    const std::string output = folder_->Path("rip" + std::to_string(track.number) + ".wav");
    const auto run = RunXcoder(Track(Image(), track.number), {}, output);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("|Time>>> "), std::string::npos);
    const std::string pcm = WavData(output);
    EXPECT_EQ(pcm.size(), static_cast<size_t>(track.end - track.FileStart()) * tonecast::testing::kCdSectorBytes);
    EXPECT_TRUE(pcm == BinSectors(Bin(), track.FileStart(), track.end));
  }
  // What went in comes out: the first WAV's samples, then silence to the sector's end.
  const std::string original = WavData(folder_->Path("one.wav"));
  const std::string ripped = WavData(folder_->Path("rip1.wav"));
  ASSERT_GE(ripped.size(), original.size());
  EXPECT_TRUE(ripped.compare(0, original.size(), original) == 0);
  EXPECT_EQ(ripped.find_first_not_of('\0', original.size()), std::string::npos);
}

TEST_F(XcoderCdTracks, FlacAndWindowedRipsDecodeToTheSameSamples) {
  const ImageTrack& track = layout_.at(1);
  const std::string whole = BinSectors(Bin(), track.FileStart(), track.end);
  const std::string flac = folder_->Path("two.flac");
  auto run = RunXcoder(Track(Image(), 2), {}, flac);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto decoded = DecodeS16(flac);
  ASSERT_EQ(decoded.size() * 2, whole.size());
  EXPECT_EQ(std::memcmp(decoded.data(), whole.data(), whole.size()), 0);

  // -ss and -t count inside the track, to the sample (0.5 s = 22050 frames).
  const std::string part = folder_->Path("part.wav");
  run = RunXcoder(Track(Image(), 2), {"-ss", "0.5", "-t", "1"}, part);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(WavData(part) == whole.substr(22050 * 4, 44100 * 4));
  EXPECT_EQ(run.out.find("AccurateRip"), std::string::npos) << "only a whole track has checksums";
}

// Checksums cover a track as the table of contents has it, INDEX 01 to the next
// INDEX 01, whatever its file holds; the reference reads those sectors of the BIN.
TEST_F(XcoderCdTracks, AccurateRipChecksumsAgreeWithAnIndependentReference) {
  for (const ImageTrack& track : layout_) {
    SCOPED_TRACE(track.number);
    const std::string output = folder_->Path("ar" + std::to_string(track.number) + ".wav");
    const auto run = RunXcoder(Track(Image(), track.number), {}, output);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::smatch found;
    ASSERT_TRUE(std::regex_search(run.out, found, std::regex("AccurateRip v1 ([0-9a-f]{8}) v2 ([0-9a-f]{8})")))
        << run.out;
    const std::string pcm_file = folder_->Path("ar.pcm");
    std::ofstream(pcm_file, std::ios::binary) << BinSectors(Bin(), track.start, track.toc_end);
    const auto reference =
        RunProcess({"python3", "-c", kAccurateRipReference, pcm_file, track.number == 1 ? "1" : "0",
                    track.number == static_cast<int>(layout_.size()) ? "1" : "0"});
    ASSERT_EQ(reference.exit_code, 0) << reference.err;
    EXPECT_EQ(reference.out, found[1].str() + " " + found[2].str() + "\n");
  }
}

TEST_F(XcoderCdTracks, DataTracksAndMissingTracksAreRefused) {
  ScratchFolder own;
  MakeTone(own.Path("song.wav"), 1.0, 44100, 2);
  std::ofstream(own.Path("readme.txt")) << "extra\n";
  const std::string image = own.Path("extra.cue");
  tonecast::testing::BurnAudioImage(image, {own.Path("song.wav")}, {"--data", own.Path("readme.txt")});
  struct Case {
    std::string source;
    std::string message;
  };
  const std::vector<Case> cases = {
      {Track(image, 2), "data track"},
      {Track(image, 9), "no track 9"},
      {Track(own.Path("missing.cue"), 1), "cannot open the disc image"},
  };
  for (const Case& refused : cases) {
    SCOPED_TRACE(refused.source);
    const std::string output = own.Path("out.wav");
    const auto run = RunXcoder(refused.source, {}, output);
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.err.find("|Error>>> "), std::string::npos);
    EXPECT_NE(run.err.find(refused.message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(output));
  }
  // The audio session's last track ends at that session's lead-out, not at the
  // data session's start.
  const auto audio = RunXcoder(Track(image, 1), {}, own.Path("song-rip.wav"));
  ASSERT_EQ(audio.exit_code, 0) << audio.err;
  EXPECT_EQ(WavData(own.Path("song-rip.wav")).size(), 75 * tonecast::testing::kCdSectorBytes);
}

TEST_F(XcoderCdTracks, ATruncatedImageFailsTheCutTrackNamingItsFirstMissingSector) {
  ScratchFolder own;
  std::filesystem::copy_file(Image(), own.Path("disc.cue"));
  std::filesystem::copy_file(Bin(), own.Path("disc.bin"));
  // Cut the BIN 100 sectors into track 2.
  const long cut = layout_.at(1).start + 100;
  ASSERT_EQ(truncate(own.Path("disc.bin").c_str(), cut * static_cast<long>(tonecast::testing::kCdSectorBytes)), 0);

  const std::string output = own.Path("two.wav");
  const auto failed = RunXcoder(Track(own.Path("disc.cue"), 2), {}, output);
  EXPECT_NE(failed.exit_code, 0);
  EXPECT_EQ(failed.out.find("Error"), std::string::npos);
  const std::regex error_line("\\|Error>>> [^\n]*sector " + std::to_string(cut) + "[^\n]*\n");
  EXPECT_TRUE(std::regex_search(failed.err, error_line)) << failed.err;
  EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
  EXPECT_EQ(own.Names(), (std::vector<std::string>{"disc.bin", "disc.cue"}));

  const auto intact = RunXcoder(Track(own.Path("disc.cue"), 1), {}, own.Path("one.wav"));
  ASSERT_EQ(intact.exit_code, 0) << intact.err;
  EXPECT_TRUE(WavData(own.Path("one.wav")) == BinSectors(Bin(), layout_[0].FileStart(), layout_[0].end));
}

}  // namespace
}  // namespace tonecast::xcoder::testing
