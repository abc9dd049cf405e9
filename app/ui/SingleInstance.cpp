/*
 * Holds a per-user exclusive lock on a file so that a second copy of the program in the same
 * session cannot acquire it. The constructor opens the file, creating it with mode 0600 when
 * needed, and tries the lock once; on any failure `fd_` stays -1. The destructor closes the
 * descriptor, which drops the lock.
 */
#include "app/ui/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/platform/ProgramPaths.h"

namespace tonecast::ui {

SingleInstance::SingleInstance(const std::filesystem::path& lock_file) {
  const int fd = open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // LOCK_NB makes an already held lock fail at once instead of waiting; the descriptor is closed
  // so `Acquired()` reports false.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return;
  }
  fd_ = fd;
}

SingleInstance::~SingleInstance() {
  if (fd_ >= 0) close(fd_);  // closing the description releases the lock
}

std::filesystem::path SingleInstance::DefaultLockFile() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') return std::filesystem::path(runtime) / "cd-burner.lock";
  // The uid in the name keeps the lock files of different users in a shared temp folder apart.
  return platform::TempFolder() / ("cd-burner-" + std::to_string(getuid()) + ".lock");
}

}  // namespace tonecast::ui
