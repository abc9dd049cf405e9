#pragma once
// Starting a child process on pipes, and the few calls that follow its life.
//
// A child is started from an argument list (never through a shell), in a process
// group of its own so that suspension and termination reach everything it started.
// Its standard input is /dev/null; its standard output and error are pipes whose
// ends are all created close-on-exec, so that children started in parallel never
// inherit each other's pipes (an inherited write end would keep end-of-file from
// arriving); the child gets no descriptor beyond its three standard streams.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tonecast::platform {

// Owns one file descriptor and closes it when destroyed or reset.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.Release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept;
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() { Reset(); }

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  int Release();
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

struct StartedChild {
  pid_t pid = -1;  // also the id of the child's process group
  OwnedFd stdout_read;
  OwnedFd stderr_read;
};

// Starts arguments[0] with the given arguments. A program name without "/" is looked
// up in PATH; a relative path is taken from the current directory, not from the
// child's working directory. An empty working directory leaves the child in ours;
// otherwise only the child changes to it. Returns 0 and fills `child`, or an errno
// value (ENOENT, EACCES, ...) when the child could not be started; nothing is left
// running and no descriptor stays open on failure.
int StartChild(const std::vector<std::string>& arguments,
               const std::filesystem::path& working_directory, StartedChild& child);

// Blocks until the child has ended without reaping it: while it stays a zombie its
// pid, and so its process-group id, cannot be reused, so signalling the group stays
// safe. Returns false if the child is not ours to wait for (already reaped).
bool WaitUntilEndedWithoutReaping(pid_t pid);

// True when the child has ended (it is not reaped by this call).
bool HasEnded(pid_t pid);

// Reaps an ended child. Returns the exit code: the program's own code, or 128 plus
// the signal number when a signal ended it (a failure, as a shell reports it), or 1
// when the status cannot be read.
int ReapExitCode(pid_t pid);

// Sends a signal to the child's whole process group. False when it failed.
bool SignalProcessGroup(pid_t group, int signal_number);

// A one-shot signal that wakes readers blocked in ReadOrCancel (an eventfd).
class ReadCanceller {
 public:
  ReadCanceller();
  bool IsValid() const { return fd_.IsOpen(); }
  void Cancel();
  int Fd() const { return fd_.Get(); }

 private:
  OwnedFd fd_;
};

enum class ReadOutcome { kData, kEndOfFile, kCancelled };

// Waits until `fd` has data or reaches end-of-file, or `cancel_fd` becomes readable,
// and reads at most buffer.size() bytes. `count` is set for kData.
ReadOutcome ReadOrCancel(int fd, int cancel_fd, std::span<char> buffer, std::size_t& count);

}  // namespace tonecast::platform
