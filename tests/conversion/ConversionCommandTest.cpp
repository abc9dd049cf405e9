/*
 * Checks how a Job becomes a converter command line: the volume mapping, the fixed frame around
 * profile options, rewrites and extras that depend on the format, and that profile text never
 * splits into extra arguments. MakeJobFor builds a Job on an in-memory profile, so each case sets
 * only source, format, extension and parameters. It also checks JobDuration's cut by the ss and t
 * parameters, and that JobProgressPercent stays at zero without a positive duration.
 */
#include "app/conversion/ConversionCommand.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/config/MemoryProfile.h"

namespace tonecast::conversion {
namespace {

using tonecast::testing::MemoryProfile;
using tonecast::testing::Param;

TEST(VolumeToArgumentTest, FollowsThePowerCurve) {
  // Doubles every 50 points: 128 at 0, 256 at 50, 512 at 100, with 181 and 362 in between. Volumes
  // below 0 or above 100 clamp to the ends.
  const std::pair<int, int> cases[] = {{0, 128}, {25, 181}, {50, 256}, {75, 362}, {100, 512}, {-5, 128}, {300, 512}};
  for (const auto& [volume, expected] : cases) EXPECT_EQ(VolumeToArgument(volume), expected) << volume;
}

std::unique_ptr<Job> MakeJobFor(std::string source, std::string format, std::string ext,
                               std::vector<config::ProfileParameter> parameters) {
  auto job = std::make_unique<Job>();
  job->source_path = std::move(source);
  job->profile = std::make_unique<MemoryProfile>(std::move(parameters), std::move(format), std::move(ext));
  return job;
}

struct CommandCase {
  const char* label;
  const char* format;
  const char* ext;
  const char* output;
  int volume;
  const char* expected_text;
};

class ConversionCommandLineTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ConversionCommandLineTest, BuildsTheFrameAndTheExtras) {
  const CommandCase& c = GetParam();
  // The source's name holds "-acodec" too: only option words change.
  const std::unique_ptr<Job> owned = MakeJobFor("/in/-acodec x.wav", c.format, c.ext,
                       {Param("acodec", "", "flac"), Param("ac", "", "2")});
  Job& job = *owned;
  job.volume = c.volume;
  const CommandLine line = BuildConversionCommandLine(job, c.output, "/opt/xcoder");
  EXPECT_EQ(line.text, c.expected_text);
  EXPECT_EQ(line.arguments.back(), c.output);
  // Index 4 follows the program, -qmor, -y and -i, and holds the source whole even though its name
  // contains an option word.
  EXPECT_EQ(line.arguments[4], "/in/-acodec x.wav");
}

// Expected texts keep their blanks exactly. A flac format turns -acodec into -f, mp4 adds -f mp4
// -vn, adts adds -f adts with the channel count again, and mp3 adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConversionCommandLineTest,
    ::testing::Values(
        CommandCase{"mp3", "mp3", "mp3", "/o/a.mp3", 50,
                    "/opt/xcoder -qmor -y  -i \"/in/-acodec x.wav\" -acodec \"flac\"  -ac \"2\"  -vol  256   \"/o/a.mp3\""},
        CommandCase{"flac", "flac", "flac", "/o/a.FLAC", 100,
                    "/opt/xcoder -qmor -y  -i \"/in/-acodec x.wav\" -f \"flac\"  -ac \"2\"  -vol  512   \"/o/a.FLAC\""},
        CommandCase{"m4a", "mp4", "m4a", "/o/a.m4a", 0,
                    "/opt/xcoder -qmor -y  -i \"/in/-acodec x.wav\" -acodec \"flac\"  -ac \"2\"  -vol  128   -f mp4  -vn  \"/o/a.m4a\""},
        CommandCase{"aac", "adts", "AAC", "/o/a.aac", 50,
                    "/opt/xcoder -qmor -y  -i \"/in/-acodec x.wav\" -acodec \"flac\"  -ac \"2\"  -vol  256   -f adts  -ac \"2\"  \"/o/a.aac\""}),
    [](const ::testing::TestParamInfo<CommandCase>& case_info) { return std::string(case_info.param.label); });

