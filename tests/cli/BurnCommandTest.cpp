// wavecast burn, run as the built program against image recorders: the exit code
// follows the burn's outcome, and what it cannot burn is refused up front.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/peers/PeerTools.h"

// Declared here for posix_spawn, so the program runs with the test's environment, including the
// XDG folders set in SetUp.
extern char** environ;

namespace {

// exitCode stays -1 when the pipe or the spawn fails, or when the program does not exit normally.
struct Outcome {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// Runs the built wavecast with the given arguments and waits for it; standard output and error
// share one pipe, and standard input is /dev/null, so the program finds no terminal to ask on.
Outcome Wavecast(const std::vector<std::string>& arguments) {
  const std::string program = std::string(TONECAST_PROGRAM_DIR_BUILT) + "/wavecast";
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  // The pointers stay valid because argv is not changed again before the spawn; the list ends with
  // the null that posix_spawn needs.
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  int pipeFds[2];
  Outcome outcome;
  // Without a pipe, nothing is run.
  if (::pipe(pipeFds) != 0) return outcome;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The child keeps no copy of the read end.
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  // The parent closed its write end just above, so read returns 0 once the program closes its
  // copies, ending the loop; otherwise the loop would block forever.
  if (spawned == 0) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) outcome.output.append(buffer, static_cast<size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program ended by a signal counts as -1.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::close(pipeFds[0]);
  return outcome;
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search resumes one byte after each hit, so overlapping occurrences are counted too.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

void Le(std::string& out, uint32_t value, int bytes) {
  // Appends the low bytes of value, least significant first: 44100 with 4 bytes gives 0x44, 0xAC,
  // 0x00, 0x00.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A canonical 44-byte-header WAV of `frames` frames of a ramp.
void WriteWav(const std::string& path, uint32_t frames, uint16_t channels = 2) {
  std::string data;
  // Sample i holds i * 37 in 16 bits, wrapping at 65536, so the data is not all zero and any
  // reordering changes the bytes.
  for (uint32_t i = 0; i < frames * channels; ++i) Le(data, i * 37u, 2);
  std::string wav = "RIFF";
  // The RIFF size counts what follows its own field: the 36 remaining header bytes plus the data.
  Le(wav, static_cast<uint32_t>(36 + data.size()), 4);
  wav += "WAVEfmt ";
  // A 16-byte PCM fmt chunk: format 1, the channel count, 44100 Hz, a byte rate of 44100 *
  // channels * 2 (176400 for stereo), a block align of channels * 2, and 16 bits.
  Le(wav, 16, 4);
  Le(wav, 1, 2);
  Le(wav, channels, 2);
  Le(wav, 44100, 4);
  Le(wav, 44100u * channels * 2, 4);
  Le(wav, channels * 2u, 2);
  Le(wav, 16, 2);
  wav += "data";
  Le(wav, static_cast<uint32_t>(data.size()), 4);
  std::ofstream(path, std::ios::binary) << wav << data;
}

class BurnCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "burn-XXXXXX").string();
    // mkdtemp fills in the X's in place, and the folder it makes holds everything the test writes.
    folder_ = ::mkdtemp(pattern.data());
    // Settings and the burn's temporary files stay inside the test's folder.
    ::setenv("XDG_CONFIG_HOME", File("config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", File("cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", File("data").c_str(), 1);
    // one.wav is 44100 frames, one second or 75 sectors; two.wav is 30000 frames.
    WriteWav(File("one.wav"), 44100);
    WriteWav(File("two.wav"), 30000);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string File(const std::string& name) const { return folder_ + "/" + name; }
  std::string folder_;
};

// An image recorder writes the .cue and .cdt files, and a completed burn exits 0.
TEST_F(BurnCommand, BurnsAndExitsZeroOnlyWhenTheSessionCompleted) {
  // Two lines, one title per track in order.
  std::ofstream(File("titles.txt")) << "Opening\nClosing\n";
  Outcome outcome = Wavecast({"burn", "--recorder", "image:" + File("disc.cue"), "--audio",
                              File("one.wav"), File("two.wav"), "--gap", "1", "--title", "Album",
                              "--track-titles", File("titles.txt")});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("1 copy burned"), std::string::npos) << outcome.output;
  EXPECT_TRUE(std::filesystem::exists(File("disc.cue")));
  EXPECT_TRUE(std::filesystem::exists(File("disc.cdt")));

  struct Case {
    std::string options;
    std::string message;
  };
  // An option after ? in the recorder name makes the image recorder fail; the burn then exits 1
  // and never reports success.
  for (const Case& c : std::vector<Case>{{"?fail-write=40", "A write command failed."},
                                         {"?refuse-cue", "The recorder refused the cue sheet."}}) {
    outcome = Wavecast({"burn", "--recorder", "image:" + File("f.cue") + c.options, "--audio",
                        File("one.wav"), "--yes"});
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find("Burn successful"), std::string::npos) << outcome.output;
  }
}

// The first burn onto an empty rewritable image needs no erase; a second burn with &load finds the
// disc not empty.
TEST_F(BurnCommand, ErasesARewritableDiscOnlyWithYes) {
  ASSERT_EQ(Wavecast({"burn", "--recorder", "image:" + File("rw.cue") + "?cdrw", "--audio",
                      File("one.wav")}).exitCode, 0);
  Outcome outcome = Wavecast({"burn", "--recorder", "image:" + File("rw.cue") + "?cdrw&load",
                              "--audio", File("two.wav")});
  // Standard input is not a terminal, so the erase question is answered no and the burn ends with
  // exit 1.
  EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
  EXPECT_NE(outcome.output.find("Do you want to erase it? no (no terminal"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("The rewritable disc is not empty."), std::string::npos) << outcome.output;
  outcome = Wavecast({"burn", "--recorder", "image:" + File("rw.cue") + "?cdrw&load", "--audio",
                      File("two.wav"), "--yes"});
  // --yes answers the question up front, and the disc is erased before the burn.
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  // Agreed to once, at the start: the burn's own question is not asked again.
  EXPECT_EQ(CountOf(outcome.output, "Do you want to erase it?"), 1u) << outcome.output;
  EXPECT_NE(outcome.output.find("Erasing the disc ..."), std::string::npos) << outcome.output;
}

// Each bad request exits 2 with its own message.
TEST_F(BurnCommand, RefusesWhatItCannotBurn) {
  // Only three bytes, so not a file the creator can add, though it is named .mp3.
  std::ofstream(File("song.mp3")) << "ID3";
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::string recorder = "image:" + File("x.cue");
  const std::vector<Case> cases = {
      {{"--recorder", recorder, "--audio", File("song.mp3")}, "not a media file the creator can add"},
      {{"--recorder", recorder, "--audio", File("none.wav")}, "cannot be read"},
      {{"--recorder", recorder}, "--audio TRACK... or --data PATH... are needed"},
      {{"--data", File("one.wav"), "--image", File("a.iso"), "--recorder", recorder}, "without --recorder"},
      {{"--recorder", recorder, "--audio", File("one.wav"), "--label", "X"}, "--label names a data disc"},
      {{"--image", File("a.iso")}, "give --data PATH..."},
      {{"--recorder", recorder, "--audio", File("one.wav"), "--gap", "x"}, "--gap takes"},
      {{"--recorder", recorder, "--audio", File("one.wav"), "--copies", "0"}, "--copies takes"},
      // Titles that would not be written are refused, not dropped.
      {{"--recorder", recorder, "--data", folder_, "--title", "T"}, "CD-TEXT of an audio CD"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"burn"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome outcome = Wavecast(arguments);
    EXPECT_EQ(outcome.exitCode, 2) << outcome.output;
    EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
  }
  // Neither x.cue nor a.iso appears: every refusal came before any writing.
  EXPECT_FALSE(std::filesystem::exists(File("x.cue")));
  EXPECT_FALSE(std::filesystem::exists(File("a.iso")));
}

TEST_F(BurnCommand, DataDiscImageIsWrittenAndHugeFilesAreRefused) {
  std::filesystem::create_directories(File("tree/sub"));
  std::ofstream(File("tree/sub/note.txt")) << "hello";
  // --image with no --recorder writes the data disc as an image file.
  const Outcome written = Wavecast({"burn", "--data", File("tree"), "--label", "Holiday", "--image", File("t.iso")});
  EXPECT_EQ(written.exitCode, 0) << written.output;
  // 16 + 3 descriptors + 4 path tables + 2 x 2 folder extents + 1 file sector.
  EXPECT_NE(written.output.find("1 files, 1 folders, 28 sectors (57344 bytes)"), std::string::npos) << written.output;
  // 28 sectors of 2048 bytes make 57344 bytes.
  EXPECT_EQ(std::filesystem::file_size(File("t.iso")), 57344u);
  // Written again over the existing image (the flushed path): replaced whole, no
  // temporary file left beside it.
  std::ofstream(File("tree/more.txt")) << std::string(3000, 'm');
  const Outcome replaced = Wavecast({"burn", "--data", File("tree"), "--image", File("t.iso")});
  EXPECT_EQ(replaced.exitCode, 0) << replaced.output;
  // A 3000-byte file needs two 2048-byte sectors, so the image grows by 4096 bytes.
  EXPECT_EQ(std::filesystem::file_size(File("t.iso")), 57344u + 2 * 2048u);
  // No file whose name begins with .t.iso, the temporary beside the image, is left.
  for (const auto& entry : std::filesystem::directory_iterator(folder_))
    EXPECT_NE(entry.path().filename().string().rfind(".t.iso", 0), 0u) << entry.path();
  std::filesystem::remove(File("tree/more.txt"));

  // A file of 4 GiB cannot be recorded with a 32-bit size: refused, no image left.
  const std::string huge = File("tree/huge.bin");
  std::ofstream(huge).close();
  // 4 << 30 is 2^32 bytes, one past the largest 32-bit size.
  std::filesystem::resize_file(huge, 4ull << 30);
  const Outcome refused = Wavecast({"burn", "--data", File("tree"), "--image", File("huge.iso")});
  EXPECT_EQ(refused.exitCode, 1) << refused.output;
  EXPECT_NE(refused.output.find("huge.bin is 4 GiB or larger"), std::string::npos) << refused.output;
  EXPECT_FALSE(std::filesystem::exists(File("huge.iso")));
  // One byte smaller and given directly as --data, the file is still refused, with its own
  // message.
  std::filesystem::resize_file(huge, (4ull << 30) - 1);
  const Outcome largest = Wavecast({"burn", "--data", huge, "--image", File("huge.iso")});
  EXPECT_EQ(largest.exitCode, 1) << largest.output;
  EXPECT_NE(largest.output.find("4 GiB or more"), std::string::npos) << largest.output;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as bytes; a missing file gives an empty string.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(BurnCommand, DataDiscTrackHoldsTheSameImageAsTheImageFile) {
  std::filesystem::create_directories(File("tree/sub"));
  std::ofstream(File("tree/sub/note.txt")) << "hello";
  std::ofstream(File("tree/big.bin")) << std::string(5000, 'b');
  // The same tree is burned as a data track to an image recorder and also written as an ISO file,
  // to compare the two.
  const Outcome burned = Wavecast({"burn", "--recorder", "image:" + File("data.cue"), "--data", File("tree"), "--yes"});
  ASSERT_EQ(burned.exitCode, 0) << burned.output;
  ASSERT_EQ(Wavecast({"burn", "--data", File("tree"), "--image", File("tree.iso")}).exitCode, 0);
  const std::string image = ReadBytes(File("tree.iso"));
  const std::string bin = ReadBytes(File("data.bin"));
  // MODE1/2352: 2048 user bytes from byte 16 of each sector; two zero run-out
  // sectors follow the image.
  ASSERT_EQ(bin.size(), (image.size() / 2048 + 2) * 2352);
  std::string track;
  // Skips each sector's first 16 bytes, the sync and header of a Mode 1 sector, and keeps its 2048
  // user bytes.
  for (size_t sector = 0; sector < bin.size() / 2352; ++sector) track += bin.substr(sector * 2352 + 16, 2048);
  EXPECT_EQ(track.substr(image.size()), std::string(2 * 2048, '\0'));
  // Cut to the image's length once the run-out has been checked.
  track.resize(image.size());
  // The two runs may fall in different seconds: the volume dates aside, equal.
  std::string expected = image;
  // Sectors 16 and 17 hold the volume descriptors; in each, the same byte ranges are zeroed in
  // both copies: 7 bytes at 156 + 18, and 34 bytes from 813.
  for (const size_t descriptor : {16u * 2048u, 17u * 2048u}) {
    for (const auto& [offset, length] : {std::pair<size_t, size_t>{156 + 18, 7}, {813, 34}}) {
      expected.replace(descriptor + offset, length, length, '\0');
      track.replace(descriptor + offset, length, length, '\0');
    }
  }
  EXPECT_TRUE(track == expected);
}

// Audio plus --data makes a two-session disc: audio track 1, then the data as track 2 in session
// 2.
TEST_F(BurnCommand, CdExtraPutsTheDataSessionAfterTheAudio) {
  std::filesystem::create_directories(File("extra"));
  std::ofstream(File("extra/readme.txt")) << "liner notes";
  const Outcome burned = Wavecast({"burn", "--recorder", "image:" + File("extra.cue"), "--audio", File("one.wav"),
                                   "--data", File("extra"), "--label", "Bonus", "--yes"});
  ASSERT_EQ(burned.exitCode, 0) << burned.output;
  const std::string cue = ReadBytes(File("extra.cue"));
  EXPECT_NE(cue.find("TRACK 01 AUDIO"), std::string::npos) << cue;
  EXPECT_NE(cue.find("REM SESSION 02\n  TRACK 02 MODE2/2352"), std::string::npos) << cue;
  // libcdio finds the ISO 9660 volume of the second session: its size counts from
  // address 0, as the image records disc addresses.
  const tonecast::peers::ToolRun info =
      tonecast::peers::RunTool({"cd-info", "--no-device-info", "--no-cddb", "--cue-file", File("extra.cue")});
  // cd-info reads the cue file; a nonzero exit fails the test with its error text.
  ASSERT_EQ(info.exitCode, 0) << info.errors;
  EXPECT_NE(info.output.find("CD-Plus/Extra"), std::string::npos) << info.output;
  // The label Bonus is recorded in capitals.
  EXPECT_NE(info.output.find("label `BONUS"), std::string::npos) << info.output;
  const std::string sessionLine = "session #2 starts at track  2, LSN: ";
  const size_t starts = info.output.find(sessionLine);
  ASSERT_NE(starts, std::string::npos) << info.output;
  // The number after the fixed text is the session's first sector.
  const long sessionStart = std::stol(info.output.substr(starts + sessionLine.size()));
  EXPECT_GT(sessionStart, 75 + 150);  // after the one-second track and its lead-out
  // 26 is this image's own size, 16 + 3 + 4 + 2 + 1 for one folder and one file, counted as in the
  // data test, so the reported block count starts at address 0 and adds the session start.
  EXPECT_NE(info.output.find("ISO 9660 blocks:  " + std::to_string(sessionStart + 26)), std::string::npos)
      << info.output;
}

// A sheet of one file per track, as rippers write it: the gap before track 2 ends
// the first file, the one before track 3 starts its own file, and track 4 has a
// PREGAP of silence. The disc puts each INDEX 00 and INDEX 01 where the sheet says,
// holds every file whole, in order, with the silence between, and carries the
// sheet's titles as CD-TEXT.
TEST_F(BurnCommand, CueSheetOfOneFilePerTrackBurnsWithItsGaps) {
  // 588 stereo 16-bit frames fill one 2352-byte sector, and 75 sectors make a second.
  const uint32_t kFramesPerSector = 588;
  // a.wav is 4 s, b.wav 3 s, c.wav 2 s and d.wav 1 s and 25 frames.
  WriteWav(File("a.wav"), 300 * kFramesPerSector);
  WriteWav(File("b.wav"), 225 * kFramesPerSector);
  WriteWav(File("c.wav"), 150 * kFramesPerSector);
  WriteWav(File("d.wav"), 100 * kFramesPerSector);
  std::string longTitle;
  // Each repeat is two bytes; the check below looks only at the title's start.
  for (int i = 0; i < 200; ++i) longTitle += "\xC3\xBC";  // 400 bytes, more than the track table holds
  std::ofstream(File("tracks.cue")) << "REM DATE 2024\n"
                                       "TITLE \"Gaps\"\n"
                                       "FILE \"a.wav\" WAVE\n"
                                       "  TRACK 01 AUDIO\n"
                                       "    TITLE \"Alpha\"\n"
                                       "    INDEX 01 00:00:00\n"
                                       "  TRACK 02 AUDIO\n"
                                       "    TITLE \"Beta\"\n"
                                       "    INDEX 00 00:03:00\n"
                                       "FILE \"b.wav\" WAVE\n"
                                       "    INDEX 01 00:00:00\n"
                                       "FILE \"c.wav\" WAVE\n"
                                       "  TRACK 03 AUDIO\n"
                                       "    TITLE \"" + longTitle + "\"\n"
                                       "    INDEX 00 00:00:00\n"
                                       "    INDEX 01 00:00:30\n"
                                       "FILE \"d.wav\" WAVE\n"
                                       "  TRACK 04 AUDIO\n"
                                       "    PREGAP 00:01:00\n"
                                       "    INDEX 01 00:00:00\n";
  // A .cue file given to --audio is read as a sheet.
  const Outcome burned = Wavecast({"burn", "--recorder", "image:" + File("disc.cue"), "--audio", File("tracks.cue")});
  ASSERT_EQ(burned.exitCode, 0) << burned.output;
  const std::string cue = ReadBytes(File("disc.cue"));
  // The sheet's titles become the disc's CD-TEXT.
  for (const char* expected : {"TITLE \"Gaps\"\n",
                               "TRACK 01 AUDIO\n    TITLE \"Alpha\"\n    INDEX 01 00:00:00\n",
                               "TRACK 02 AUDIO\n    TITLE \"Beta\"\n    INDEX 00 00:03:00\n    INDEX 01 00:04:00\n",
                               "TRACK 03 AUDIO\n    TITLE \"\xC3\xBC",
                               "    INDEX 00 00:07:00\n    INDEX 01 00:07:30\n",
                               "    INDEX 00 00:09:00\n    INDEX 01 00:10:00\n",
                               "REM LEADOUT 00:11:25\n"}) {
    // Times follow from the file lengths: track 2's INDEX 00 is 3 s into a.wav and its INDEX 01 at
    // the start of b.wav, 4 s; c.wav starts at 7 s with its INDEX 01 30 frames in; it ends at 9 s,
    // the 1 s PREGAP puts track 4's INDEX 01 at 10 s, and d.wav's 1 s and 25 frames end at 11:25.
    EXPECT_NE(cue.find(expected), std::string::npos) << expected << "\nin\n" << cue;
  }
  const auto audioOf = [this](const char* name) { return ReadBytes(File(name)).substr(44); };
  // The 44-byte headers are dropped, and the PREGAP becomes 75 sectors of zero bytes between c.wav
  // and d.wav.
  const std::string expectedBin =
      audioOf("a.wav") + audioOf("b.wav") + audioOf("c.wav") + std::string(75 * 2352, '\0') + audioOf("d.wav");
  EXPECT_TRUE(ReadBytes(File("disc.bin")) == expectedBin);

  // A sheet whose tracks share one file is taken track by track ("SHEET.cue|N"),
  // each converted on its own, with the gap of --gap between them.
  std::ofstream(File("whole.cue")) << "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                      "TRACK 02 AUDIO\nINDEX 01 00:02:00\n";
  // --gap 0 adds no silence, so track 2 starts at 00:02:00 as in the sheet.
  const Outcome split = Wavecast({"burn", "--recorder", "image:" + File("split.cue"), "--audio", File("whole.cue"),
                                  "--gap", "0"});
  EXPECT_EQ(split.exitCode, 0) << split.output;
  const std::string splitCue = ReadBytes(File("split.cue"));
  EXPECT_NE(splitCue.find("TRACK 02 AUDIO\n    INDEX 01 00:02:00\n"), std::string::npos) << splitCue;
  // Both tracks come from a.wav, so the bin holds its 300 sectors once.
  EXPECT_EQ(std::filesystem::file_size(File("split.bin")), 300u * 2352);
}

}  // namespace
