// wavecast burn as the CD creator: any media becomes a temporary CD-format WAV
// through the converter, the disc reads back as the converter decodes, copies
// follow the creator's questions, a disc that will not do ends a script's burn at
// once, a planted read-back difference is found, Ctrl+C stops any stage, and no
// temporary file outlives the burn.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/peers/PeerTools.h"

extern char** environ;

namespace {

using tonecast::peers::RunTool;

const std::string kProgramDir = TONECAST_PROGRAM_DIR_BUILT;

// wavecast with standard input from /dev/null (no terminal), both outputs on one
// pipe; Interrupt sends SIGINT once `marker` was printed.
class WavecastRun {
 public:
  explicit WavecastRun(std::vector<std::string> arguments) {
    const std::string program = kProgramDir + "/wavecast";
    arguments.insert(arguments.begin(), program);
    std::vector<char*> args;
    for (std::string& arg : arguments) args.push_back(arg.data());
    args.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    fd_ = fds[0];
  }
  ~WavecastRun() { Finish(); }

  // Reads until `marker` appears; false at the end of the output.
  bool ReadUntil(const std::string& marker) {
    char buffer[4096];
    while (output_.find(marker) == std::string::npos) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return false;
      output_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  void Interrupt() { ::kill(pid_, SIGINT); }
  int Finish() {
    if (fd_ >= 0) {
      ReadUntil("\x01never\x01");
      ::close(fd_);
      fd_ = -1;
    }
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = -1;
    }
    return exit_code_;
  }
  const std::string& Output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  int exit_code_ = -1;
  std::string output_;
};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

// The samples of a WAV file's "data" chunk.
std::string WavData(const std::string& path) {
  const std::string wav = ReadBytes(path);
  for (size_t at = 12; at + 8 <= wav.size(); at += 8 + Le32(wav, at + 4) + (Le32(wav, at + 4) & 1)) {
    if (wav.compare(at, 4, "data") == 0) return wav.substr(at + 8, Le32(wav, at + 4));
  }
  return {};
}

class BurnCompilation : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "creator-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    ::setenv("XDG_CONFIG_HOME", File("config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", File("cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", File("data").c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string File(const std::string& name) const { return folder_ + "/" + name; }

  // ffmpeg makes a source from lavfi inputs.
  void Make(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const tonecast::peers::ToolRun made = RunTool(command);
    ASSERT_EQ(made.exitCode, 0) << made.errors;
  }
  void MakeTone(const std::string& name, const std::string& seconds, const std::string& rate = "44100",
                const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments = {"-f", "lavfi", "-i", "sine=f=440:r=" + rate + ":d=" + seconds};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(File(name));
    Make(arguments);
  }

  // What the converter makes of a source for a CD, decoded on its own.
  std::string ConverterDecode(const std::string& source, const std::string& name) {
    const tonecast::peers::ToolRun decoded =
        RunTool({kProgramDir + "/xcoder", "-qmor", "-y", "-i", source, "-acodec", "pcm_s16le", "-ar", "44100",
                 "-ac", "2", "-vn", File(name)});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.errors;
    return WavData(File(name));
  }

  // The burn's temporary files live in folders of their own under "burntemp".
  std::vector<std::string> BurnLeftovers() const {
    std::vector<std::string> left;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(File("cache"), error)) {
      if (entry.path().string().find("/burn-") != std::string::npos) left.push_back(entry.path().string());
    }
    return left;
  }

  std::string folder_;
};

