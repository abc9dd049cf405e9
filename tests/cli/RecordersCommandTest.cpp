// wavecast recorders, run as the built program: image recorders are listed with
// letter, name, write speeds and disc state; a malformed spec is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RunWavecast.h"

namespace {

// Exit code, -1 until a run sets it, and the combined output of that run.
struct Outcome {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// Runs the built wavecast with arguments and merges its two output streams, so messages can be
// searched wherever they were written.
Outcome RunWavecast(const std::vector<std::string>& arguments) {
  const tonecast::testing::ProgramRun run = tonecast::testing::RunWavecast(arguments);
  return {run.exit_code, run.Output()};
}

class RecordersCommand : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX of the pattern in place and creates the folder, so each test gets
  // a folder of its own, removed with its contents in TearDown.
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "recorders-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string folder_;
};

TEST_F(RecordersCommand, ListsImageRecordersWithSpeedsAndDiscState) {
  // --no-system-drives keeps the machine's real drives out, so only the three image recorders are
  // listed, lettered D, E and F in the order given; options follow "?" and are joined by "&".
  const Outcome outcome = RunWavecast({"recorders", "--no-system-drives", "--recorder",
                                       "image:" + folder_ + "/a.cue", "--recorder",
                                       "image:" + folder_ + "/b.cue?cdrw", "--recorder",
                                       "image:" + folder_ + "/c.cue?reader&none"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  // With no options an image recorder is a CD-R writer holding a blank disc, with four write
  // speeds; cdrw gives a CD-RW with two speeds, and reader&none a reader with no disc.
  EXPECT_NE(outcome.output.find("D:  TONECAST IMAGE RECORDER   writes 24x 16x 8x 4x  blank CD-R (79:59)"),
            std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("E:  TONECAST IMAGE RECORDER   writes 10x 4x  blank CD-RW (79:59)"),
            std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("F:  TONECAST IMAGE READER     reads only  no disc"),
            std::string::npos) << outcome.output;
}

TEST_F(RecordersCommand, NothingFoundAndBadSpecs) {
  // Finding no recorder is not an error: exit code 0 and a message.
  Outcome outcome = RunWavecast({"recorders", "--no-system-drives"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_NE(outcome.output.find("no CD recorder found"), std::string::npos) << outcome.output;
  // An unknown spec option, or loading a cue sheet that does not exist, is a usage error with exit
  // code 2.
  outcome = RunWavecast({"recorders", "--recorder", "image:" + folder_ + "/a.cue?cdr99"});
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_NE(outcome.output.find("unknown recorder option \"cdr99\""), std::string::npos) << outcome.output;
  outcome = RunWavecast({"recorders", "--recorder", "image:" + folder_ + "/missing.cue?load"});
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_NE(outcome.output.find("cannot open"), std::string::npos) << outcome.output;
}

}  // namespace
