/*
 * Tests how profile parameters become converter options and how duration and frame-size texts are
 * parsed. BuildArgumentsFrom yields options; ArgumentTextOf renders them as one text, and
 * ArgumentListOf renders them as separate arguments. The frame test checks that
 * ConverterCommandLine passes the very options the list holds and shows the same text.
 * MemoryProfile is checked to read its "t", "ss", "s" and "outfilename" values through the same
 * parsers, and table-driven cases pin ParseDuration (in microseconds) and ParseFrameSize,
 * including what they give for text that does not fit.
 */
#include "app/config/ArgumentBuilder.h"

#include <gtest/gtest.h>

#include <regex>

#include "app/config/Profile.h"
#include "app/conversion/ConverterCommandLine.h"
#include "tests/config/MemoryProfile.h"

namespace tonecast::config {
namespace {

using testing::MemoryProfile;
using testing::Param;

// Runs of blanks are acceptable separators; compare with single blanks.
std::string Squeezed(const std::string& text) {
  // For example, "-ab  \"128\"  " becomes "-ab \"128\" ".
  return std::regex_replace(text, std::regex(" +"), " ");
}

struct BuildCase {
  const char* what;
  std::vector<ProfileParameter> parameters;
  // Every option in the expected text ends with one blank, and empty means no option is passed.
  const char* expected;  // blanks squeezed
  // Gives each case its `what` text as its label in gtest output.
  friend void PrintTo(const BuildCase& c, std::ostream* out) { testing::PrintLabel(c.what, out); }
};

class BuildArgumentsCases : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildArgumentsCases, EmitsText) {
  const BuildCase& c = GetParam();
  EXPECT_EQ(Squeezed(ArgumentTextOf(BuildArgumentsFrom(c.parameters).options)), c.expected) << c.what;
}

// Taken together, the cases show these rules: a value equal to its default (in any case) or an
// empty value passes nothing; values are trimmed and lower-cased except for tags and hook chains;
// quotes in tags become 0x0B; id3 switches come last and only when some tag has a value; standard,
// vol_factor and outfilename are never passed; and frame sizes are passed as WxH.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildArgumentsCases,
    ::testing::Values(
        BuildCase{"value equal to default, any case", {Param("ab", "Auto", "auto")}, ""},
        BuildCase{"value differs", {Param("ab", "Auto", "128")}, R"(-ab "128" )"},
        BuildCase{"lower-cased unless keep-case", {Param("ac", "", "2 (Stereo)")}, "-ac \"2 (stereo)\" "},
        BuildCase{"trimmed", {Param("ar", "", "  44100 ")}, R"(-ar "44100" )"},
        BuildCase{"tag keeps case, quotes become 0x0B",
                  {Param("title", "", "Say \"Hi\"")},
                  "-title \"Say \x0BHi\x0B\" "},
        BuildCase{"keep-case compares case-sensitively", {Param("title", "Abc", "abc")}, R"(-title "abc" )"},
        BuildCase{"id3 switch without any tag passes nothing",
                  {Param("album", "", ""), Param("id3v1", "", "true")},
                  ""},
        BuildCase{"id3 switches come last and only with a tag",
                  {Param("album", "", "Blue"), Param("id3v1", "", "true"), Param("id3v2", "", "YES"),
                   Param("ab", "Auto", "192")},
                  R"(-album "Blue" -ab "192" -id3v1 -id3v2 )"},
        BuildCase{"switch true and false", {Param("hq", "", "true"), Param("an", "", "false")}, "-hq "},
        BuildCase{"switch alone", {Param("vn", "", "yes")}, "-vn "},
        BuildCase{"standard is never passed", {Param("standard", "Auto", "PAL")}, ""},
        BuildCase{"vol_factor is never passed", {Param("vol_factor", "", "150%"), Param("ab", "", "64")},
                  R"(-ab "64" )"},
        BuildCase{"frame size passed as WxH, file name never",
                  {Param("s", "Auto", "352x288 (cif)"), Param("outfilename", "", "x.mp3")},
                  R"(-s "352x288" )"},
        BuildCase{"named frame size passed as WxH", {Param("s", "Auto", "pal")}, R"(-s "720x576" )"},
        BuildCase{"automatic frame size passes nothing", {Param("s", "Auto", "Auto")}, ""},
        BuildCase{"hook chains keep the case of their file names",
                  {Param("vhook", "", "captionfx file=/home/Ann/Subs.SRT")},
                  R"(-vhook "captionfx file=/home/Ann/Subs.SRT" )"},
        BuildCase{"start time passed when not default",
                  {Param("t", "Full", "Full"), Param("ss", "00:00:00", "00:01:00")},
                  R"(-ss "00:01:00" )"},
        BuildCase{"empty value passes nothing", {Param("acodec", "", ""), Param("ab", "", "96")},
                  R"(-ab "96" )"},
        BuildCase{"name not in the table is passed lower-cased",
                  {Param("custom", "", "ABC")},
                  R"(-custom "abc" )"}));

