#include "app/platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

extern char** environ;

namespace tonecast::platform {
namespace {

// A pipe end that landed on 0, 1 or 2 (our own standard streams were closed) would
// collide with the child's standard streams in the dup2 actions; move it above them.
int KeepAboveStandardStreams(OwnedFd& fd) {
  if (fd.Get() > STDERR_FILENO) return 0;
  const int moved = fcntl(fd.Get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) return errno;
  fd.Reset(moved);
  return 0;
}

int MakePipe(OwnedFd& read_end, OwnedFd& write_end) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return errno;
  read_end.Reset(ends[0]);
  write_end.Reset(ends[1]);
  if (int error = KeepAboveStandardStreams(read_end)) return error;
  return KeepAboveStandardStreams(write_end);
}

class SpawnFileActions {
 public:
  SpawnFileActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* Get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// The child starts with no blocked signals and default dispositions, whatever the
// starting thread had (an ignored SIGPIPE would otherwise be inherited).
int SetCleanSignalState(posix_spawnattr_t* attributes) {
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal_number = 1; signal_number < 32; ++signal_number) {
    if (signal_number != SIGKILL && signal_number != SIGSTOP) sigaddset(&defaults, signal_number);
  }
  if (int error = posix_spawnattr_setsigmask(attributes, &none)) return error;
  return posix_spawnattr_setsigdefault(attributes, &defaults);
}

}  // namespace

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

int OwnedFd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void OwnedFd::Reset(int fd) {
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

int StartChild(const std::vector<std::string>& arguments,
               const std::filesystem::path& working_directory, StartedChild& child) {
  if (arguments.empty() || arguments.front().empty()) return EINVAL;

  std::string program = arguments.front();
  const bool search_path = program.find('/') == std::string::npos;
  if (!search_path && program.front() != '/') {
    // The child changes its directory before exec; keep the path meaning ours.
    std::error_code error;
    program = std::filesystem::absolute(program, error).string();
    if (error) return error.value();
  }

  OwnedFd stdout_read, stdout_write, stderr_read, stderr_write;
  if (int error = MakePipe(stdout_read, stdout_write)) return error;
  if (int error = MakePipe(stderr_read, stderr_write)) return error;

  SpawnFileActions actions;
  if (int error = posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0)) {
    return error;
  }
  // dup2 onto 1 and 2 clears close-on-exec on those copies only.
  if (int error = posix_spawn_file_actions_adddup2(actions.Get(), stdout_write.Get(), STDOUT_FILENO)) {
    return error;
  }
  if (int error = posix_spawn_file_actions_adddup2(actions.Get(), stderr_write.Get(), STDERR_FILENO)) {
    return error;
  }
  // Descriptors that others opened without close-on-exec (or that we inherited) are
  // none of the converter's business.
  if (int error = posix_spawn_file_actions_addclosefrom_np(actions.Get(), STDERR_FILENO + 1)) return error;
  if (!working_directory.empty()) {
    if (int error = posix_spawn_file_actions_addchdir_np(actions.Get(), working_directory.c_str())) {
      return error;
    }
  }

  SpawnAttributes attributes;
  if (int error = posix_spawnattr_setflags(
          attributes.Get(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)) {
    return error;
  }
  if (int error = posix_spawnattr_setpgroup(attributes.Get(), 0)) return error;
  if (int error = SetCleanSignalState(attributes.Get())) return error;

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // glibc reports a failed exec or file action as the result and reaps that child.
  pid_t pid = -1;
  const int error = search_path
                        ? posix_spawnp(&pid, program.c_str(), actions.Get(), attributes.Get(), argv.data(), environ)
                        : posix_spawn(&pid, program.c_str(), actions.Get(), attributes.Get(), argv.data(), environ);
  if (error != 0) return error;

  child.pid = pid;
  child.stdout_read = std::move(stdout_read);
  child.stderr_read = std::move(stderr_read);
  return 0;  // the write ends close here: only the child holds them now
}

bool WaitUntilEndedWithoutReaping(pid_t pid) {
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool HasEnded(pid_t pid) {
  siginfo_t info{};
  info.si_pid = 0;
  for (;;) {
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
      return info.si_pid != 0;
    }
    if (errno != EINTR) return true;  // not our child any more: it is gone
  }
}

int ReapExitCode(pid_t pid) {
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, 0) == pid) break;
    if (errno != EINTR) return 1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

bool SignalProcessGroup(pid_t group, int signal_number) {
  if (group <= 0) return false;
  return kill(-group, signal_number) == 0;
}

ReadCanceller::ReadCanceller() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void ReadCanceller::Cancel() {
  const std::uint64_t one = 1;
  // The counter is never read back, so the descriptor stays readable from now on.
  [[maybe_unused]] const ssize_t written = write(fd_.Get(), &one, sizeof one);
}

ReadOutcome ReadOrCancel(int fd, int cancel_fd, std::span<char> buffer, std::size_t& count) {
  for (;;) {
    pollfd watched[2] = {{fd, POLLIN, 0}, {cancel_fd, POLLIN, 0}};
    const int ready = poll(watched, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return ReadOutcome::kEndOfFile;
    }
    if (watched[1].revents != 0) return ReadOutcome::kCancelled;
    if (watched[0].revents == 0) continue;
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got > 0) {
      count = static_cast<std::size_t>(got);
      return ReadOutcome::kData;
    }
    if (got == 0) return ReadOutcome::kEndOfFile;
    if (errno == EINTR || errno == EAGAIN) continue;
    return ReadOutcome::kEndOfFile;
  }
}

}  // namespace tonecast::platform
