/*
 * Runs ConverterProcess on scripted converters and checks how it reads their output. Standard
 * output lines become status texts or, with the |Time>>> prefix, the last reported time. Error
 * output lines are stored, classed as error, warning or normal, and passed to an attached log
 * sink. Sinks can be attached, swapped and replayed while output is read. Too much error output
 * stops the converter with kFloodExitCode, a user stop or destruction reports 0xffff, and each Run
 * clears the stored lines but keeps the last time.
 */
#include "app/conversion/ConverterProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "tests/conversion/ProcessTestSupport.h"

namespace tonecast::conversion {
namespace {

using testing::kGenerousWait;
using testing::LoggedLine;
using testing::RecordingLogSink;
using testing::RecordingStatusSink;
using testing::Script;

struct ProgressCase {
  const char* line;
  std::optional<double> seconds;
};

TEST(ProgressSecondsFromLine, ReadsTheNumberAfterThePrefixAsAtofWould) {
  // Only the exact prefix with its blank counts, case and position included. What follows is
  // parsed like atof, so text, nan, inf and overflow give 0, while a sign, an exponent or a
  // leading dot is read.
  const ProgressCase cases[] = {
      {"|Time>>> 12.5", 12.5},   {"|Time>>>12.5", std::nullopt}, {"|Time>>> ", 0.0},
      {"|Time>>>   +3", 3.0},    {"|Time>>> 7.25 s", 7.25},      {"|Time>>> abc", 0.0},
      {"|Time>>> -1.5", -1.5},   {"|Time>>> 1e2", 100.0},        {"|Time>>> nan", 0.0},
      {"|Time>>> inf", 0.0},     {" |Time>>> 1", std::nullopt},  {"|time>>> 1", std::nullopt},
      {"|Time>>> 1e999", 0.0},   {"|Time>>> --1", 0.0},          {"|Time>>> .5", 0.5},
      {"", std::nullopt},
  };
  for (const ProgressCase& c : cases) {
    EXPECT_EQ(ProgressSecondsFromLine(c.line), c.seconds) << c.line;
  }
}

// Records the exit callback's calls.
struct ExitRecord {
  std::atomic<int> calls{0};
  std::atomic<int> last_code{0};
  ConverterProcess::ExitCallback Callback() {
    return [this](ConverterProcess&, int code) {
      last_code = code;
      ++calls;
    };
  }
};

TEST(ConverterProcess, StandardOutputGivesProgressAndStatusLines) {
  RecordingStatusSink status;
  ExitRecord exit;
  ConverterProcess converter(exit.Callback());
  converter.AttachStatusSink(&status);
  // "|Time>>> 12" and ".5" join into one line across the pause, giving 12.5 and no status.
  // "|Time>>>7" lacks the blank, so it is shown as status. The unfinished last line is never
  // shown.
  ASSERT_EQ(converter.Run(Script({"out:|Time>>> 12", "sleep:200", "out:.5\\r\\n", "out:|Time>>>7\\n",
                                  "out:Encoding\\r", "out:\\ndone\\n", "out:never shown"})),
            1);
  ASSERT_TRUE(converter.WaitForExit(kGenerousWait));
  EXPECT_DOUBLE_EQ(converter.LastReportedTime(), 12.5);
  // The start shows an empty status; a line end split over two writes is one end.
  EXPECT_EQ(status.Texts(), (std::vector<std::string>{"", "|Time>>>7", "Encoding", "done"}));
  EXPECT_EQ(exit.calls, 1);
  EXPECT_EQ(exit.last_code, 0);
}

TEST(ConverterProcess, ErrorOutputIsStoredAndShownWithItsColour) {
  RecordingLogSink log;
  ConverterProcess converter;
  converter.AttachLogSink(&log);
  // Error lines lose their prefix in the log but keep it in ErrorLines. A prefix without its blank
  // is no prefix, and "unfinished" has no line end, so it is dropped.
  ASSERT_EQ(converter.Run(Script({"err:|Error>>> bad input\\n|Warning>>> odd", "err: option\\r", "err:plain\\r\\n",
                                  "err:|Error>>>no blank\\n", "err:unfinished", "exit:1"})),
            1);
  ASSERT_TRUE(converter.WaitForExit(kGenerousWait));
  const std::vector<LoggedLine> shown = {
      {"bad input", LogLineKind::kError},
      {"odd option", LogLineKind::kWarning},
      {"plain", LogLineKind::kNormal},
      {"|Error>>>no blank", LogLineKind::kNormal},
  };
  EXPECT_EQ(log.Lines(), shown);
  EXPECT_EQ(converter.ErrorLines(), (std::vector<std::string>{"|Error>>> bad input", "|Warning>>> odd option",
                                                               "plain", "|Error>>>no blank"}));
  EXPECT_EQ(LogLineColour(LogLineKind::kError), (RgbColour{255, 0, 0}));
  EXPECT_EQ(LogLineColour(LogLineKind::kWarning), (RgbColour{128, 128, 0}));
  EXPECT_EQ(LogLineColour(LogLineKind::kNormal), std::nullopt);

  // A view attached later sees the stored lines through a replay.
  RecordingLogSink later;
  converter.AttachLogSink(&later);
  // ReplayLog clears the sink first, then sends every stored line again.
  converter.ReplayLog();
  EXPECT_EQ(later.Clears(), 1);
  EXPECT_EQ(later.Lines(), shown);
  converter.ReplayLog();
  EXPECT_EQ(later.Lines(), shown) << "a replay replaces, never doubles";
  converter.AttachLogSink(nullptr);
  converter.ReplayLog();  // no view: nothing to do
}

TEST(ConverterProcess, ErrorFloodStopsTheConverterWithMinus100) {
  // Either flood form ends the run despite the long sleep, calls the exit callback once with -100,
  // and keeps the flood lines.
  for (const char* flood : {"flood-err:20000", "flood-both:20000"}) {
    SCOPED_TRACE(flood);
    ExitRecord exit;
    ConverterProcess converter(exit.Callback());
    ASSERT_EQ(converter.Run(Script({flood, "sleep:60000"})), 1);
    ASSERT_TRUE(converter.WaitForExit(kGenerousWait));
    EXPECT_EQ(exit.calls, 1);
    EXPECT_EQ(exit.last_code, ConverterProcess::kFloodExitCode);
    EXPECT_EQ(converter.ExitCode(), -100);
    EXPECT_FALSE(converter.IsRunning());
    EXPECT_GE(converter.ErrorLines().size(), 1u);
  }
}

// Seventy separate warnings per run: two runs together pass the limit, each alone
// does not, and a restart is judged on its own output.
TEST(ConverterProcess, QuietErrorOutputIsNoFloodAcrossRestarts) {
  ExitRecord exit;
  ConverterProcess converter(exit.Callback());
  std::vector<std::string> steps;
  for (int i = 0; i < 70; ++i) {
    steps.push_back("err:|Warning>>> ignored option\\n");
    steps.push_back("sleep:3");
  }
  // Each run exits normally and its ErrorLines hold just its own 70 lines, so the flood count
  // starts again with every Run.
  for (int run = 1; run <= 2; ++run) {
    ASSERT_EQ(converter.Run(Script(steps)), 1);
    ASSERT_TRUE(converter.WaitForExit(kGenerousWait));
    EXPECT_EQ(exit.calls, run);
    EXPECT_EQ(exit.last_code, 0) << "run " << run;
    EXPECT_EQ(converter.ErrorLines().size(), 70u);
  }
}

TEST(ConverterProcess, FailedStartPutsTheCommandLineInTheStatus) {
  RecordingStatusSink status;
  ExitRecord exit;
  ConverterProcess converter(exit.Callback());
  converter.AttachStatusSink(&status);
  // A failed start quotes only the argument that holds a blank, and the exit callback is never
  // called.
  const CommandLine command = CommandLineFromArguments({"/nonexistent/xcoder", "-qmor", "-y", "-i", "in put.wav"});
  EXPECT_EQ(converter.Run(command), 0);
  EXPECT_EQ(status.Texts(), std::vector<std::string>{"Unable to start /nonexistent/xcoder -qmor -y -i \"in put.wav\""});
  EXPECT_EQ(exit.calls, 0);
}

TEST(ConverterProcess, RestartClearsTheLogButKeepsTheLastTime) {
  RecordingLogSink log;
  RecordingStatusSink status;
  ExitRecord exit;
  ConverterProcess converter(exit.Callback());
  converter.AttachLogSink(&log);
  converter.AttachStatusSink(&status);
  ASSERT_EQ(converter.Run(Script({"out:|Time>>> 42\\n", "err:|Error>>> first run\\n", "exit:1"})), 1);
  ASSERT_TRUE(converter.WaitForExit(kGenerousWait));
  ASSERT_EQ(converter.Run(Script({"out:working\\n", "sleep:60000"})), 1);
  ASSERT_TRUE(testing::Eventually([&] { return status.Texts().back() == "working"; }));
  EXPECT_DOUBLE_EQ(converter.LastReportedTime(), 42.0) << "a restarted job shows its old time";
  EXPECT_TRUE(converter.ErrorLines().empty());
  EXPECT_TRUE(log.Lines().empty());
  // One clear per Run.
  EXPECT_EQ(log.Clears(), 2);
  converter.Stop(ProcessRunner::kStoppedByUser);
  ASSERT_TRUE(converter.WaitForExit(kGenerousWait));
  EXPECT_EQ(exit.calls, 2);
  EXPECT_EQ(exit.last_code, 0xffff);
}

TEST(ConverterProcess, SinksCanBeSwappedWhileOutputFlows) {
  RecordingLogSink log;
  RecordingStatusSink status;
  ExitRecord exit;
  ConverterProcess converter(exit.Callback());
  ASSERT_EQ(converter.Run(Script({"flood-both:20000", "exit:0"})), 1);
  // Polls without waiting, so the sinks are swapped over and over while the flood is still being
  // read.
  while (!converter.WaitForExit(std::chrono::milliseconds(0))) {
    converter.AttachLogSink(&log);
    converter.AttachStatusSink(&status);
    converter.ReplayLog();
    converter.AttachLogSink(nullptr);
    converter.AttachStatusSink(nullptr);
    (void)converter.ErrorLines();
  }
  EXPECT_EQ(exit.calls, 1);
}

TEST(ConverterProcess, DestroyingARunningConverterCallsTheExitCallbackWith0xffff) {
  ExitRecord exit;
  {
    ConverterProcess converter(exit.Callback());
    ASSERT_EQ(converter.Run(Script({"sleep:60000"})), 1);
  }
  EXPECT_EQ(exit.calls, 1);
  EXPECT_EQ(exit.last_code, 0xffff);
}

}  // namespace
}  // namespace tonecast::conversion