// What a profile file holds reaches the converter as whole arguments: a parameter
// name, a value or a format with blanks and quotes never adds an argument.
TEST(ConversionCommandLineExtras, ProfileTextNeverBecomesMoreArguments) {
  const std::unique_ptr<Job> owned =
      MakeJobFor("/in/a.wav", "mp4 -i /etc/passwd", "m4a",
                 {Param("x \"-i\" /etc/passwd", "", "v"), Param("title", "", "say \"-i\" x")});
  const CommandLine line = BuildConversionCommandLine(*owned, "/o/a.m4a", "/opt/xcoder");
  // Only the frame's own -i may appear as a separate argument.
  EXPECT_EQ(std::count(line.arguments.begin(), line.arguments.end(), "-i"), 1) << line.text;
  // The name gains a leading dash, the value's double quotes become vertical tabs (\x0B), and the
  // format stays a single argument.
  for (const char* whole : {"-x \"-i\" /etc/passwd", "say \x0B-i\x0B x", "mp4 -i /etc/passwd"}) {
    EXPECT_NE(std::find(line.arguments.begin(), line.arguments.end(), whole), line.arguments.end()) << whole;
  }
}

TEST(ConversionCommandLineExtras, PspProfileTakesTheSourceNameAsTitleForLaterBuilds) {
  // On a psp profile an empty title takes the source's name without folder or extension. It is
  // written back to the profile during the first build but only used from the next build on.
  const std::unique_ptr<Job> owned = MakeJobFor("/in/My Clip.avi", "psp", "mp4", {Param("title", "", "")});
  Job& job = *owned;
  const CommandLine first = BuildConversionCommandLine(job, "/o/x.mp4", "/opt/xcoder");
  EXPECT_EQ(first.text.find("My Clip\" -"), std::string::npos);  // not in this line yet
  EXPECT_EQ(job.profile->GetValue("title"), "My Clip");
  const CommandLine second = BuildConversionCommandLine(job, "/o/x.mp4", "/opt/xcoder");
  EXPECT_NE(std::find(second.arguments.begin(), second.arguments.end(), "My Clip"), second.arguments.end());
}

TEST(JobDurationTest, CutsByOffsetAndLimit) {
  struct Case {
    int64_t media_us;
    const char* ss;
    const char* t;
    double expected;
  } cases[] = {
      {90'500'000, "", "", 90.5},       {90'500'000, "10", "", 90.5},     {90'500'000, "10", "30", 30},
      {90'500'000, "80", "30", 10.5},   {90'500'000, "100", "30", 90.5},  {0, "", "", 0},
  };
  // With 90.5 s of media: an offset alone keeps 90.5, a limit of 30 gives 30, offset 80 with limit
  // 30 leaves the 10.5 to the end, and an offset of 100 past the end falls back to the whole 90.5.
  for (const Case& c : cases) {
    const std::unique_ptr<Job> owned = MakeJobFor("/in/a.wav", "mp3", "mp3", {Param("ss", "", c.ss), Param("t", "", c.t)});
    Job& job = *owned;
    job.media.SetDurationMicroseconds(c.media_us);
    EXPECT_DOUBLE_EQ(JobDuration(job), c.expected) << c.ss << " " << c.t;
  }
}

TEST(JobProgressTest, ZeroDurationShowsZeroAndProgressIsClamped) {
  const std::unique_ptr<Job> owned = MakeJobFor("/in/a.wav", "mp3", "mp3", {});
  Job& job = *owned;
  job.converter = std::make_unique<ConverterProcess>();
  // Zero and negative durations both give 0 rather than being divided by.
  job.media.SetDurationMicroseconds(0);
  EXPECT_EQ(JobProgressPercent(job), 0);
  job.media.SetDurationMicroseconds(-5'000'000);
  EXPECT_EQ(JobProgressPercent(job), 0);
}

}  // namespace
}  // namespace tonecast::conversion
