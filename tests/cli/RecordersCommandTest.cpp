// wavecast recorders, run as the built program: image recorders are listed with
// letter, name, write speeds and disc state; a malformed spec is refused.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

Outcome RunWavecast(const std::vector<std::string>& arguments) {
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

class RecordersCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "recorders-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string folder_;
};

TEST_F(RecordersCommand, ListsImageRecordersWithSpeedsAndDiscState) {
  const Outcome outcome = RunWavecast({"recorders", "--no-system-drives", "--recorder",
                                       "image:" + folder_ + "/a.cue", "--recorder",
                                       "image:" + folder_ + "/b.cue?cdrw", "--recorder",
                                       "image:" + folder_ + "/c.cue?reader&none"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("D:  TONECAST IMAGE RECORDER   writes 24x 16x 8x 4x  blank CD-R (79:59)"),
            std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("E:  TONECAST IMAGE RECORDER   writes 10x 4x  blank CD-RW (79:59)"),
            std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("F:  TONECAST IMAGE READER     reads only  no disc"),
            std::string::npos) << outcome.output;
}

TEST_F(RecordersCommand, NothingFoundAndBadSpecs) {
  Outcome outcome = RunWavecast({"recorders", "--no-system-drives"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_NE(outcome.output.find("no CD recorder found"), std::string::npos) << outcome.output;
  outcome = RunWavecast({"recorders", "--recorder", "image:" + folder_ + "/a.cue?cdr99"});
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_NE(outcome.output.find("unknown recorder option \"cdr99\""), std::string::npos) << outcome.output;
  outcome = RunWavecast({"recorders", "--recorder", "image:" + folder_ + "/missing.cue?load"});
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_NE(outcome.output.find("cannot open"), std::string::npos) << outcome.output;
}

}  // namespace
