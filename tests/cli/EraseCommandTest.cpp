// wavecast erase against image recorders: a disc that holds data is erased only
// with --yes when there is no terminal, quickly or fully, and what cannot be erased
// is said.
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

// output holds stdout and stderr interleaved in the order written, since both go to one pipe.
struct Outcome {
  int exitCode = -1;
  std::string output;
};

// Runs wavecast with the test's own environment, so the setenv calls in the test reach it; stdin
// is /dev/null, so the program sees no terminal to ask on. exitCode stays -1 when the pipe or
// spawn fails or the child ends by a signal.
Outcome Wavecast(std::vector<std::string> arguments) {
  const std::string program = std::string(TONECAST_PROGRAM_DIR_BUILT) + "/wavecast";
  arguments.insert(arguments.begin(), program);
  std::vector<char*> args;
  for (std::string& arg : arguments) args.push_back(arg.data());
  args.push_back(nullptr);
  int fds[2];
  Outcome outcome;
  if (::pipe(fds) != 0) return outcome;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The child closes its copy of the read end and the parent closes the write end, so the read
  // loop sees end of file once the child exits.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned == 0) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) outcome.output.append(buffer, static_cast<size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::close(fds[0]);
  return outcome;
}

TEST(EraseCommand, ErasesDataOnlyWhenToldAndLeavesABlankDisc) {
  std::string pattern = (std::filesystem::temp_directory_path() / "erase-XXXXXX").string();
  // mkdtemp replaces the XXXXXX with a unique suffix and creates the folder.
  const std::string folder = ::mkdtemp(pattern.data());
  ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
  const std::string cue = folder + "/rw.cue";
  // Two passes: a quick erase with no option, then a full one with --full.
  for (const std::string kind : {"", "--full"}) {
    // Cue and bin are written anew on each pass, because a successful erase removes the image.
    std::ofstream(cue) << "FILE \"rw.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    // 300 sectors of 2352 bytes, 705600 zero bytes in all.
    std::ofstream(folder + "/rw.bin") << std::string(2352 * 300, '\0');
    std::vector<std::string> arguments = {"erase", "--recorder", "image:" + cue + "?cdrw&load"};
    if (!kind.empty()) arguments.push_back(kind);
    Outcome refused = Wavecast(arguments);
    // Without --yes and with no terminal the answer is taken as no, and the run exits with 1.
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_NE(refused.output.find("Do you want to erase it? no (no terminal"), std::string::npos) << refused.output;
    EXPECT_TRUE(std::filesystem::exists(cue));
    arguments.push_back("--yes");
    Outcome erased = Wavecast(arguments);
    EXPECT_EQ(erased.exitCode, 0) << erased.output;
    EXPECT_NE(erased.output.find("Erase complete!"), std::string::npos) << erased.output;
    EXPECT_FALSE(std::filesystem::exists(cue)) << kind;  // a blank disc has no image
  }
  // A blank CD-RW needs no question; a CD-R cannot be erased.
  EXPECT_EQ(Wavecast({"erase", "--recorder", "image:" + folder + "/b.cue?cdrw"}).exitCode, 0);
  const Outcome cdr = Wavecast({"erase", "--recorder", "image:" + folder + "/c.cue?cdr80", "--yes"});
  EXPECT_EQ(cdr.exitCode, 1);
  EXPECT_NE(cdr.output.find("is not a rewritable disc"), std::string::npos) << cdr.output;
  // Without a recorder the command line is refused with 2.
  EXPECT_EQ(Wavecast({"erase"}).exitCode, 2);
  std::filesystem::remove_all(folder);
}

}  // namespace
