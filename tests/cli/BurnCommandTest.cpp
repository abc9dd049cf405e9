// wavecast burn, run as the built program against image recorders: the exit code
// follows the burn's outcome, and files it cannot burn are refused up front.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

Outcome Wavecast(const std::vector<std::string>& arguments) {
  const std::string program = std::string(TONECAST_PROGRAM_DIR_BUILT) + "/wavecast";
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  int pipeFds[2];
  Outcome outcome;
  if (::pipe(pipeFds) != 0) return outcome;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned == 0) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) outcome.output.append(buffer, static_cast<size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::close(pipeFds[0]);
  return outcome;
}

void Le(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A canonical 44-byte-header WAV of `frames` frames of a ramp.
void WriteWav(const std::string& path, uint32_t frames, uint16_t channels = 2) {
  std::string data;
  for (uint32_t i = 0; i < frames * channels; ++i) Le(data, i * 37u, 2);
  std::string wav = "RIFF";
  Le(wav, static_cast<uint32_t>(36 + data.size()), 4);
  wav += "WAVEfmt ";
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
    folder_ = ::mkdtemp(pattern.data());
    WriteWav(File("one.wav"), 44100);
    WriteWav(File("two.wav"), 30000);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string File(const std::string& name) const { return folder_ + "/" + name; }
  std::string folder_;
};

TEST_F(BurnCommand, BurnsAndExitsZeroOnlyWhenTheSessionCompleted) {
  std::ofstream(File("titles.txt")) << "Opening\nClosing\n";
  Outcome outcome = Wavecast({"burn", "--recorder", "image:" + File("disc.cue"), "--audio",
                              File("one.wav"), File("two.wav"), "--gap", "1", "--title", "Album",
                              "--track-titles", File("titles.txt")});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("burn completed"), std::string::npos) << outcome.output;
  EXPECT_TRUE(std::filesystem::exists(File("disc.cue")));
  EXPECT_TRUE(std::filesystem::exists(File("disc.cdt")));

  struct Case {
    std::string options;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{{"?fail-write=40", "a WRITE command failed"},
                                         {"?refuse-cue", "the recorder refused the cue sheet"}}) {
    outcome = Wavecast({"burn", "--recorder", "image:" + File("f.cue") + c.options, "--audio",
                        File("one.wav")});
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("the burn did not complete"), std::string::npos);
  }
}

TEST_F(BurnCommand, ErasesARewritableDiscOnlyWithYes) {
  ASSERT_EQ(Wavecast({"burn", "--recorder", "image:" + File("rw.cue") + "?cdrw", "--audio",
                      File("one.wav")}).exitCode, 0);
  Outcome outcome = Wavecast({"burn", "--recorder", "image:" + File("rw.cue") + "?cdrw&load",
                              "--audio", File("two.wav")});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
  EXPECT_NE(outcome.output.find("Erase it? no"), std::string::npos) << outcome.output;
  outcome = Wavecast({"burn", "--recorder", "image:" + File("rw.cue") + "?cdrw&load", "--audio",
                      File("two.wav"), "--yes"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("erasing the disc"), std::string::npos) << outcome.output;
}

TEST_F(BurnCommand, RefusesWhatItCannotBurn) {
  WriteWav(File("mono.wav"), 1000, 1);
  std::ofstream(File("song.mp3")) << "ID3";
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::string recorder = "image:" + File("x.cue");
  const std::vector<Case> cases = {
      {{"--recorder", recorder, "--audio", File("mono.wav")}, "not a 44.1 kHz 16-bit stereo"},
      {{"--recorder", recorder, "--audio", File("song.mp3")}, "convert it to a 44.1 kHz"},
      {{"--recorder", recorder, "--audio", File("none.wav")}, "cannot be read"},
      {{"--recorder", recorder}, "--audio TRACK... are needed"},
      {{"--recorder", recorder, "--audio", File("one.wav"), "--gap", "x"}, "--gap takes"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"burn"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome outcome = Wavecast(arguments);
    EXPECT_EQ(outcome.exitCode, 2) << outcome.output;
    EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
  }
  EXPECT_FALSE(std::filesystem::exists(File("x.cue")));
}

}  // namespace
