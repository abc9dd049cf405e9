/*
 * Runs StartChild and the child helpers on real processes and pipes. The tests check the
 * descriptors and process group a started child gets, and the signal, wait and reap sequence. They
 * also check each outcome of ReadOrCancel, and what a failed start returns and leaves in
 * StartedChild.
 */
#include "app/platform/ChildProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace tonecast::platform {
namespace {

bool IsCloseOnExec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

TEST(ChildProcess, PipeEndsAreCloseOnExecAndTheChildLeadsItsGroup) {
  StartedChild child;
  ASSERT_EQ(StartChild({"sleep", "30"}, {}, child), 0);
  EXPECT_TRUE(IsCloseOnExec(child.stdout_read.Get()));
  EXPECT_TRUE(IsCloseOnExec(child.stderr_read.Get()));
  // The child leads its own group, so SignalProcessGroup on its pid reaches it.
  EXPECT_EQ(getpgid(child.pid), child.pid);
  EXPECT_FALSE(HasEnded(child.pid));
  ASSERT_TRUE(SignalProcessGroup(child.pid, SIGKILL));
  ASSERT_TRUE(WaitUntilEndedWithoutReaping(child.pid));
  EXPECT_TRUE(HasEnded(child.pid));
  EXPECT_EQ(getpgid(child.pid), child.pid) << "unreaped, the group id stays taken";
  // A death by signal maps to 128 plus the signal: SIGKILL is 9, so 137.
  EXPECT_EQ(ReapExitCode(child.pid), 128 + SIGKILL);
}

TEST(ChildProcess, ReadOrCancelReturnsDataEndOfFileAndCancellation) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  OwnedFd read_end(ends[0]);
  OwnedFd write_end(ends[1]);
  ReadCanceller canceller;
  ASSERT_TRUE(canceller.IsValid());
  // Four bytes, so the six bytes written come back as two reads.
  char buffer[4];
  std::size_t count = 0;

  ASSERT_EQ(write(write_end.Get(), "abcdef", 6), 6);
  ASSERT_EQ(ReadOrCancel(read_end.Get(), canceller.Fd(), buffer, count), ReadOutcome::kData);
  EXPECT_EQ(std::string(buffer, count), "abcd");
  ASSERT_EQ(ReadOrCancel(read_end.Get(), canceller.Fd(), buffer, count), ReadOutcome::kData);
  EXPECT_EQ(std::string(buffer, count), "ef");

  canceller.Cancel();
  // The pipe is empty but its write end is still open, so only the fired canceller ends the read.
  EXPECT_EQ(ReadOrCancel(read_end.Get(), canceller.Fd(), buffer, count), ReadOutcome::kCancelled);
  ReadCanceller fresh;
  write_end.Reset();
  EXPECT_EQ(ReadOrCancel(read_end.Get(), fresh.Fd(), buffer, count), ReadOutcome::kEndOfFile);
}

TEST(ChildProcess, FailedStartLeavesNothingBehind) {
  StartedChild child;
  // Errors come back as errno values: a missing program or working folder gives ENOENT, and no
  // arguments gives EINVAL.
  EXPECT_EQ(StartChild({"/nonexistent/program"}, {}, child), ENOENT);
  EXPECT_EQ(StartChild({}, {}, child), EINVAL);
  EXPECT_EQ(StartChild({"true"}, "/nonexistent/folder", child), ENOENT);
  EXPECT_EQ(child.pid, -1);
  EXPECT_FALSE(child.stdout_read.IsOpen());
}

}  // namespace
}  // namespace tonecast::platform
