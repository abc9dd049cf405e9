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

// One file per track, as rippers write them: the gap before track 2 ends the first
// file (INDEX 00 before the next FILE line), the one before track 3 starts the third
// file. Each track is its whole file, whatever the gaps, sample for sample, also
// for files that do not end on a CD frame.
TEST(XcoderCueTrackFiles, EveryTrackGivesItsFileBack) {
  ScratchFolder folder;
  MakeTone(folder.Path("01 - One.wav"), 1.3, 44100, 2, 330);
  MakeTone(folder.Path("02 - Two.wav"), 0.77, 44100, 2, 550);
  MakeTone(folder.Path("03 - Three.wav"), 1.01, 44100, 2, 770);
  std::ofstream(folder.Path("tracks.cue")) << "REM DATE 2001\n"
                                              "TITLE \"Album\"\n"
                                              "FILE \"01 - One.wav\" WAVE\n"
                                              "  TRACK 01 AUDIO\n"
                                              "    INDEX 01 00:00:00\n"
                                              "  TRACK 02 AUDIO\n"
                                              "    INDEX 00 00:01:10\n"
                                              "FILE \"02 - Two.wav\" WAVE\n"
                                              "    INDEX 01 00:00:00\n"
                                              "FILE \"03 - Three.wav\" WAVE\n"
                                              "  TRACK 03 AUDIO\n"
                                              "    INDEX 00 00:00:00\n"
                                              "    INDEX 01 00:00:30";  // no last line end
  const char* files[] = {"01 - One.wav", "02 - Two.wav", "03 - Three.wav"};
  for (int number = 1; number <= 3; ++number) {
    SCOPED_TRACE(number);
    const std::string output = folder.Path("out" + std::to_string(number) + ".wav");
    const auto run = RunXcoder(folder.Path("tracks.cue") + "|" + std::to_string(number), {}, output);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<int16_t> expected = DecodeS16(folder.Path(files[number - 1]));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(DecodeS16(output), expected);
  }
}

TEST(XcoderCueTrackFiles, DataTrackIsNoSource) {
  ScratchFolder folder;
  MakeTone(folder.Path("game.wav"), 1.0, 44100, 2);
  std::ofstream(folder.Path("game.cue")) << "FILE \"game.wav\" WAVE\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
                                            "TRACK 02 AUDIO\nINDEX 01 00:00:30\n";
  const std::string output = folder.Path("never.wav");
  const auto run = RunXcoder(folder.Path("game.cue") + "|1", {}, output);
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.err.find("is a data track (MODE1/2352), not audio"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_EQ(RunXcoder(folder.Path("game.cue") + "|2", {}, output).exit_code, 0);
}

}  // namespace
}  // namespace tonecast::xcoder::testing
