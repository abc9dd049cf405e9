// Runs the built wavecast with its own settings folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/config/ScratchFolder.h"
#include "tests/support/RunWavecast.h"

namespace tonecast::cli {
namespace {

using Outcome = testing::ProgramRun;

// Each test gets its own ScratchFolder, so nothing one test stores reaches another, while every
// Run inside a test sees what the earlier runs stored.
class SettingsCommandTest : public ::testing::Test {
 protected:
  testing::ScratchFolder folder_;

  // Puts the "settings" subcommand in front and runs wavecast in the scratch folder, with
  // XDG_CONFIG_HOME and HOME both pointed at it so that neither variable leads to the user's own
  // configuration.
  Outcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), "settings");
    return testing::RunWavecast(args, folder_.Path(),
                                {"XDG_CONFIG_HOME=" + folder_.Path().string(),
                                 "HOME=" + folder_.Path().string()});
  }
};

TEST_F(SettingsCommandTest, SetThenGetAndList) {
  // Nothing has been set yet, so this is the value max_processes has before any write.
  EXPECT_EQ(Run({"get", "max_processes"}).out, "10\n");
  EXPECT_EQ(Run({"set", "max_running_processes", "3"}).exit_code, 0);
  // A value that begins with dashes is a value here, not an option.
  EXPECT_EQ(Run({"set", "OutputDir", "--music"}).exit_code, 0);
  EXPECT_EQ(Run({"get", "OutputDir"}).out, "--music\n");
  EXPECT_EQ(Run({"set", "OutputDir", "/media/music folder"}).exit_code, 0);
  // Every Run is a separate process, so this 3 can only come from what the earlier set stored; the
  // two OutputDir writes in between left it alone.
  EXPECT_EQ(Run({"get", "max_running_processes"}).out, "3\n");
  EXPECT_EQ(Run({"set", "addr2", "cddb.example & 8880"}).exit_code, 0);
  EXPECT_EQ(Run({"set", "addrcount", "3"}).exit_code, 0);
  Outcome list = Run({"list"});
  EXPECT_EQ(list.exit_code, 0);
  EXPECT_NE(list.out.find("max_running_processes = 3\n"), std::string::npos);
  EXPECT_NE(list.out.find("OutputDir = /media/music folder\n"), std::string::npos);
  EXPECT_NE(list.out.find("addr2 = cddb.example & 8880\n"), std::string::npos);
  // The list shows concrete names such as addr2 and never the pattern name "addr<n>".
  EXPECT_EQ(list.out.find("addr<n>"), std::string::npos);
}

TEST_F(SettingsCommandTest, RefusedValuesAndNamesExitWithTwoAndChangeNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The cases cover a value of the wrong kind, a number out of range, an unknown name, a name in
  // the wrong case, a missing value, and no subcommand at all; the last two print the usage.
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
    // The expected message also serves as the failure label, so a failing case can be told apart.
    EXPECT_EQ(outcome.exit_code, 2) << c.message;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }
  // After all the refusals both settings still read as their untouched values, so a refused set
  // wrote nothing.
  EXPECT_EQ(Run({"get", "max_processes"}).out, "10\n");
  EXPECT_EQ(Run({"get", "afterconvert"}).out, "4\n");
}

}  // namespace
}  // namespace tonecast::cli
