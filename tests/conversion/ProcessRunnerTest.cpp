/*
 * Exercises ProcessRunner through RecordingRunner and a few small subclasses, each driving a
 * scripted converter whose step arguments (out:, err:, exit:, kill:, sleep:, flood-both:,
 * grandchild:, close and others) make the child print, exit, signal itself or start descendants.
 * Run returns 1 when a child started and 0 when it did not. The hooks then receive OnStart, the
 * output blocks and a single OnExit, after which WaitForExit returns true. The fixture counts open
 * descriptors before each test, and TearDown checks that the count is back and that no child is
 * left unreaped. So every test must stop or wait out each runner it starts, and the subclasses
 * call StopAndJoin in their destructors.
 */
#include "app/conversion/ProcessRunner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/conversion/ConverterProcess.h"
#include "tests/conversion/ProcessTestSupport.h"

namespace tonecast::conversion {
namespace {

using testing::CountOpenDescriptors;
using testing::CountThreads;
using testing::kGenerousWait;
using testing::NoChildLeft;
using testing::ProcessState;
using testing::RecordingRunner;
using testing::Script;

// Every test must leave no descriptor open and no child unreaped.
class ProcessRunnerTest : public ::testing::Test {
 protected:
  // Counted before any runner exists, so descriptors the gtest harness already holds cancel out in
  // TearDown.
  void SetUp() override { descriptors_before_ = CountOpenDescriptors(); }
  // TearDown runs after the test body's locals are destroyed, so each runner destructor has
  // already joined its readers and reaped its child by the time these checks run.
  void TearDown() override {
    EXPECT_EQ(CountOpenDescriptors(), descriptors_before_) << "a descriptor leaked";
    EXPECT_TRUE(NoChildLeft()) << "a child was left unreaped";
  }
  int descriptors_before_ = 0;
};

// Reads the integer right after key, e.g. NumberAfter("pgid:123\n", "pgid:") gives 123 because
// stol stops at the newline; gives -1 when key is absent, and stol throws if no digits follow.
pid_t NumberAfter(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  return at == std::string::npos ? -1 : static_cast<pid_t>(std::stol(text.substr(at + key.size())));
}

// One parameter of ExitCodes: the script steps and the code OnExit must report for them.
struct ExitCase {
  const char* name;
  std::vector<std::string> steps;
  int exit_code;
};

// Test names carry the case; the printed parameter need not repeat its bytes.
void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

class ExitCodes : public ProcessRunnerTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitCodes, OnExitGetsTheChildsResultOnce) {
  RecordingRunner runner;
  ASSERT_EQ(runner.Run(Script(GetParam().steps)), 1);
  ASSERT_TRUE(runner.WaitForExit(kGenerousWait));
  // A single entry proves OnExit fired once; a death by signal is folded into 128 plus the signal
  // number, so kill:15 must report 143.
  EXPECT_EQ(runner.Exits(), std::vector<int>{GetParam().exit_code});
  EXPECT_EQ(runner.ExitCode(), GetParam().exit_code);
  EXPECT_FALSE(runner.IsRunning());
  // ProcessId goes back to -1 once the child has ended.
  EXPECT_EQ(runner.ProcessId(), -1);
}

// The lambda names each instance after its case, giving test names such as
// Cases/ExitCodes.OnExitGetsTheChildsResultOnce/failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitCodes,
    ::testing::Values(ExitCase{"success", {}, 0}, ExitCase{"failure", {"exit:3"}, 3},
                      ExitCase{"highest_code", {"exit:255"}, 255},
                      ExitCase{"dies_at_once_by_signal", {"kill:15"}, 128 + SIGTERM},
                      ExitCase{"crash_is_a_failure", {"kill:11"}, 128 + SIGSEGV},
                      ExitCase{"own_sigkill_is_a_failure", {"out:x", "kill:9"}, 128 + SIGKILL}),
    [](const ::testing::TestParamInfo<ExitCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(ProcessRunnerTest, AllOutputArrivesBeforeOnExit) {
  RecordingRunner runner;
  // Writes hello to stdout and oops to stderr, then 3000 numbered status lines to each stream,
  // then stdout text with no newline, then exits with 2.
  ASSERT_EQ(runner.Run(Script({"out:hello\\n", "err:oops\\n", "flood-both:3000", "out:no line end", "exit:2"})),
            1);
  ASSERT_TRUE(runner.WaitForExit(kGenerousWait));
  const std::string out = runner.Stdout();
  // The escaped \\n in a step becomes a real newline in the child's output, and flood lines are
  // numbered from 0.
  EXPECT_TRUE(out.starts_with("hello\nstatus line 0\n")) << out.substr(0, 40);
  EXPECT_TRUE(out.ends_with("status line 2999\nno line end"));
  // hello's newline plus 3000 flood lines makes 3001; the unterminated tail adds none, so this
  // shows a partial last line is still delivered.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3001);
  const std::string err = runner.Stderr();
  // oops plus the 3000 flood lines on stderr.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3001);
  EXPECT_FALSE(runner.OutputAfterExit());
  EXPECT_EQ(runner.Exits(), std::vector<int>{2});
  // OnStart receives the command line text exactly as Script built it.
  EXPECT_EQ(runner.Starts(), std::vector<std::string>{Script({"out:hello\\n", "err:oops\\n", "flood-both:3000",
                                                              "out:no line end", "exit:2"}).text});
}

TEST_F(ProcessRunnerTest, StopKillsTheChildAndRecordsTheCallersCodeOnce) {
  RecordingRunner runner;
  ASSERT_EQ(runner.Run(Script({"out:started\\n", "sleep:60000"})), 1);
  ASSERT_TRUE(testing::Eventually([&] { return runner.Stdout() == "started\n"; }));
  EXPECT_TRUE(runner.IsRunning());
  // The expectations below show kStoppedByUser arriving as 0xffff.
  runner.Stop(ProcessRunner::kStoppedByUser);
  // IsRunning is already false when Stop returns, before any WaitForExit.
  EXPECT_FALSE(runner.IsRunning());
  ASSERT_TRUE(runner.WaitForExit(kGenerousWait));
  EXPECT_EQ(runner.Exits(), std::vector<int>{0xffff});
  EXPECT_EQ(runner.ExitCode(), 0xffff);

  runner.Stop(-7);  // already stopped: changes nothing, calls no hook
  EXPECT_EQ(runner.Exits(), std::vector<int>{0xffff});
  EXPECT_EQ(runner.ExitCode(), 0xffff);
}

TEST_F(ProcessRunnerTest, StopOnAnEndedChildChangesNothing) {
  RecordingRunner runner;
  ASSERT_EQ(runner.Run(Script({"exit:5"})), 1);
  ASSERT_TRUE(runner.WaitForExit(kGenerousWait));
  // Stop after the child ended by itself leaves the recorded code 5 untouched.
  runner.Stop(ProcessRunner::kStoppedByUser);
  EXPECT_EQ(runner.Exits(), std::vector<int>{5});
  EXPECT_EQ(runner.ExitCode(), 5);
}

TEST_F(ProcessRunnerTest, SuspendResumeAndStopReachTheWholeProcessGroup) {
  RecordingRunner runner;
  // ids prints the child's process group id; grandchild: starts a sleeping descendant and prints
  // its pid.
  ASSERT_EQ(runner.Run(Script({"ids", "grandchild:60000", "sleep:60000"})), 1);
  ASSERT_TRUE(testing::Eventually([&] { return runner.Stdout().find("grandchild:") != std::string::npos; }));
  const pid_t child = runner.ProcessId();
  const pid_t grandchild = NumberAfter(runner.Stdout(), "grandchild:");
  EXPECT_EQ(NumberAfter(runner.Stdout(), "pgid:"), child) << "the child leads its own process group";
  // The test process is outside that group, so signalling the group cannot reach the test itself.
  EXPECT_NE(getpgrp(), child);

  ASSERT_TRUE(runner.Suspend());
  // ProcessState reads the /proc state letter, and both processes must show T, which shows the
  // signal reached the whole group.
  EXPECT_TRUE(testing::Eventually([&] { return ProcessState(child) == 'T' && ProcessState(grandchild) == 'T'; }));
  EXPECT_TRUE(runner.IsRunning()) << "a suspended child still runs";
  ASSERT_TRUE(runner.Resume());
  EXPECT_TRUE(testing::Eventually([&] { return ProcessState(child) != 'T' && ProcessState(grandchild) != 'T'; }));

  // A stop must also end a suspended child (a polite signal would stay pending).
  ASSERT_TRUE(runner.Suspend());
  runner.Stop(ProcessRunner::kStoppedByUser);
  ASSERT_TRUE(runner.WaitForExit(kGenerousWait));
  EXPECT_EQ(runner.Exits(), std::vector<int>{0xffff});
  // '?' means /proc no longer lists the grandchild and 'Z' means it died and awaits a reap; either
  // way it has ended.
  EXPECT_TRUE(testing::Eventually([&] {
    const char state = ProcessState(grandchild);
    return state == '?' || state == 'Z';
  })) << "the grandchild went with its group";
  EXPECT_TRUE(runner.Suspend()) << "nothing left to suspend is no failure";
  EXPECT_TRUE(runner.Resume());
}

TEST_F(ProcessRunnerTest, ChildThatCannotStartReportsTheCommandLineAndStartsNoThread) {
  // The folder is removed at the end; a subfolder of it that is never created supplies the failing
  // working directory.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tonecast-runner-nostart";
  std::filesystem::create_directories(folder);
  const std::filesystem::path not_executable = folder / "plain file";
  // The shebang is valid but mode 0644 gives no execute permission, so exec fails on this file.
  std::ofstream(not_executable) << "#!/bin/true\n";
  chmod(not_executable.c_str(), 0644);

  struct Case {
    CommandLine command;
    std::filesystem::path working_directory;
  };
  // A missing absolute path, a file without execute permission, a bare name not found on PATH, and
  // a good script with a working directory that does not exist.
  const std::vector<Case> cases = {
      {CommandLineFromArguments({"/nonexistent/xcoder", "-i", "a b.wav"}), {}},
      {CommandLineFromArguments({not_executable.string(), "-y"}), {}},
      {CommandLineFromArguments({"no-such-program-on-the-path"}), {}},
      {Script({"exit:0"}), folder / "missing folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.text);
    // Threads are counted around Run to show that a failed start creates no reader thread.
    const int threads_before = CountThreads();
    RecordingRunner runner;
    EXPECT_EQ(runner.Run(c.command, c.working_directory), 0);
    // The failure text arrives through OnStdout, while Starts and Exits stay empty.
    EXPECT_EQ(runner.Stdout(), "Unable to start " + c.command.text + "\n");
    EXPECT_EQ(CountThreads(), threads_before);
    EXPECT_TRUE(runner.Starts().empty());
    EXPECT_TRUE(runner.Exits().empty());
    EXPECT_FALSE(runner.IsRunning());
    // With nothing started, a zero wait returns true at once.
    EXPECT_TRUE(runner.WaitForExit(std::chrono::milliseconds(0)));
  }
  // The argument containing a space is quoted in the command line text.
  EXPECT_EQ(CommandLineFromArguments({"/nonexistent/xcoder", "-i", "a b.wav"}).text,
            "/nonexistent/xcoder -i \"a b.wav\"");
  std::filesystem::remove_all(folder);
}

TEST_F(ProcessRunnerTest, ChildGetsOnlyItsStandardStreamsWithInputFromDevNull) {
  // A descriptor of ours and another runner's pipes are open while the child starts.
  int extra[2];
  // This pipe and the other runner's pipes are open while the next child starts, yet the child
  // must see only descriptors 0, 1 and 2.
  ASSERT_EQ(pipe2(extra, O_CLOEXEC), 0);
  RecordingRunner other;
  ASSERT_EQ(other.Run(Script({"sleep:60000"})), 1);

  RecordingRunner runner;
  // fds prints the child's open descriptors, and stdin prints where descriptor 0 points.
  ASSERT_EQ(runner.Run(Script({"fds", "stdin"})), 1);
  ASSERT_TRUE(runner.WaitForExit(kGenerousWait));
  EXPECT_EQ(runner.Stdout(), "fds:0,1,2\nstdin:/dev/null\n");
  EXPECT_TRUE(other.IsRunning());
  // other is stopped and extra closed so that the fixture finds the descriptor count back.
  other.Stop(ProcessRunner::kStoppedByUser);
  close(extra[0]);
  close(extra[1]);
}

TEST_F(ProcessRunnerTest, WorkingDirectoryIsSetInTheChildOnly) {
  // The folder name contains spaces, so the path must reach the child unsplit.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tonecast runner cwd";
  std::filesystem::create_directories(folder);
  const std::filesystem::path ours = std::filesystem::current_path();
  RecordingRunner runner;
  ASSERT_EQ(runner.Run(Script({"cwd"}), folder), 1);
  ASSERT_TRUE(runner.WaitForExit(kGenerousWait));
  // canonical resolves any symlink in the temp path, matching the resolved path the child prints.
  EXPECT_EQ(runner.Stdout(), "cwd:" + std::filesystem::canonical(folder).string() + "\n");
  // The test process's own directory is unchanged, so the directory was set in the child alone.
  EXPECT_EQ(std::filesystem::current_path(), ours);
  std::filesystem::remove_all(folder);
}

TEST_F(ProcessRunnerTest, ChildThatClosesItsPipesKeepsRunningUntilStopped) {
  // Taken before Run, so the +1 below counts only what the run keeps open.
  const int descriptors_idle = CountOpenDescriptors();
  RecordingRunner runner;
  // close makes the child close its stdout and stderr before it sleeps.
  ASSERT_EQ(runner.Run(Script({"out:bye\\n", "close", "sleep:60000"})), 1);
  // Both readers end and release their pipe ends; only the run's canceller stays.
  ASSERT_TRUE(testing::Eventually([&] { return CountOpenDescriptors() == descriptors_idle + 1; }));
  EXPECT_TRUE(runner.IsRunning());
  // End-of-file on both pipes is not taken as the child exiting.
  EXPECT_TRUE(runner.Exits().empty());
  runner.Stop(ProcessRunner::kStoppedByUser);
  ASSERT_TRUE(runner.WaitForExit(kGenerousWait));
  EXPECT_EQ(runner.Stdout(), "bye\n");
  EXPECT_EQ(runner.Exits(), std::vector<int>{0xffff});
}

TEST_F(ProcessRunnerTest, GrandchildHoldingThePipesDoesNotHoldUpOnExit) {
  RecordingRunner runner;
  // The grandchild inherits the pipes and holds them open for 60 s, while the child itself exits
  // with 4.
  ASSERT_EQ(runner.Run(Script({"grandchild:60000", "exit:4"})), 1);
  // The readers never see end-of-file; after the grace period they are told to stop.
  ASSERT_TRUE(runner.WaitForExit(std::chrono::seconds(15)));
  // OnExit carries the child's code although the pipes never reached end-of-file.
  EXPECT_EQ(runner.Exits(), std::vector<int>{4});
  const pid_t grandchild = NumberAfter(runner.Stdout(), "grandchild:");
  ASSERT_GT(grandchild, 0);
  // Stop is never called, so the sleeping grandchild is ended here.
  kill(grandchild, SIGKILL);
}

TEST_F(ProcessRunnerTest, OneObjectServesEveryStart) {
  RecordingRunner runner;
  ASSERT_EQ(runner.Run(Script({"exit:1"})), 1);
  ASSERT_TRUE(runner.WaitForExit(kGenerousWait));
  ASSERT_EQ(runner.Run(Script({"sleep:60000"})), 1);
  EXPECT_EQ(runner.Run(Script({"exit:0"})), 0) << "one child at a time";
  runner.Stop(ProcessRunner::kStoppedByUser);
  // A restart right after a stop waits for the old run to finish.
  ASSERT_EQ(runner.Run(Script({"out:third\\n"})), 1);
  ASSERT_TRUE(runner.WaitForExit(kGenerousWait));
  // The codes of the three runs in order: the first exit, the stop, and 0 for a script with no
  // exit step, as in the success case.
  EXPECT_EQ(runner.Exits(), (std::vector<int>{1, 0xffff, 0}));
  EXPECT_EQ(runner.Starts().size(), 3u);
  // Stdout is never cleared between runs; the first two scripts write nothing, so only the third
  // run's line is there.
  EXPECT_EQ(runner.Stdout(), "third\n");
}

class ExitCollector : public ProcessRunner {
 public:
  explicit ExitCollector(std::vector<int>& exits) : exits_(exits) {}
  // StopAndJoin runs here while OnExit still dispatches to this class; from the base destructor
  // the override would no longer be called.
  ~ExitCollector() override { StopAndJoin(); }

 protected:
  void OnExit(int code) override { exits_.push_back(code); }  // joined before the owner reads

 private:
  // The test's vector, which outlives the runner.
  std::vector<int>& exits_;
};

TEST_F(ProcessRunnerTest, DestructionStopsARunningChildWith0xffff) {
  std::vector<int> exits;
  pid_t child = -1;
  {
    ExitCollector runner(exits);
    ASSERT_EQ(runner.Run(Script({"sleep:60000"})), 1);
    child = runner.ProcessId();
    // The child is left suspended, so destruction must also end a stopped child.
    ASSERT_TRUE(runner.Suspend());
  }
  EXPECT_EQ(exits, std::vector<int>{0xffff});
  // Signal 0 only probes; -1 means the pid no longer exists at all, which requires that the child
  // was also reaped.
  EXPECT_EQ(kill(child, 0), -1) << "the child is gone and reaped";
}

// A hook still busy long after Stop (a slow sink) is waited for before the runner
// goes: no reader outlives its runner.
class SlowHookRunner : public ProcessRunner {
 public:
  SlowHookRunner(std::atomic<bool>& entered, std::atomic<bool>& finished) : entered_(entered), finished_(finished) {}
  ~SlowHookRunner() override { StopAndJoin(); }

 protected:
  void OnStdout(std::string_view) override {
    // exchange returns the previous value, so only the first block sleeps and later blocks return
    // at once.
    if (entered_.exchange(true)) return;
    // Sleeps past kStopWait, so Stop's wait for its readers runs out while this hook is still
    // busy.
    std::this_thread::sleep_for(ProcessRunner::kStopWait + std::chrono::milliseconds(500));
    finished_ = true;
  }

 private:
  std::atomic<bool>& entered_;
  std::atomic<bool>& finished_;
};

TEST_F(ProcessRunnerTest, ReaderBusyLongAfterStopDoesNotOutliveTheRunner) {
  std::atomic<bool> entered{false};
  std::atomic<bool> finished{false};
  {
    SlowHookRunner runner(entered, finished);
    ASSERT_EQ(runner.Run(Script({"out:x", "sleep:60000"})), 1);
    ASSERT_TRUE(testing::Eventually([&] { return entered.load(); }));
    runner.Stop(ProcessRunner::kStoppedByUser);
    EXPECT_FALSE(runner.IsRunning());
    EXPECT_FALSE(finished) << "Stop gave up waiting for the busy reader";
  }
  // Set after the scope ends, so the destructor's StopAndJoin waited out the hook.
  EXPECT_TRUE(finished);
}

TEST_F(ProcessRunnerTest, StopRacingTheFloodGuardEndsTheRunOnce) {
  std::atomic<int> calls{0};
  std::atomic<int> code{0};
  // The exit callback is given at construction; counting its calls shows how many times the run
  // ended.
  ConverterProcess converter([&](ConverterProcess&, int exit_code) {
    code = exit_code;
    ++calls;
  });
  // A flood of 20000 lines per stream can trip the flood guard, which ends the run with
  // kFloodExitCode.
  ASSERT_EQ(converter.Run(Script({"flood-both:20000", "sleep:60000"})), 1);
  // Two Stop calls on two threads race each other and the guard.
  std::thread stopper([&] { converter.Stop(ProcessRunner::kStoppedByUser); });
  converter.Stop(ProcessRunner::kStoppedByUser);
  stopper.join();
  ASSERT_TRUE(converter.WaitForExit(kGenerousWait));
  EXPECT_EQ(calls, 1);
  // Whichever path ends the run first decides the code, and only one callback may fire.
  EXPECT_TRUE(code == 0xffff || code == ConverterProcess::kFloodExitCode) << code;
}

TEST_F(ProcessRunnerTest, SeveralRunnersAtOnceEachGetTheirOwnOutput) {
  constexpr int kRunners = 4;
  std::vector<std::unique_ptr<RecordingRunner>> runners;
  for (int i = 0; i < kRunners; ++i) {
    runners.push_back(std::make_unique<RecordingRunner>());
    // Each runner writes its own index first and exits with it, so output reaching the wrong
    // runner would show as a wrong prefix or code.
    ASSERT_EQ(runners.back()->Run(Script({"out:runner " + std::to_string(i) + "\\n", "flood-both:500",
                                          "exit:" + std::to_string(i)})),
              1);
  }
  for (int i = 0; i < kRunners; ++i) {
    ASSERT_TRUE(runners[i]->WaitForExit(kGenerousWait));
    EXPECT_TRUE(runners[i]->Stdout().starts_with("runner " + std::to_string(i) + "\n"));
    // The 500 flood lines are numbered 0 to 499.
    EXPECT_TRUE(runners[i]->Stdout().ends_with("status line 499\n"));
    EXPECT_EQ(runners[i]->Exits(), std::vector<int>{i});
  }
}

}  // namespace
}  // namespace tonecast::conversion
