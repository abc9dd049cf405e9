/*
 * Starts a program looked up on PATH with posix_spawnp and returns its exit code and both output
 * streams in a ToolRun. The child gets the caller's environment with every LC_*, LANG and TZ entry
 * removed and the fixed locale and zone added. Standard output comes back through a pipe, and
 * standard error through an unlinked temporary file that is rewound and read after the child
 * exits.
 */
#pragma once
// Runs an outside tool from an argument list and collects what it printed, with a
// UTF-8 locale and UTC so that names and dates print the same everywhere.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace tonecast::peers {

struct ToolRun {
  int exitCode = -1;  // -1: not started or killed
  std::string output;
  std::string errors;
};

// Reads until read returns 0 at end of file; a failed read also ends the loop and keeps what came
// before.
inline std::string ReadFd(int fd) {
  std::string text;
  char buffer[65536];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

inline ToolRun RunTool(const std::vector<std::string>& arguments) {
  ToolRun run;
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.rfind("LC_", 0) == 0 || text.rfind("LANG=", 0) == 0 || text.rfind("TZ=", 0) == 0) continue;
    environment.push_back(text);
  }
  environment.push_back("LC_ALL=C.UTF-8");
  environment.push_back("TZ=UTC");
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv = arguments;
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);

  char errorsPath[] = "/tmp/peer-errors-XXXXXX";
  const int errorsFd = ::mkstemp(errorsPath);
  int pipeFds[2];
  if (errorsFd < 0 || ::pipe(pipeFds) != 0) return run;
  ::unlink(errorsPath);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errorsFd, STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned == 0) {
    // The pipe is drained before waitpid, so a child that fills the pipe is not left blocked.
    run.output = ReadFd(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::lseek(errorsFd, 0, SEEK_SET);
    run.errors = ReadFd(errorsFd);
  } else {
    run.errors = "cannot start " + arguments[0];
  }
  ::close(pipeFds[0]);
  ::close(errorsFd);
  return run;
}

}  // namespace tonecast::peers
