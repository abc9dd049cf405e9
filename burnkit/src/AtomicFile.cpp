/*
 * Writes a file by having a fill step put the content into PATH.part, then flushing it with fsync,
 * closing it and renaming it over the target, so the target name switches from the old content to
 * the new in one rename. WriteFileAtomically supplies WriteAll as the fill step, and any failure
 * removes the .part file.
 */
#include "burnkit/src/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tonecast::burnkit::detail {

bool WriteAll(int fd, const void* data, size_t size, std::string* error) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, bytes + written, size - written);
    // A write cut short by a signal is retried; any other error, or a write of zero bytes, ends
    // the loop with the errno text.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = std::string("write failed: ") + std::strerror(errno);
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

bool WriteFileAtomicallyWith(const std::string& path,
                             const std::function<bool(int fd, std::string* error)>& fill,
                             std::string* error) {
  const std::string temporary = path + ".part";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = "cannot create " + temporary + ": " + std::strerror(errno);
    return false;
  }
  std::string reason;
  bool ok = fill(fd, &reason);
  // fsync comes before the rename so the new name never points at data that is still only in the
  // cache.
  if (ok && ::fsync(fd) != 0) {
    reason = std::strerror(errno);
    ok = false;
  }
  // A close error is reported only when nothing failed before it, so the first reason is the one
  // kept.
  if (::close(fd) != 0 && ok) {
    reason = std::strerror(errno);
    ok = false;
  }
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
    reason = std::string("cannot rename: ") + std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    *error = "cannot write " + path + ": " + reason;
    ::unlink(temporary.c_str());
  }
  return ok;
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                         std::string* error) {
  return WriteFileAtomicallyWith(
      path, [data, size](int fd, std::string* reason) { return WriteAll(fd, data, size, reason); },
      error);
}

}  // namespace tonecast::burnkit::detail
