/*
 * Tests ConverterCommandLine, which builds the converter call in two forms: a display text that
 * keeps every option string exactly as appended, and an argument list split from it. ForConversion
 * and ForRip start the frame, with two blanks before -i for conversion and one for rip.
 * AppendOptions adds text, ReplaceOptionWord swaps whole unquoted words, AppendOutput quotes the
 * output last, and Build returns both forms together. The last test runs a script converter to
 * show that file names arrive byte for byte.
 */
#include "app/conversion/ConverterCommandLine.h"

#include <gtest/gtest.h>

#include "app/platform/ProgramPaths.h"
#include "tests/conversion/ProcessTestSupport.h"

namespace tonecast::conversion {
namespace {

using Arguments = std::vector<std::string>;

TEST(ConverterCommandLine, ConversionFrameKeepsEveryBlankInTheTextAndSplitsTheArguments) {
  ConverterCommandLine line = ConverterCommandLine::ForConversion("/opt/tc/xcoder", "/music/a b.wav");
  // A quoted value keeps its vertical tabs inside one argument.
  line.AppendOptions("-acodec \"libmp3lame\"  -ab \"128\" -title \"Say \vHi\v\" ");
  line.AppendOptions(" -vol  256  ");
  line.AppendOptions(" -f mp3 ");
  line.AppendOutput("/out/a b.mp3");
  EXPECT_EQ(line.Text(),
            "/opt/tc/xcoder -qmor -y  -i \"/music/a b.wav\" -acodec \"libmp3lame\"  -ab \"128\" "
            "-title \"Say \vHi\v\"  -vol  256   -f mp3  \"/out/a b.mp3\"");
  EXPECT_EQ(line.Arguments(),
            (Arguments{"/opt/tc/xcoder", "-qmor", "-y", "-i", "/music/a b.wav", "-acodec", "libmp3lame", "-ab", "128",
                       "-title", "Say \vHi\v", "-vol", "256", "-f", "mp3", "/out/a b.mp3"}));
  const CommandLine built = line.Build();
  EXPECT_EQ(built.arguments, line.Arguments());
  EXPECT_EQ(built.text, line.Text());
}

TEST(ConverterCommandLine, RipFrameAndProgramPath) {
  ConverterCommandLine line = ConverterCommandLine::ForRip("/opt/tc/xcoder", "/dev/sr0|3");
  line.AppendOptions(" -f flac  -ar 44100 -ac 2  -ab 192 ");
  line.AppendOutput("/music/Artist/Album/03.flac");
  EXPECT_EQ(line.Text(), "/opt/tc/xcoder -qmor -y -i \"/dev/sr0|3\" -f flac  -ar 44100 -ac 2  -ab 192  "
                         "\"/music/Artist/Album/03.flac\"");
  EXPECT_EQ(line.Arguments(), (Arguments{"/opt/tc/xcoder", "-qmor", "-y", "-i", "/dev/sr0|3", "-f", "flac", "-ar",
                                         "44100", "-ac", "2", "-ab", "192", "/music/Artist/Album/03.flac"}));

  // The converter is looked up as xcoder beside the program. A program path with a blank is quoted
  // in the text; a plain one is not.
  EXPECT_EQ(ConverterProgramPath(), platform::ProgramFolder() / "xcoder");
  EXPECT_EQ(ConverterCommandLine::ForConversion("/my programs/xcoder", "s").Text(),
            "\"/my programs/xcoder\" -qmor -y  -i \"s\" ");
}

struct OptionCase {
  const char* text;
  Arguments arguments;
};

// Quotes group text and vanish, even mid-word, and an unclosed quote runs to the end. Tabs split
// like blanks. A backslash escapes nothing, so "C:\dir\" closes at its last quote. Blanks alone
// add no argument.
TEST(ConverterCommandLine, OptionTextSplitsAtBlanksAndKeepsQuotedRunsWhole) {
  const OptionCase cases[] = {
      {"-title \"a  b\"", {"-title", "a  b"}},
      {"-comment \"\"", {"-comment", ""}},
      {"a\"b c\"d", {"ab cd"}},
      {"-t \"unclosed value", {"-t", "unclosed value"}},
      {"\t-ar\t44100\t", {"-ar", "44100"}},
      {"-path \"C:\\dir\\\" -x", {"-path", "C:\\dir\\", "-x"}},
      {"   ", {}},
  };
  for (const OptionCase& c : cases) {
    ConverterCommandLine line = ConverterCommandLine::ForRip("x", "s");
    // The leading blank separates the options from the quoted source, as in the frame.
    line.AppendOptions(std::string(" ") + c.text);
    Arguments expected = {"x", "-qmor", "-y", "-i", "s"};
    expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(line.Arguments(), expected) << c.text;
    EXPECT_EQ(line.Text(), std::string("x -qmor -y -i \"s\" ") + c.text) << "shown as given";
  }
}

TEST(ConverterCommandLine, ReplacingAnOptionWordLeavesFileNamesAndValuesAlone) {
  ConverterCommandLine line = ConverterCommandLine::ForConversion("/p/xcoder", "/in/x-acodec.wav");
  line.AppendOptions("-acodec \"flac\" -title \"-acodec\" -acodec\"glued\" -acodec");
  // Only standalone unquoted words change: the quoted value and the word glued to a quote stay.
  // The source path and the output appended afterwards are untouched.
  line.ReplaceOptionWord("-acodec", "-f");
  line.AppendOutput("-acodec");
  EXPECT_EQ(line.Text(),
            "/p/xcoder -qmor -y  -i \"/in/x-acodec.wav\" -f \"flac\" -title \"-acodec\" -acodec\"glued\" -f "
            "\"-acodec\"");
  EXPECT_EQ(line.Arguments(), (Arguments{"/p/xcoder", "-qmor", "-y", "-i", "/in/x-acodec.wav", "-f", "flac",
                                         "-title", "-acodec", "-acodecglued", "-f", "-acodec"}));
}

// File names that a text command line would break stay single arguments, and the
// converter receives them byte for byte.
TEST(ConverterCommandLine, HostileFileNamesReachTheConverterUnchanged) {
  const std::vector<std::pair<std::string, std::string>> names = {
      {"/music/say \"hi\".wav", "/out/say \"hi\".mp3"},
      {"/music/two  blanks .wav", "/out/ leading blank.mp3"},
      {"-leading-dash.wav", "/out/-o.mp3"},
      {"/music/line\nbreak\r.wav", "/out/line\nbreak.mp3"},
      {"/music/back\\slash'quote$(x)`y`;*.wav", "/out/ü ñ.mp3"},
  };
  for (const auto& [source, output] : names) {
    ConverterCommandLine line = ConverterCommandLine::ForConversion(TONECAST_SCRIPT_CONVERTER, source);
    line.AppendOptions("-ab \"128\" ");
    line.AppendOutput(output);
    const Arguments arguments = line.Arguments();
    // Eight arguments: program, -qmor, -y, -i, source, -ab, 128 and output.
    ASSERT_EQ(arguments.size(), 8u) << source;
    EXPECT_EQ(arguments[4], source);
    EXPECT_EQ(arguments.back(), output);

    testing::RecordingRunner runner;
    ASSERT_EQ(runner.Run(line.Build()), 1);
    ASSERT_TRUE(runner.WaitForExit(testing::kGenerousWait));
    std::string expected;
    // The script converter prints each argument after the program on its own "arg:" line, with
    // newline, carriage return and backslash escaped, so the expectation rebuilds that form.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
      std::string escaped;
      for (char c : arguments[i]) {
        escaped += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : c == '\\' ? "\\\\" : std::string(1, c);
      }
      expected += "arg:" + escaped + "\n";
    }
    EXPECT_EQ(runner.Stdout(), expected) << source;
  }
}

}  // namespace
}  // namespace tonecast::conversion
