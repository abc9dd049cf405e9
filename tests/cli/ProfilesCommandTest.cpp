// Runs the built wavecast profiles against the shipped data.pkg, with its own
// settings and user folders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/config/ScratchFolder.h"
#include "tests/support/RunWavecast.h"

namespace tonecast::cli {
namespace {

using Outcome = testing::ProgramRun;

// Each test gets a fresh scratch folder that is also the working directory, the home and the XDG
// config and data folders, so only the shipped profiles and those the test writes are seen; Run
// prepends the profiles command and sets the locale through LANG, "C" by default.
class ProfilesCommandTest : public ::testing::Test {
 protected:
  testing::ScratchFolder folder_;

  Outcome Run(std::vector<std::string> args, const std::string& lang = "C") {
    args.insert(args.begin(), "profiles");
    return testing::RunWavecast(args, folder_.Path(),
                                {"XDG_CONFIG_HOME=" + (folder_ / "config").string(),
                                 "XDG_DATA_HOME=" + (folder_ / "data").string(),
                                 "HOME=" + folder_.Path().string(), "LANG=" + lang});
  }
};

TEST_F(ProfilesCommandTest, ListsEveryShippedProfileOnceWithTheDefaultFirst) {
  const Outcome listed = Run({});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  // The default profile's line is the very first of the listing.
  EXPECT_EQ(listed.out.rfind("MP3 - 192 kbps  (*.mp3)\n", 0), 0u) << listed.out;
  // Searching from position 1 looks past that first line for a second copy.
  EXPECT_EQ(listed.out.find("MP3 - 192 kbps  (*.mp3)", 1), std::string::npos) << "listed twice";
  EXPECT_NE(listed.out.find("FLAC - lossless  (*.flac)"), std::string::npos);

  const Outcome json = Run({"--json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(json.out.front(), '[');
  EXPECT_NE(json.out.find("{\"display\": \"WAV - CD quality  (*.wav)\", \"name\": \"WAV - CD quality\", \"path\": \""),
            std::string::npos)
      << json.out;
  // Shipped profiles are marked with system true.
  EXPECT_NE(json.out.find("\"format\": \"asf\", \"ext\": \"wma\", \"system\": true}"), std::string::npos);
}

TEST_F(ProfilesCommandTest, LocalisedNamesFollowTheLocale) {
  const Outcome listed = Run({}, "de_DE.UTF-8");
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_NE(listed.out.find("FLAC - verlustfrei  (*.flac)"), std::string::npos) << listed.out;
}

TEST_F(ProfilesCommandTest, ShowFindsByFileNameDisplayNameOrPath) {
  const Outcome by_file = Run({"show", "MP3"});
  ASSERT_EQ(by_file.exit_code, 0) << by_file.err;
  EXPECT_NE(by_file.out.find("Profile:    MP3 - 192 kbps  (*.mp3)"), std::string::npos) << by_file.out;
  // Items may be parted by runs of blanks.
  EXPECT_NE(by_file.out.find("Arguments:  -ab \"192\"  -ar \"44100\"  -ac \"2 (stereo)\""), std::string::npos)
      << by_file.out;

  // Display names match regardless of letter case.
  const Outcome by_name = Run({"show", "flac - LOSSLESS"});
  ASSERT_EQ(by_name.exit_code, 0) << by_name.err;
  EXPECT_NE(by_name.out.find("Format:     flac"), std::string::npos);

  // A user profile written with CRLF line ends and a value holding doubled quotes, to be found by
  // its path.
  testing::WriteFileText(folder_ / "mine.pf",
                         "[Main]\r\nName = Mine\r\nFormat = ogg\r\nExtName = ogg\r\n[Parameter]\r\n"
                         "title = 0, \"\", \"Say \"\"Hi\"\"\"\r\n");
  const Outcome by_path = Run({"show", (folder_ / "mine.pf").string()});
  ASSERT_EQ(by_path.exit_code, 0) << by_path.err;
  // A profile loaded from a path outside the shipped set is not a system profile.
  EXPECT_NE(by_path.out.find("System:     no"), std::string::npos);

  const Outcome missing = Run({"show", "nosuch"});
  // An unknown name is a failure with exit code 1 reported on standard error, while an unknown
  // subcommand is a usage error with exit code 2.
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("no profile \"nosuch\""), std::string::npos);
  EXPECT_EQ(Run({"bogus"}).exit_code, 2);
}

}  // namespace
}  // namespace tonecast::cli
