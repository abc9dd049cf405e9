// Runs the built wavecast with its own settings folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/config/ScratchFolder.h"

extern char** environ;

namespace tonecast::cli {
namespace {

struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

class SettingsCommandTest : public ::testing::Test {
 protected:
  testing::ScratchFolder folder_;

  Outcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), {std::string(TONECAST_PROGRAM_DIR_BUILT) + "/wavecast", "settings"});
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = {"XDG_CONFIG_HOME=" + folder_.Path().string(),
                                         "HOME=" + folder_.Path().string()};
    std::vector<char*> env;
    for (std::string& entry : env_text) env.push_back(entry.data());
    env.push_back(nullptr);
    const std::string out_file = (folder_ / "out").string(), err_file = (folder_ / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = -1;
    Outcome outcome;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), env.data()) == 0) {
      int status = 0;
      waitpid(child, &status, 0);
      outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.out = testing::ReadFileText(out_file);
    outcome.err = testing::ReadFileText(err_file);
    return outcome;
  }
};

TEST_F(SettingsCommandTest, SetThenGetAndList) {
  EXPECT_EQ(Run({"get", "max_processes"}).out, "10\n");
  EXPECT_EQ(Run({"set", "max_running_processes", "3"}).exit_code, 0);
  EXPECT_EQ(Run({"set", "OutputDir", "/media/music folder"}).exit_code, 0);
  EXPECT_EQ(Run({"get", "max_running_processes"}).out, "3\n");
  EXPECT_EQ(Run({"set", "addr2", "cddb.example & 8880"}).exit_code, 0);
  EXPECT_EQ(Run({"set", "addrcount", "3"}).exit_code, 0);
  Outcome list = Run({"list"});
  EXPECT_EQ(list.exit_code, 0);
  EXPECT_NE(list.out.find("max_running_processes = 3\n"), std::string::npos);
  EXPECT_NE(list.out.find("OutputDir = /media/music folder\n"), std::string::npos);
  EXPECT_NE(list.out.find("addr2 = cddb.example & 8880\n"), std::string::npos);
  EXPECT_EQ(list.out.find("addr<n>"), std::string::npos);
}

TEST_F(SettingsCommandTest, RefusedValuesAndNamesExitWithTwoAndChangeNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"set", "max_processes", "many"}, "does not fit max_processes"},
      {{"set", "afterconvert", "9"}, "from 0 to 4"},
      {{"set", "no_such_setting", "1"}, "unknown setting \"no_such_setting\""},
      {{"get", "MAX_PROCESSES"}, "unknown setting"},
      {{"set", "max_processes"}, "usage:"},
      {{}, "usage:"},
  };
  for (const Case& c : cases) {
    Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.exit_code, 2) << c.message;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }
  EXPECT_EQ(Run({"get", "max_processes"}).out, "10\n");
  EXPECT_EQ(Run({"get", "afterconvert"}).out, "4\n");
}

}  // namespace
}  // namespace tonecast::cli
