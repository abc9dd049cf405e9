#include "xcoder/AtomicOutput.h"

#include "xcoder/Protocol.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <string>

namespace tonecast::xcoder {
namespace {

// The signal handler reads the temporary path without locks: the path is
// written once into a fixed buffer before `g_cleanup_armed` is set (release),
// and the handler only reads it after seeing the flag (acquire).
constexpr size_t kMaxCleanupPath = 4096;
char g_cleanup_path[kMaxCleanupPath];
std::atomic<bool> g_cleanup_armed{false};

void ArmCleanup(const std::string& path) {
  g_cleanup_armed.store(false, std::memory_order_release);
  if (path.size() >= kMaxCleanupPath) return;
  memcpy(g_cleanup_path, path.c_str(), path.size() + 1);
  g_cleanup_armed.store(true, std::memory_order_release);
}

void DisarmCleanup() { g_cleanup_armed.store(false, std::memory_order_release); }

extern "C" void RemoveTemporaryAndExit(int signal_number) {
  if (g_cleanup_armed.load(std::memory_order_acquire)) unlink(g_cleanup_path);
  _exit(128 + signal_number);
}

// The program that started us, and the signal the kernel sends when it dies.
// The signal also comes when only the thread that started us ends; the parent
// process is then still ours, and we go on.
pid_t g_parent = 0;
constexpr int kParentDeathSignal = SIGUSR2;

extern "C" void StopIfOrphaned(int signal_number) {
  if (getppid() != g_parent) RemoveTemporaryAndExit(signal_number);
}

// A converter whose program is gone has nobody to report to, and its own
// process group keeps the program's end from reaching it.
void StopWithParent() {
  g_parent = getppid();
  struct sigaction action {};
  action.sa_handler = StopIfOrphaned;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(kParentDeathSignal, &action, nullptr);
  prctl(PR_SET_PDEATHSIG, kParentDeathSignal);
  // The parent may have died before the request above was in place.
  if (getppid() != g_parent) _exit(128 + kParentDeathSignal);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

AtomicOutput::~AtomicOutput() {
  if (!committed_) Discard();
}

bool AtomicOutput::Create(const std::string& output_path, std::string& error) {
  output_path_ = output_path;
  const std::string folder = FolderOf(output_path);
  struct stat folder_status {};
  if (stat(folder.c_str(), &folder_status) != 0 || !S_ISDIR(folder_status.st_mode)) {
    error = "the output folder does not exist: " + folder;
    return false;
  }
  // Hidden name, same folder (so the final rename stays on one file system).
  std::string name = NameOf(output_path);
  if (name.size() > 200) name.resize(200);
  // Created with the mode an ordinary file gets (0666 less the umask, applied
  // by the kernel), under a random name that no other file has.
  std::random_device random;
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  int fd = -1;
  std::string candidate;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    candidate = folder + "/." + name + ".xcoder-";
    for (int i = 0; i < 6; ++i) candidate.push_back(kLetters[random() % (sizeof kLetters - 1)]);
    fd = open(candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = "cannot write in the output folder " + folder + ": " + strerror(errno);
    return false;
  }
  close(fd);
  temporary_path_ = candidate;
  ArmCleanup(temporary_path_);
  return true;
}

bool AtomicOutput::Commit(std::string& error) {
  const int fd = open(temporary_path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) {
    error = "cannot flush the output to disk: " + std::string(strerror(errno));
    if (fd >= 0) close(fd);
    return false;
  }
  close(fd);
  if (rename(temporary_path_.c_str(), output_path_.c_str()) != 0) {
    error = "cannot rename the finished output onto " + output_path_ + ": " + strerror(errno);
    return false;
  }
  DisarmCleanup();
  committed_ = true;
  // The new name is durable only once the folder's entry is on disk too.
  const int folder_fd = open(FolderOf(output_path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool folder_synced = folder_fd >= 0 && fsync(folder_fd) == 0;
  const int folder_error = errno;
  if (folder_fd >= 0) close(folder_fd);
  // The output is complete and in place; only its durability across a crash is in doubt.
  if (!folder_synced) ReportWarning("cannot flush the output folder to disk: " + std::string(strerror(folder_error)));
  return true;
}

void AtomicOutput::Discard() {
  if (temporary_path_.empty()) return;
  DisarmCleanup();
  unlink(temporary_path_.c_str());
  temporary_path_.clear();
}

void InstallTerminationCleanup() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryAndExit;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // Past a file size limit a write fails with EFBIG, which the write paths
  // report and clean up after; the default action would kill us mid-file.
  signal(SIGXFSZ, SIG_IGN);
  StopWithParent();
}

}  // namespace tonecast::xcoder