// The converter is started from the argument list, and the text shown comes from
// the same options: values stay whole arguments whatever they hold (blanks, dashes,
// quotes as 0x0B), and a name with blanks or quotes cannot become more arguments.
TEST(BuildArguments, ListAndFrameTextComeFromTheSameOptions) {
  const std::vector<ProfileParameter> parameters = {
      Param("title", "", "A \"quoted\" title, with blanks"), Param("hq", "", "yes"),
      Param("ac", "", "2 (Stereo)"), Param("album", "", "-dash"), Param("id3v1", "", "true"),
      Param("x \"-i\" /etc/passwd", "", "v")};
  const BuiltArguments built = BuildArgumentsFrom(parameters);
  const std::vector<std::string> list = ArgumentListOf(built.options);
  // Each value stays one element even with blanks or a leading dash, and the quoted name stays the
  // single element "-x \"-i\" /etc/passwd"; -id3v1 comes last, after the tag.
  EXPECT_EQ(list, (std::vector<std::string>{"-title", "A \x0Bquoted\x0B title, with blanks", "-hq", "-ac",
                                            "2 (stereo)", "-album", "-dash", "-x \"-i\" /etc/passwd", "v",
                                            "-id3v1"}));
  auto frame = conversion::ConverterCommandLine::ForConversion("/x/xcoder", "in.wav");
  frame.AppendConverterOptions(built.options);
  std::vector<std::string> passed = frame.Arguments();
  passed.erase(passed.begin(), passed.begin() + 5);  // program, -qmor, -y, -i, source
  // What remains after the fixed frame must be exactly the option list, in order.
  EXPECT_EQ(passed, list);
  // The shown text has two blanks before -i and quotes the source, then carries the same option
  // text as the list.
  EXPECT_EQ(frame.Text(), "/x/xcoder -qmor -y  -i \"in.wav\" " + ArgumentTextOf(built.options));
}

TEST(BuildArguments, ParsedValuesReachTheProfile) {
  // Values are parsed when read: "00:00:30.5" gives 30 500 000 µs, "90" gives 90 s, and "pal"
  // gives 720×576.
  MemoryProfile profile({Param("t", "Full", "00:00:30.5"), Param("ss", "00:00:00", "90"),
                         Param("outfilename", "", "Track.mp3"), Param("s", "Auto", "pal")});
  EXPECT_EQ(profile.GetDuration(), 30'500'000);
  EXPECT_EQ(profile.GetStartOffset(), 90'000'000);
  EXPECT_EQ(profile.GetFrameSize(), (FrameSize{720, 576}));
  EXPECT_EQ(profile.OutputFileNameTemplate(), "Track.mp3");
  // Setting the defaults "Full" and "Auto" back yields duration 0 and size 0×0.
  profile.SetValue("t", "Full");
  profile.SetValue("s", "Auto");
  EXPECT_EQ(profile.GetDuration(), 0);
  EXPECT_EQ(profile.GetFrameSize(), (FrameSize{0, 0}));
}

struct DurationCase {
  const char* text;
  int64_t micros;
  friend void PrintTo(const DurationCase& c, std::ostream* out) { testing::PrintLabel(c.text, out); }
};

class DurationParsing : public ::testing::TestWithParam<DurationCase> {};

TEST_P(DurationParsing, Parses) { EXPECT_EQ(ParseDuration(GetParam().text), GetParam().micros) << GetParam().text; }

// Results are in microseconds: 01:02:03 = 3600 + 120 + 3 = 3723 s; a bare number counts as
// seconds; "12:30" reads only its leading 12; minutes of 60 or more still add up (00:61:00 = 3660
// s); digits past the sixth decimal are dropped; results too large, "-" and ".5" give 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, DurationParsing,
    ::testing::Values(DurationCase{"Full", 0}, DurationCase{"", 0}, DurationCase{"00:00:00", 0},
                      DurationCase{"01:02:03", 3'723'000'000}, DurationCase{"90", 90'000'000},
                      DurationCase{"-5", -5'000'000}, DurationCase{"-00:00:01.5", -1'500'000},
                      DurationCase{"1.25", 1'250'000}, DurationCase{"0.1234567", 123'456},
                      DurationCase{"12:30", 12'000'000},      // not a clock time: seconds
                      DurationCase{"00:61:00", 3'660'000'000},  // minutes of 60 or more still count
                      DurationCase{"01:75:00", 8'100'000'000},
                      DurationCase{"00:100:00", 6'000'000'000}, DurationCase{"00:00:125.5", 125'500'000},
                      DurationCase{"0:153722867281:0", 0},      // does not fit: the leading "0"
                      DurationCase{"100:00:00", 360'000'000'000},
                      DurationCase{"99999999999999999999", 0},  // does not fit
                      DurationCase{"9223372036854:00:00", 0},
                      DurationCase{"-", 0}, DurationCase{".5", 0}));

struct SizeCase {
  const char* text;
  FrameSize size;
  friend void PrintTo(const SizeCase& c, std::ostream* out) { testing::PrintLabel(c.text, out); }
};

class FrameSizeParsing : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FrameSizeParsing, Parses) { EXPECT_EQ(ParseFrameSize(GetParam().text), GetParam().size) << GetParam().text; }

// Names map to fixed sizes and are case-sensitive ("PAL" gives nothing); "WxH" or "W*H" may be
// followed by other text; a zero, negative, overflowing or lone number, or empty text, gives {0,
// 0}.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameSizeParsing,
    ::testing::Values(SizeCase{"ntsc", {720, 480}}, SizeCase{"ntsc-film", {352, 240}},
                      SizeCase{"4cif", {704, 576}}, SizeCase{"sqcif", {128, 96}},
                      SizeCase{"352x288 (cif)", {352, 288}}, SizeCase{"640*480", {640, 480}},
                      SizeCase{"Auto", {0, 0}}, SizeCase{"0x480", {0, 0}}, SizeCase{"640x-1", {0, 0}},
                      SizeCase{"640", {0, 0}}, SizeCase{"PAL", {0, 0}},
                      SizeCase{"99999999999x2", {0, 0}}, SizeCase{"", {0, 0}}));

}  // namespace
}  // namespace tonecast::config
