#include "app/conversion/ProcessRunner.h"

#include <signal.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace tonecast::conversion {
namespace {

// Which runner the current thread serves (null on threads the runner did not start).
// Lets Stop and Run tell whether they were called from one of the runner's own hooks.
thread_local const ProcessRunner* runner_of_this_thread = nullptr;

// Reads of at most 256 bytes: the flood guard of the converter counts blocks.
constexpr std::size_t kReadBlockBytes = 256;

}  // namespace

ProcessRunner::~ProcessRunner() { StopAndJoin(); }

void ProcessRunner::OnStart(const std::string&) {}
void ProcessRunner::OnStdout(std::string_view) {}
void ProcessRunner::OnStderr(std::string_view) {}
void ProcessRunner::OnExit(int) {}

bool ProcessRunner::OnOwnThread() const { return runner_of_this_thread == this; }

bool ProcessRunner::ChildIsRunningLocked() const {
  return pid_ > 0 && !reaped_ && !stopped_by_caller_ && !platform::HasEnded(pid_);
}

void ProcessRunner::JoinFinishedRun() {
  if (waiter_.joinable()) waiter_.join();
}

int ProcessRunner::Run(const CommandLine& command, const std::filesystem::path& working_directory) {
  if (OnOwnThread()) return 0;
  {
    std::lock_guard lock(child_lock_);
    if (ChildIsRunningLocked()) return 0;
  }
  JoinFinishedRun();

  auto canceller = std::make_unique<platform::ReadCanceller>();
  platform::StartedChild child;
  const int error = canceller->IsValid() ? platform::StartChild(command.arguments, working_directory, child)
                                         : EMFILE;
  if (error != 0) {
    OnStdout("Unable to start " + command.text + "\n");
    return 0;
  }

  const int cancel_fd = canceller->Fd();
  {
    std::lock_guard lock(child_lock_);
    pid_ = child.pid;
    reaped_ = false;
    stopped_by_caller_ = false;
    run_finished_ = false;
    readers_running_ = 2;
    canceller_ = std::move(canceller);
  }
  // Before the readers start, so that a start's reset never wipes early output.
  OnStart(command.text);

  try {
    stdout_reader_ = std::thread(&ProcessRunner::ReadPipe, this, std::move(child.stdout_read), cancel_fd,
                                 Stream::kStdout);
    stderr_reader_ = std::thread(&ProcessRunner::ReadPipe, this, std::move(child.stderr_read), cancel_fd,
                                 Stream::kStderr);
    waiter_ = std::thread(&ProcessRunner::WaitForChild, this, child.pid);
  } catch (const std::system_error&) {
    AbandonStart(child.pid);
    OnStdout("Unable to start " + command.text + "\n");
    return 0;
  }
  return 1;
}

// No thread could be started: end the child and whatever threads did start.
void ProcessRunner::AbandonStart(pid_t pid) {
  {
    std::lock_guard lock(child_lock_);
    platform::SignalProcessGroup(pid, SIGKILL);
    canceller_->Cancel();
  }
  if (stdout_reader_.joinable()) stdout_reader_.join();
  if (stderr_reader_.joinable()) stderr_reader_.join();
  platform::WaitUntilEndedWithoutReaping(pid);
  std::lock_guard lock(child_lock_);
  platform::ReapExitCode(pid);
  reaped_ = true;
  run_finished_ = true;
  readers_running_ = 0;
  canceller_.reset();
}

void ProcessRunner::ReadPipe(platform::OwnedFd pipe, int cancel_fd, Stream stream) {
  runner_of_this_thread = this;
  std::array<char, kReadBlockBytes> buffer;
  for (;;) {
    std::size_t count = 0;
    if (platform::ReadOrCancel(pipe.Get(), cancel_fd, buffer, count) != platform::ReadOutcome::kData) break;
    const std::string_view block(buffer.data(), count);
    if (stream == Stream::kStdout) {
      OnStdout(block);
    } else {
      OnStderr(block);
    }
  }
  pipe.Reset();  // our end goes as soon as reading ends: a writer left behind gets EPIPE
  {
    std::lock_guard lock(child_lock_);
    --readers_running_;
  }
  run_state_changed_.notify_all();
}

void ProcessRunner::WaitForChild(pid_t pid) {
  runner_of_this_thread = this;
  platform::WaitUntilEndedWithoutReaping(pid);
  int exit_code = 0;
  {
    std::unique_lock lock(child_lock_);
    const int own_code = platform::ReapExitCode(pid);
    reaped_ = true;
    exit_code = stopped_by_caller_ ? stop_exit_code_ : own_code;
    exit_code_.store(exit_code);
    // What the child wrote before it ended is still in the pipes: let the readers
    // take it, unless the run was stopped and its output no longer matters.
    if (!stopped_by_caller_) {
      run_state_changed_.wait_for(lock, kReaderGraceAfterExit, [this] { return readers_running_ == 0; });
    }
    canceller_->Cancel();
  }
  stdout_reader_.join();
  stderr_reader_.join();
  {
    std::lock_guard lock(child_lock_);
    canceller_.reset();
  }
  OnExit(exit_code);
  {
    std::lock_guard lock(child_lock_);
    run_finished_ = true;
  }
  run_state_changed_.notify_all();
}

bool ProcessRunner::IsRunning() const {
  std::lock_guard lock(child_lock_);
  return ChildIsRunningLocked();
}

void ProcessRunner::Stop(int exit_code) {
  std::unique_lock lock(child_lock_);
  if (!ChildIsRunningLocked()) return;
  stopped_by_caller_ = true;
  stop_exit_code_ = exit_code;
  platform::SignalProcessGroup(pid_, SIGKILL);
  canceller_->Cancel();
  if (OnOwnThread()) return;  // the hook that called us has to return first
  run_state_changed_.wait_for(lock, kStopWait, [this] { return run_finished_; });
}

bool ProcessRunner::Suspend() {
  std::lock_guard lock(child_lock_);
  if (!ChildIsRunningLocked()) return true;
  return platform::SignalProcessGroup(pid_, SIGSTOP);
}

bool ProcessRunner::Resume() {
  std::lock_guard lock(child_lock_);
  if (!ChildIsRunningLocked()) return true;
  return platform::SignalProcessGroup(pid_, SIGCONT);
}

bool ProcessRunner::WaitForExit(std::chrono::milliseconds timeout) const {
  if (OnOwnThread()) return false;
  std::unique_lock lock(child_lock_);
  return run_state_changed_.wait_for(lock, timeout, [this] { return run_finished_; });
}

pid_t ProcessRunner::ProcessId() const {
  std::lock_guard lock(child_lock_);
  return reaped_ ? -1 : pid_;
}

void ProcessRunner::StopAndJoin() {
  Stop(kStoppedByUser);
  JoinFinishedRun();
}

}  // namespace tonecast::conversion