TEST_F(BurnCompilation, MixedMediaReadsBackAsTheConverterDecodesThem) {
  MakeTone("tone.mp3", "2.5", "48000", {"-ac", "1"});
  MakeTone("tone.flac", "1.7", "44100", {"-ac", "2"});
  Make({"-f", "lavfi", "-i", "testsrc=d=2:s=96x64", "-f", "lavfi", "-i", "sine=f=700:r=32000:d=2", "-shortest",
        "-c:v", "mpeg4", "-c:a", "aac", File("clip.mp4")});
  MakeTone("sheet.wav", "3", "22050", {"-c:a", "pcm_u8"});
  std::ofstream(File("sheet.cue")) << "FILE \"sheet.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n"
                                      "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE \"Two\"\n"
                                      "    INDEX 01 00:01:30\n";
  const std::vector<std::string> sources = {File("tone.mp3"), File("tone.flac"), File("clip.mp4"),
                                            File("sheet.cue") + "|2"};
  WavecastRun burn({"burn", "--recorder", "image:" + File("disc.cue"), "--audio", sources[0], sources[1], sources[2],
            sources[3], "--gap", "2"});
  ASSERT_EQ(burn.Finish(), 0) << burn.Output();
  EXPECT_NE(burn.Output().find("Verified: the disc holds what was written."), std::string::npos) << burn.Output();

  // cd-paranoia reads the whole saved image: every track as the converter decodes
  // its source, padded to whole sectors, 2 seconds of silence between tracks.
  const tonecast::peers::ToolRun read = RunTool({"cd-paranoia", "-d", File("disc.cue"), "-r", "--", "1-",
                                                 File("disc.raw")});
  ASSERT_EQ(read.exitCode, 0) << read.errors;
  std::string expected;
  for (size_t i = 0; i < sources.size(); ++i) {
    if (i > 0) expected.append(150 * 2352, '\0');
    std::string track = ConverterDecode(sources[i], "decoded" + std::to_string(i) + ".wav");
    ASSERT_FALSE(track.empty()) << sources[i];
    track.resize((track.size() + 2351) / 2352 * 2352, '\0');
    expected += track;
  }
  const std::string disc = ReadBytes(File("disc.raw"));
  EXPECT_EQ(disc.size(), expected.size());
  EXPECT_TRUE(disc == expected);
  EXPECT_TRUE(BurnLeftovers().empty());
}

TEST_F(BurnCompilation, CopiesAfterAWriteFaultFollowTheQuestions) {
  MakeTone("a.flac", "1");
  const std::string recorder = "image:" + File("copies.cue") + "?swap&fail-write-once=40";
  // Told to go on: the failed disc is ejected, the next one burned.
  WavecastRun going({"burn", "--recorder", recorder, "--audio", File("a.flac"), "--copies", "2", "--yes"});
  EXPECT_EQ(going.Finish(), 1) << going.Output();  // one of the two copies failed
  const std::string& said = going.Output();
  const size_t failed = said.find("Write to disc failed. Do you want to eject the disc? yes (--yes)");
  const size_t ejected = said.find("Ejecting disc ...", failed);
  const size_t second = said.find("Burn disc starting ...", ejected);
  const size_t success = said.find("Burning successful. Do you want eject the disc? no", second);
  EXPECT_NE(failed, std::string::npos) << said;
  EXPECT_NE(ejected, std::string::npos) << said;
  EXPECT_NE(second, std::string::npos) << said;
  EXPECT_NE(success, std::string::npos) << said;

  // Nobody to answer: No to the eject question ends the copies after the first.
  WavecastRun ending({"burn", "--recorder", recorder, "--audio", File("a.flac"), "--copies", "2"});
  EXPECT_EQ(ending.Finish(), 1);
  EXPECT_NE(ending.Output().find("Do you want to eject the disc? no (no terminal"), std::string::npos)
      << ending.Output();
  size_t burns = 0;
  for (size_t at = ending.Output().find("Burn disc starting"); at != std::string::npos;
       at = ending.Output().find("Burn disc starting", at + 1)) {
    ++burns;
  }
  EXPECT_EQ(burns, 1u) << ending.Output();
  EXPECT_TRUE(BurnLeftovers().empty());
}

