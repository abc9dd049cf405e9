#pragma once
// Runs the built wavecast as a user would, capturing its output. Tests of the
// command line go through this one runner.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace tonecast::testing {

struct ProgramRun {
  int exit_code = -1;  // -1 when the program could not be started or died by a signal
  std::string out;
  std::string err;
  std::string Output() const { return out + err; }
};

// Runs build/program/wavecast with `arguments`. `environment` replaces the
// caller's environment when not empty. Output goes through files in `scratch`
// (a fresh temporary folder when empty), so a large output never blocks the
// child on a full pipe. A non-empty `working_directory` is the child's current folder.
inline ProgramRun RunWavecast(const std::vector<std::string>& arguments,
                              std::filesystem::path scratch = {},
                              const std::vector<std::string>& environment = {},
                              const std::filesystem::path& working_directory = {}) {
  std::filesystem::path own_scratch;
  if (scratch.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "wavecast-run-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) scratch = own_scratch = pattern;
  }
  std::vector<std::string> argv_text = {std::string(TONECAST_PROGRAM_DIR_BUILT) + "/wavecast"};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = environment;
  std::vector<char*> env;
  for (std::string& entry : env_text) env.push_back(entry.data());
  env.push_back(nullptr);

  const std::string out_file = (scratch / "wavecast.out").string();
  const std::string err_file = (scratch / "wavecast.err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!working_directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_directory.c_str());
  ProgramRun run;
  pid_t child = -1;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(),
                  environment.empty() ? environ : env.data()) == 0) {
    int status = 0;
    waitpid(child, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  auto read_all = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  run.out = read_all(out_file);
  run.err = read_all(err_file);
  if (!own_scratch.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(own_scratch, ignored);
  }
  return run;
}

}  // namespace tonecast::testing
