// Shell lines are judged by a real shell: each argument must come back unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/conversion/CommandLine.h"
#include "tests/config/ScratchFolder.h"
#include "tests/conversion/MediaFixtures.h"

namespace tonecast::conversion {
namespace {

// printf repeats its format for each argument, so the output is every argument in brackets. The
// empty argument must come back as "[]" rather than vanish.
TEST(CommandLineTest, ShellLineGivesEveryArgumentBackUnchanged) {
  const std::vector<std::string> arguments = {
      "plain", "", "two words", "it's", "$HOME", "`id`", "$(id)", "a\\b", "*", "~", "-dash",
      "semi;colon", "pipe|&", "\"quoted\"", "tab\there", "line\nend", "'", "''", "=x", "#hash", "ünïcode"};
  tonecast::testing::ScratchFolder folder;
  std::vector<std::string> command = {"printf", "[%s]"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const std::string report = (folder / "out").string();
  // sh -c parses the line just as a user's shell would.
  ASSERT_EQ(conversion::testing::RunProgram({"sh", "-c", ShellLine(command)}, report), 0);
  std::string expected;
  for (const std::string& argument : arguments) expected += "[" + argument + "]";
  EXPECT_EQ(tonecast::testing::ReadFileText(report), expected);
  // A path of plain characters is left unquoted.
  EXPECT_EQ(ShellQuoted("/usr/lib/tonecast/xcoder"), "/usr/lib/tonecast/xcoder");
}

}  // namespace
}  // namespace tonecast::conversion