TEST_F(BurnCompilation, ADiscThatWillNotDoEndsAScriptsBurnWithItsReason) {
  MakeTone("a.flac", "1");
  // 80 minutes of a low-rate file: the compilation is longer than a 74-minute disc.
  Make({"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", "4800", "-c:a", "libmp3lame", "-b:a", "8k",
        File("long.mp3")});
  ASSERT_EQ(WavecastRun({"burn", "--recorder", "image:" + File("used.cue"), "--audio", File("a.flac")}).Finish(), 0);
  struct Case {
    std::string recorder;
    std::string source;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"image:" + File("used.cue") + "?load", File("a.flac"), "This disc is not writable."},
      {"image:" + File("small.cue") + "?cdr74", File("long.mp3"),
       "There is not enough space to burn this compilation onto this disc."},
      {"image:" + File("none.cue") + "?none", File("a.flac"), "Please insert an empty disc to write to ..."},
      {"image:" + File("pressed.cue") + "?cdrom&load", File("a.flac"), "This disc is not writable."},
  };
  std::filesystem::copy_file(File("used.cue"), File("pressed.cue"));
  std::filesystem::copy_file(File("used.bin"), File("pressed.bin"));
  for (const Case& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    WavecastRun burn({"burn", "--recorder", c.recorder, "--audio", c.source});
    EXPECT_EQ(burn.Finish(), 1) << burn.Output();
    EXPECT_NE(burn.Output().find(c.reason), std::string::npos) << c.recorder << "\n" << burn.Output();
    // Refused at the start: nothing was encoded, and nobody was waited for.
    EXPECT_EQ(burn.Output().find("Encoding the compilation"), std::string::npos) << burn.Output();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  }
  EXPECT_TRUE(BurnLeftovers().empty());
}

TEST_F(BurnCompilation, HundredEntriesAreRefusedBeforeAnythingIsEncoded) {
  MakeTone("a.wav", "0.1");
  std::vector<std::string> arguments = {"burn", "--recorder", "image:" + File("many.cue"), "--audio"};
  for (int i = 0; i < 100; ++i) arguments.push_back(File("a.wav"));
  WavecastRun burn(arguments);
  EXPECT_EQ(burn.Finish(), 1);
  EXPECT_NE(burn.Output().find("A compilation holds 1 to 99 tracks."), std::string::npos) << burn.Output();
  EXPECT_EQ(burn.Output().find("Encoding"), std::string::npos) << burn.Output();
  EXPECT_FALSE(std::filesystem::exists(File("many.cue")));
}

TEST_F(BurnCompilation, VerifyFindsADifferencePlantedBetweenWriteAndReadBack) {
  MakeTone("a.flac", "2");
  MakeTone("b.flac", "2");
  // Sector 400 lies in track 2 (150 of track 1, 150 of pregap, then track 2).
  const std::string planted = "image:" + File("v.cue") + "?flip-read=400";
  WavecastRun checked({"burn", "--recorder", planted, "--audio", File("a.flac"), File("b.flac")});
  EXPECT_EQ(checked.Finish(), 1);
  EXPECT_NE(checked.Output().find("Verify failed: sector 400 (track 2) differs from what was written."),
            std::string::npos)
      << checked.Output();
  EXPECT_EQ(checked.Output().find("Burn successful"), std::string::npos) << checked.Output();
  WavecastRun unchecked({"burn", "--recorder", "image:" + File("w.cue") + "?flip-read=400", "--audio", File("a.flac"),
                 File("b.flac"), "--no-verify"});
  EXPECT_EQ(unchecked.Finish(), 0) << unchecked.Output();
}

TEST_F(BurnCompilation, VerifyFindsADifferencePlantedInADataTrack) {
  std::filesystem::create_directory(File("files"));
  std::string notes(100000, '\0');
  for (size_t i = 0; i < notes.size(); ++i) notes[i] = static_cast<char>(i * 13 + 5);
  std::ofstream(File("files/notes.bin"), std::ios::binary) << notes;
  MakeTone("a.flac", "2");
  // A CD-Extra's data track lies where a clean burn's sheet puts track 2.
  WavecastRun clean({"burn", "--recorder", "image:" + File("x.cue"), "--audio", File("a.flac"), "--data",
                     File("files")});
  ASSERT_EQ(clean.Finish(), 0) << clean.Output();
  EXPECT_NE(clean.Output().find("Verified: the disc holds what was written."), std::string::npos) << clean.Output();
  const std::string sheet = ReadBytes(File("x.cue"));
  const size_t index = sheet.find("INDEX 01 ", sheet.find("TRACK 02 MODE2"));
  ASSERT_NE(index, std::string::npos) << sheet;
  const int minutes = std::stoi(sheet.substr(index + 9, 2));
  const int seconds = std::stoi(sheet.substr(index + 12, 2));
  const int frames = std::stoi(sheet.substr(index + 15, 2));
  const int dataStart = (minutes * 60 + seconds) * 75 + frames;

  struct Case {
    std::vector<std::string> content;
    int sector;
    int track;
  };
  const std::vector<Case> cases = {
      {{"--data", File("files")}, 20, 1},
      {{"--audio", File("a.flac"), "--data", File("files")}, dataStart + 20, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"burn", "--recorder",
                                          "image:" + File("p.cue") + "?flip-read=" + std::to_string(c.sector)};
    arguments.insert(arguments.end(), c.content.begin(), c.content.end());
    WavecastRun planted(arguments);
    EXPECT_EQ(planted.Finish(), 1) << planted.Output();
    const std::string said = "Verify failed: sector " + std::to_string(c.sector) + " (track " +
                             std::to_string(c.track) + ") differs from what was written.";
    EXPECT_NE(planted.Output().find(said), std::string::npos) << planted.Output();
    EXPECT_EQ(planted.Output().find("Burn successful"), std::string::npos) << planted.Output();
  }
  EXPECT_TRUE(BurnLeftovers().empty());
}

