#pragma once
// One child process on pipes: two threads read its standard output and error, a
// third waits for its end. The child can be stopped, suspended and resumed; one
// object serves every start of a job, one run after the other.
//
// Threads: OnStart runs on the thread that calls Run, OnStdout and OnStderr on the
// two reader threads, OnExit on the waiter, exactly once per successful Run and
// after both readers have finished. Hooks must not block on another thread that may
// be waiting in Stop (a GUI thread), and must not destroy or restart their runner.
//
// Who may call what: Run and destruction come from one owner at a time; IsRunning,
// Stop, Suspend, Resume, ExitCode and WaitForExit from any thread, hooks included.
//
// Lifetime of a run's threads and descriptors:
// - Each reader closes its pipe end as soon as it stops reading (end-of-file or told
//   to stop), so nothing of a run stays open once its readers are done.
// - Readers wait on their pipe and on a per-run canceller together, so they can be
//   told to stop at any moment: at Stop, and kReaderGraceAfterExit after the child
//   ended by itself if the pipe is still open then (a grandchild holding it).
// - The waiter joins both readers before it calls OnExit; the waiter itself is joined
//   by the next Run or by destruction. No thread is ever detached, so a reader that
//   is still inside a hook when Stop gives up waiting is waited for before the object
//   goes, and never touches freed memory.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "app/conversion/CommandLine.h"
#include "app/platform/ChildProcess.h"

namespace tonecast::conversion {

class ProcessRunner {
 public:
  // The code a stop by the user records, and the one destruction records.
  static constexpr int kStoppedByUser = 0xffff;
  // A reader still busy this long after the child ended (a grandchild holds the pipe
  // open) is told to stop reading, so that OnExit is never held up for good.
  static constexpr std::chrono::milliseconds kReaderGraceAfterExit{1000};
  // Stop waits at most this long for the run to end (OnExit returned); whatever
  // still runs then is joined by the next Run or by destruction, never abandoned.
  static constexpr std::chrono::milliseconds kStopWait{2000};

  ProcessRunner() = default;
  ProcessRunner(const ProcessRunner&) = delete;
  ProcessRunner& operator=(const ProcessRunner&) = delete;
  // Stops a running child with kStoppedByUser and waits for every thread to end.
  virtual ~ProcessRunner();

  // Starts the child in its own process group, with standard input from /dev/null.
  // A non-empty working directory is set in the child only. Returns 1 once the child
  // runs and OnStart has been called; 0 when it could not be started (OnStdout then
  // gets "Unable to start " + command.text + "\n" and no thread is started), or when
  // a child of this runner is still running, or when called from this runner's hook.
  // A previous run that is still finishing is waited for first.
  int Run(const CommandLine& command, const std::filesystem::path& working_directory = {});

  // True while the child has neither ended nor been stopped.
  bool IsRunning() const;

  // Kills the child's whole process group (SIGKILL also ends a suspended child) and
  // records exit_code as the run's exit code; OnExit is then called with it. Does
  // nothing, and calls no hook, unless IsRunning(). Waits up to kStopWait for the run
  // to end, except when called from one of this runner's hooks.
  void Stop(int exit_code);

  // SIGSTOP / SIGCONT to the child's process group. True when the signal was sent or
  // there is no running child to signal; false only when sending failed.
  bool Suspend();
  bool Resume();

  // The last run's exit code: the child's own code, 128 + signal number when a signal
  // it did not get from us ended it, or the code given to Stop.
  int ExitCode() const { return exit_code_.load(); }

  // Waits until the current run has ended (OnExit returned). True when it has, or
  // when there is no run; false on time-out or when called from this runner's hook.
  bool WaitForExit(std::chrono::milliseconds timeout) const;

  // The child's process id (also its process-group id) until it is reaped, else -1.
  pid_t ProcessId() const;

 protected:
  virtual void OnStart(const std::string& command_text);
  virtual void OnStdout(std::string_view block);
  virtual void OnStderr(std::string_view block);
  virtual void OnExit(int exit_code);

  // For destructors of classes whose hooks use their own members: stop the child
  // (kStoppedByUser) and join every thread before those members go away.
  void StopAndJoin();

 private:
  enum class Stream { kStdout, kStderr };

  void ReadPipe(platform::OwnedFd pipe, int cancel_fd, Stream stream);
  void WaitForChild(pid_t pid);
  bool OnOwnThread() const;
  bool ChildIsRunningLocked() const;
  void JoinFinishedRun();
  void AbandonStart(pid_t pid);

  // child_lock_ guards every field up to exit_code_. It is never held while a hook
  // runs. Holding it while signalling is what makes signalling safe: the waiter reaps
  // under it, so the pid (the process-group id) cannot be reused under our feet.
  mutable std::mutex child_lock_;
  mutable std::condition_variable run_state_changed_;
  pid_t pid_ = -1;
  bool reaped_ = true;
  bool stopped_by_caller_ = false;
  int stop_exit_code_ = 0;
  bool run_finished_ = true;
  int readers_running_ = 0;
  std::unique_ptr<platform::ReadCanceller> canceller_;  // one per run

  std::atomic<int> exit_code_{0};

  // Readers are started by Run and joined by the waiter; the waiter is joined by the
  // next Run or by destruction (both on the owner's thread).
  std::thread stdout_reader_;
  std::thread stderr_reader_;
  std::thread waiter_;
};

}  // namespace tonecast::conversion
