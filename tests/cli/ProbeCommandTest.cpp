// Runs the built wavecast program the way users and scripts do.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/conversion/MediaFixtures.h"

namespace tonecast::cli {
namespace {

using conversion::testing::MediaFolder;
using conversion::testing::RunProgram;

// Exit status and the whole text the program wrote to standard output and standard error, read
// back from the files Probe sent them to.
struct ProbeRun {
  int exit_code;
  std::string out;
  std::string err;
};

// Reads the file at path whole into a string, bytes as they are; used both for captured output and
// for media read raw.
std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs wavecast probe with args placed after the program path and the command word, sending both
// streams to fixed files in the shared media folder; each call overwrites the previous call's
// files, so a run's text is read here before the next Probe can replace it.
ProbeRun Probe(std::vector<std::string> args) {
  const std::string out_path = (MediaFolder::Get().path() / "probe-output.txt").string();
  const std::string err_path = (MediaFolder::Get().path() / "probe-errors.txt").string();
  args.insert(args.begin(), {std::string(TONECAST_PROGRAM_DIR_BUILT) + "/wavecast", "probe"});
  // The streams are read only once RunProgram has returned the exit code, when the program has
  // finished writing them.
  ProbeRun run{RunProgram(args, out_path, err_path), {}, {}};
  run.out = ReadText(out_path);
  run.err = ReadText(err_path);
  return run;
}

TEST(ProbeCommand, JsonHasOneObjectPerArgumentAndFailsOnUnknownFiles) {
  const MediaFolder& media = MediaFolder::Get();
  const auto sheet = media.Write("cli.cue",
                                 "TITLE \"A \\ \"\nPERFORMER P\nFILE \"Whole Album.wav\" WAVE\n"
                                 "TRACK 01 AUDIO\nTITLE \"One\"\nINDEX 01 00:00:00\n"
                                 "TRACK 02 AUDIO\nTITLE \"Two\"\nINDEX 01 00:04:10\n");
  // Three arguments of different kinds, one object each: a video file, the whole cue sheet, and
  // its second track chosen by the "|2" suffix; --json may come after the paths.
  const ProbeRun good = Probe({media / "clip.avi", sheet.string(), sheet.string() + "|2", "--json"});
  EXPECT_EQ(good.exit_code, 0) << good.out;
  const std::string avi =
      "{\"path\":\"" + (media / "clip.avi") + "\",\"ok\":true,\"duration_us\":1000000,\"bit_rate\":";
  // rfind at position 0 tests for a prefix: the array opens with the AVI's object, so objects
  // follow the order of the arguments.
  EXPECT_EQ(good.out.rfind("[" + avi, 0), 0u) << good.out;
  // A file without tags still lists every tag key with an empty value and track 0, and each stream
  // kind gets an array even when it is empty, as data is here.
  EXPECT_NE(good.out.find(
                "\"tags\":{\"title\":\"\",\"author\":\"\",\"copyright\":\"\",\"comment\":\"\","
                "\"album\":\"\",\"year\":\"\",\"track\":0,\"genre\":\"\",\"composer\":\"\","
                "\"origartist\":\"\",\"url\":\"\",\"encodedby\":\"\"},"
                "\"video\":[{\"description\":\"rawvideo, yuv420p\",\"width\":32,\"height\":24,"
                "\"fps\":10,\"bit_rate\":0}],"
                "\"audio\":[{\"description\":\"pcm_u8\",\"channels\":1,\"bit_rate\":352800,"
                "\"sample_rate\":44100}],\"data\":[]}"),
            std::string::npos)
      << good.out;
  // The backslash of the title is escaped.
  EXPECT_NE(good.out.find("{\"path\":\"" + sheet.string() +
                          "\",\"ok\":true,\"title\":\"A \\\\ \",\"performer\":\"P\","
                          "\"file\":\"Whole Album.wav\",\"file_type\":\"WAVE\",\"tracks\":["
                          "{\"number\":1,\"title\":\"One\",\"performer\":\"\",\"end\":\"00:04:10\"},"
                          "{\"number\":2,\"title\":\"Two\",\"performer\":\"\",\"end\":\"00:00:00\"}]}"),
            std::string::npos)
      << good.out;
  // The cue track: 12 s of audio from 4 s 10 frames on.
  EXPECT_NE(good.out.find("{\"path\":\"" + sheet.string() + "|2\",\"ok\":true,\"duration_us\":7866667,"),
            std::string::npos)
      << good.out;
  // The array is closed and followed by exactly one newline after all three objects.
  EXPECT_EQ(good.out.back(), '\n');
  EXPECT_EQ(good.out[good.out.size() - 2], ']');

  // A sheet with a track but no FILE line and no INDEX, used as an argument that cannot be probed.
  const auto bad_sheet = media.Write("bad.cue", "TITLE x\n\nTRACK 01 AUDIO\n");
  // --json comes first this time, with a readable file placed among two that fail.
  const ProbeRun bad = Probe({"--json", media / "tone.wav", media / "missing.mp3", bad_sheet.string()});
  // One failed argument makes the exit code 1 even though the other arguments were probed.
  EXPECT_EQ(bad.exit_code, 1);
  // A file that cannot be opened still gets a full object, with ok false and zero duration and bit
  // rate.
  EXPECT_NE(bad.out.find("{\"path\":\"" + (media / "missing.mp3") +
                         "\",\"ok\":false,\"duration_us\":0,\"bit_rate\":0,"),
            std::string::npos)
      << bad.out;
  EXPECT_NE(bad.out.find("{\"path\":\"" + bad_sheet.string() + "\",\"ok\":false,"), std::string::npos)
      << bad.out;
  // Failing arguments do not keep the readable file out of the output.
  EXPECT_NE(bad.out.find("\"ok\":true"), std::string::npos);  // tone.wav still reported
}

// Tracks in files of their own, and data tracks, say so; the rest reads as before.
TEST(ProbeCommand, SheetOfSeveralFilesNamesEachTracksFileAndItsDataTracks) {
  const MediaFolder& media = MediaFolder::Get();
  const auto sheet = media.Write("files.cue",
                                 "FILE \"game.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
                                 "FILE \"tone.wav\" WAVE\nTRACK 02 AUDIO\nTITLE \"Tone\"\nINDEX 01 00:00:00\n");
  const ProbeRun json = Probe({sheet.string(), "--json"});
  EXPECT_EQ(json.exit_code, 0) << json.out;
  // Track 1 in game.bin carries a "data" key with its mode; track 2 lies in another FILE than the
  // sheet's first, so it names that file; an end of "00:00:00" marks a track that runs to the end
  // of its file.
  EXPECT_NE(json.out.find("\"file\":\"game.bin\",\"file_type\":\"BINARY\",\"tracks\":["
                          "{\"number\":1,\"title\":\"\",\"performer\":\"\",\"end\":\"00:00:00\","
                          "\"data\":\"MODE1/2352\"},"
                          "{\"number\":2,\"title\":\"Tone\",\"performer\":\"\",\"end\":\"00:00:00\","
                          "\"file\":\"tone.wav\"}]"),
            std::string::npos)
      << json.out;
  // Without --json each track gets a line led by "|N", the same suffix that selects it as a probe
  // argument; an empty title leaves four spaces between the number and what follows.
  const ProbeRun text = Probe({sheet.string()});
  EXPECT_NE(text.out.find("|1  track 1    ends at the end of the file  data track (MODE1/2352)\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("|2  track 2  Tone  ends at the end of the file  in tone.wav\n"), std::string::npos)
      << text.out;
}

TEST(ProbeCommand, TextOutputAndUsage) {
  const MediaFolder& media = MediaFolder::Get();
  const ProbeRun text = Probe({media / "tone.wav"});
  EXPECT_EQ(text.exit_code, 0);
  // Durations print as hours, minutes and seconds with six decimals; tone.wav is 2 s long.
  EXPECT_NE(text.out.find("  Duration: 00:00:02.000000"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  Title: Sine Song\n"), std::string::npos) << text.out;
  // The bit rate is 44100 Hz × 2 channels × 16 bits = 1411200 bit/s.
  EXPECT_NE(text.out.find("  Audio: pcm_s16le, 2 channels, 44100 Hz, 1411200 bit/s\n"),
            std::string::npos)
      << text.out;
  // A file that does not exist gives exit code 1, and no arguments at all give 2.
  EXPECT_EQ(Probe({media / "none.wav"}).exit_code, 1);
  EXPECT_EQ(Probe({}).exit_code, 2);
}

// A damaged file makes the media library talk: its lines come in our words, with
// the file named and without the library's object addresses; what could not be
// probed says why.
TEST(ProbeCommand, LibraryWarningsComeInOurWordsAndFailuresSayWhy) {
  const MediaFolder& media = MediaFolder::Get();
  const std::string whole = ReadText(media / "tone.mp3");
  // The first 1200 bytes of a valid MP3, so the decoder meets a damaged stream and warns.
  const std::string cut = media.Write("cut.mp3", whole.substr(0, 1200)).string();
  const ProbeRun run = Probe({cut, media / "missing.mp3"});
  EXPECT_EQ(run.exit_code, 1);
  // Library messages carry object addresses written as " @ 0x..."; none of them may reach standard
  // error.
  EXPECT_EQ(run.err.find(" @ 0x"), std::string::npos) << run.err;
  // Each warning is prefixed with the program name, the file and the format.
  EXPECT_NE(run.err.find("wavecast: " + cut + ": mp3: "), std::string::npos) << run.err;
  // A file that cannot be opened is reported on standard output under its path, with the system's
  // reason on the next line.
  EXPECT_NE(run.out.find(media / "missing.mp3" + "\n  Unknown file: No such file or directory\n"), std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace tonecast::cli