TEST_F(BurnCompilation, ATrackOnTheRecordersOwnDriveIsReadFirstThenItsDiscGoesOut) {
  MakeTone("a.flac", "2");
  ASSERT_EQ(WavecastRun({"burn", "--recorder", "image:" + File("src.cue"), "--audio", File("a.flac")}).Finish(), 0);
  const std::string burned = ReadBytes(File("src.bin"));
  ASSERT_FALSE(burned.empty());
  const std::string track = File("src.cue") + "/Track01.cda";
  struct Case {
    std::string recorder;
    int exitCode;
    bool ejectedFirst;      // the source disc went out before any disc check
    std::string afterEject;  // what came next
  };
  const std::vector<Case> cases = {
      // The disc taken out, a blank one comes in: the copy holds the track read before.
      {"image:" + File("src.cue") + "?load&swap", 0, true, "Burn disc starting ..."},
      // The same disc comes back: the wait for a blank one says why (no terminal: at once).
      {"image:" + File("src.cue") + "?load", 1, true, "This disc is not writable."},
      // Another drive's track leaves the recorder's disc alone.
      {"image:" + File("other.cue"), 0, false, "Burn disc starting ..."},
  };
  for (const Case& c : cases) {
    WavecastRun burn({"burn", "--recorder", c.recorder, "--audio", track});
    EXPECT_EQ(burn.Finish(), c.exitCode) << burn.Output();
    const std::string& said = burn.Output();
    const size_t encoded = said.find("Track01.cda: encoded");
    const size_t ejected = said.find("Ejecting disc ...");
    EXPECT_NE(encoded, std::string::npos) << said;
    if (c.ejectedFirst) {
      EXPECT_LT(encoded, ejected) << said;
      EXPECT_LT(ejected, said.find("Checking disc ...")) << said;
    } else {
      EXPECT_EQ(ejected, std::string::npos) << said;
    }
    EXPECT_NE(said.find(c.afterEject, encoded), std::string::npos) << said;
  }
  // The copy on the swapped disc and the one on the other drive hold the track as read.
  EXPECT_TRUE(ReadBytes(File("src.bin")) == burned);
  EXPECT_TRUE(ReadBytes(File("other.bin")) == burned);
  EXPECT_TRUE(BurnLeftovers().empty());
}

