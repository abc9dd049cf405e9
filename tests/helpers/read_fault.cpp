// Preloaded into an outside program by the tests: reads of one file fail with
// EIO once they reach a given offset, as a failing disk or a dropped network
// share would answer.
//   TONECAST_READ_FAULT_FILE    the file's path, as the program opens it (realpath)
//   TONECAST_READ_FAULT_OFFSET  the first byte that cannot be read
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);

bool IsFaultyFile(int fd) {
  const char* wanted = getenv("TONECAST_READ_FAULT_FILE");
  if (wanted == nullptr) return false;
  char link[64];
  char target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0) return false;
  target[length] = '\0';
  return strcmp(target, wanted) == 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  static const auto real_read = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
  if (IsFaultyFile(fd)) {
    const char* offset_text = getenv("TONECAST_READ_FAULT_OFFSET");
    const off_t fault_at = offset_text != nullptr ? strtoll(offset_text, nullptr, 10) : 0;
    const off_t position = lseek(fd, 0, SEEK_CUR);
    if (position >= fault_at) {
      errno = EIO;
      return -1;
    }
    if (position + static_cast<off_t>(count) > fault_at) count = static_cast<size_t>(fault_at - position);
  }
  return real_read(fd, buffer, count);
}
