// "SHEET.cue|N" sources: track N of a cue sheet, cut sample-exactly from the
// audio file its FILE line names.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/xcoder/XcoderTestSupport.h"

namespace tonecast::xcoder::testing {
namespace {

constexpr size_t kSamplesPerCdFrame = 588;  // at 44100 Hz
constexpr size_t kChannels = 2;

class XcoderCueTracks : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeTone(folder_.Path("Album Tone.wav"), 3.0, 44100, 2, 330);
    // Track 2 has a pregap (INDEX 00) that belongs to track 1; the file name
    // differs in case from the real one, as sheets written on Windows do.
    std::ofstream(folder_.Path("album.cue")) << "PERFORMER \"Band\"\r\n"
                                                "TITLE \"Album\"\r\n"
                                                "FILE \"album tone.WAV\" WAVE\r\n"
                                                "  TRACK 01 AUDIO\r\n"
                                                "    INDEX 01 00:00:00\r\n"
                                                "  TRACK 02 AUDIO\r\n"
                                                "    INDEX 00 00:00:60\r\n"
                                                "    INDEX 01 00:01:00\r\n"
                                                "  TRACK 03 AUDIO\r\n"
                                                "    INDEX 01 00:02:10\r\n";
    source_ = DecodeS16(folder_.Path("Album Tone.wav"));
  }

  std::vector<int16_t> Slice(size_t first_cd_frame, size_t end_cd_frame) const {
    const auto begin = source_.begin() + static_cast<long>(first_cd_frame * kSamplesPerCdFrame * kChannels);
    const auto end = end_cd_frame == 0 ? source_.end()
                                       : source_.begin() + static_cast<long>(end_cd_frame * kSamplesPerCdFrame * kChannels);
    return {begin, end};
  }

  ScratchFolder folder_;
  std::vector<int16_t> source_;
};

TEST_F(XcoderCueTracks, EachTrackRunsFromItsIndex01ToTheNextTracks) {
  const std::vector<std::tuple<int, size_t, size_t>> tracks = {{1, 0, 75}, {2, 75, 160}, {3, 160, 0}};
  for (const auto& [number, first, end] : tracks) {
    SCOPED_TRACE(number);
    const std::string output = folder_.Path("track" + std::to_string(number) + ".wav");
    const auto run = RunXcoder(folder_.Path("album.cue") + "|" + std::to_string(number), {}, output);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(DecodeS16(output), Slice(first, end));
  }
}

TEST_F(XcoderCueTracks, StartAndDurationApplyInsideTheTrack) {
  const std::string output = folder_.Path("part.flac");
  const auto run = RunXcoder(folder_.Path("album.cue") + "|2", {"-ss", "0.2", "-t", "0.4"}, output);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // 0.2 s = 15 CD frames into track 2 (which starts at frame 75), 0.4 s long.
  EXPECT_EQ(DecodeS16(output), Slice(75 + 15, 75 + 15 + 30));
}

TEST_F(XcoderCueTracks, BadSheetsAndTracksFailWithAnError) {
  std::ofstream(folder_.Path("lost.cue")) << "FILE \"gone.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
  // The sheet says track 1 lasts 6 seconds; the file holds 3.
  std::ofstream(folder_.Path("long.cue")) << "FILE \"Album Tone.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                             "  TRACK 02 AUDIO\n    INDEX 01 00:06:00\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"album.cue|4", "has no track 4"},
      {"lost.cue|1", "the audio file named by the cue sheet"},
      {"missing.cue|1", "cannot read the cue sheet"},
      {"long.cue|1", "the source ends early"},
      {"long.cue|2", "no audio in the source at the requested start"},
  };
  for (const auto& [source, message] : cases) {
    SCOPED_TRACE(source);
    const std::string output = folder_.Path("never.wav");
    const auto run = RunXcoder(folder_.Path(source), {}, output);
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.err.find("|Error>>> "), std::string::npos);
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

}  // namespace
}  // namespace tonecast::xcoder::testing