TEST_F(BurnCompilation, CdTextComesFromTheFilesTagsUnlessGivenOrTurnedOff) {
  const auto tagged = [this](const std::string& name, const std::string& title, const std::string& artist,
                             const std::string& album) {
    MakeTone(name, "1", "44100",
             {"-metadata", "title=" + title, "-metadata", "artist=" + artist, "-metadata", "album=" + album});
  };
  tagged("m.flac", "Morning", "The Band", "Days");
  tagged("e.mp3", "Evening", "The Band", "Days");
  tagged("o.flac", "Night", "Someone", "Else");
  MakeTone("plain.wav", "1");
  struct Case {
    std::vector<std::string> arguments;
    std::string disc;                 // the sheet's lines before FILE
    std::vector<std::string> tracks;  // each track's lines
    bool packs;                       // a .cdt beside the image
  };
  const std::string perf = "PERFORMER \"The Band\"\n";
  const std::vector<Case> cases = {
      {{File("m.flac"), File("e.mp3")},
       "TITLE \"Days\"\n" + perf,
       {"TITLE \"Morning\"\n", "TITLE \"Evening\"\n"},
       true},
      // No album or artist shared: only the tracks' own, an untagged entry none.
      {{File("m.flac"), File("plain.wav"), File("o.flac")},
       "",
       {"TITLE \"Morning\"\n    " + perf, "", "TITLE \"Night\"\n    PERFORMER \"Someone\"\n"},
       true},
      {{File("m.flac"), File("e.mp3"), "--title", "Given"},
       "TITLE \"Given\"\n" + perf,
       {"TITLE \"Morning\"\n", "TITLE \"Evening\"\n"},
       true},
      {{File("m.flac"), File("e.mp3"), "--no-cd-text"}, "", {"", ""}, false},
  };
  int image = 0;
  for (const Case& c : cases) {
    const std::string name = "t" + std::to_string(image++);
    std::vector<std::string> arguments = {"burn", "--recorder", "image:" + File(name + ".cue"), "--audio"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    WavecastRun burn(arguments);
    ASSERT_EQ(burn.Finish(), 0) << burn.Output();
    const std::string sheet = ReadBytes(File(name + ".cue"));
    const size_t file = sheet.find("FILE ");
    ASSERT_NE(file, std::string::npos) << sheet;
    EXPECT_EQ(sheet.substr(0, file), "REM written by the Tonecast image recorder\n" + c.disc) << sheet;
    for (size_t t = 0; t < c.tracks.size(); ++t) {
      const std::string number = t < 9 ? "0" + std::to_string(t + 1) : std::to_string(t + 1);
      const size_t from = sheet.find("TRACK " + number + " AUDIO\n");
      ASSERT_NE(from, std::string::npos) << sheet;
      const size_t body = from + std::string("TRACK 01 AUDIO\n").size();
      const size_t index = sheet.find("    INDEX", body);
      std::string expected = c.tracks[t].empty() ? "" : "    " + c.tracks[t];
      // A track without its own performer is shown with the disc's.
      if (!c.tracks[t].empty() && c.tracks[t].find("PERFORMER") == std::string::npos) expected += "    " + perf;
      EXPECT_EQ(sheet.substr(body, index - body), expected) << sheet;
    }
    EXPECT_EQ(std::filesystem::exists(File(name + ".cdt")), c.packs) << sheet;
  }
}

TEST_F(BurnCompilation, CtrlCStopsEveryStageAndLeavesNoTemporaryFile) {
  // Long enough that the encode is still running when the signal comes.
  Make({"-f", "lavfi", "-i", "sine=f=440:r=44100:d=1500", "-c:a", "flac", File("long.flac")});
  WavecastRun encoding({"burn", "--recorder", "image:" + File("e.cue"), "--audio", File("long.flac")});
  ASSERT_TRUE(encoding.ReadUntil("Encoding the compilation")) << encoding.Output();
  encoding.Interrupt();
  EXPECT_EQ(encoding.Finish(), 1) << encoding.Output();
  EXPECT_NE(encoding.Output().find("stopping (Ctrl+C)"), std::string::npos) << encoding.Output();
  EXPECT_EQ(encoding.Output().find("Burn disc starting"), std::string::npos) << encoding.Output();
  EXPECT_FALSE(std::filesystem::exists(File("e.cue")));
  EXPECT_TRUE(BurnLeftovers().empty());

  // The drive answers "long write in progress" for 15 seconds: the signal comes
  // while the track is being written, and the stop does not wait for the drive.
  MakeTone("a.flac", "60");
  const auto started = std::chrono::steady_clock::now();
  WavecastRun writing({"burn", "--recorder", "image:" + File("w.cue") + "?busy-writes=150", "--audio",
                       File("a.flac")});
  ASSERT_TRUE(writing.ReadUntil("Writing the audio track of 1")) << writing.Output();
  writing.Interrupt();
  EXPECT_EQ(writing.Finish(), 1) << writing.Output();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_NE(writing.Output().find("Canceled by user."), std::string::npos) << writing.Output();
  EXPECT_EQ(writing.Output().find("Closing data"), std::string::npos) << writing.Output();  // never completed
  EXPECT_TRUE(BurnLeftovers().empty());
}

}  // namespace
