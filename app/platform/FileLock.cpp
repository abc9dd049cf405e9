/*
 * Opens or creates the lock file, falls back to read-only, and blocks in flock until an exclusive
 * lock is held.
 */
#include "app/platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tonecast::platform {

FileLock::FileLock(const std::filesystem::path& lock_file) {
  std::error_code ignored;
  std::filesystem::create_directories(lock_file.parent_path(), ignored);
  fd_ = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // flock works on a read-only descriptor too, so an existing unwritable lock file still locks.
  if (fd_ < 0) fd_ = ::open(lock_file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  int result;
  do {
    result = ::flock(fd_, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  held_ = result == 0;
}

FileLock::~FileLock() {
  // Closing the descriptor releases the lock.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tonecast::platform
