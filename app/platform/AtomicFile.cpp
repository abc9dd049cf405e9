/*
 * Replaces a file's content by writing a temporary sibling made with mkstemp, flushing it,
 * renaming it over the target and then flushing the folder. It also reads a whole regular file
 * under a size cap, growing its buffer as it reads. WriteAll handles short writes for
 * ReplaceFileAtomically, and SyncFolder runs only after a rename has succeeded.
 */
#include "app/platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace tonecast::platform {
namespace {

// Each partial write advances the view until nothing is left; EINTR retries, and any other error
// returns false; empty content writes nothing and returns true.
bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The rename is only durable once the folder entry itself is on disk.
void SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view content) {
  const std::filesystem::path folder = path.parent_path();
  // mkstemp replaces the six X's in place, so the temporary sits in the target's own folder and
  // filesystem, where rename can swap it in one step.
  std::string temp_name = path.string() + ".XXXXXX";
  int fd = ::mkstemp(temp_name.data());
  if (fd < 0) return false;
  // Keep the permissions of the file being replaced; mkstemp's 0600 otherwise.
  struct stat old_state {};
  if (::stat(path.c_str(), &old_state) == 0) ::fchmod(fd, old_state.st_mode & 07777);
  bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
  // The descriptor is closed even after a failed write, so it never leaks, and a failing close
  // also counts as failure.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp_name.c_str(), path.c_str()) == 0;
  // Rename is the last step, so on any failure here the target is untouched and only the temporary
  // needs removing.
  if (!ok) {
    ::unlink(temp_name.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::size_t max_bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat state {};
  if (::fstat(fd, &state) != 0 || !S_ISREG(state.st_mode) ||
      static_cast<unsigned long long>(state.st_size) > max_bytes) {
    ::close(fd);
    return std::nullopt;
  }
  std::string content;
  content.resize(static_cast<std::size_t>(state.st_size));
  std::size_t done = 0;
  // Read until end of file rather than trusting st_size: the file may be growing,
  // in which case the bound still holds.
  while (true) {
    if (done == content.size()) {
      if (content.size() >= max_bytes) {
        char probe;
        ssize_t extra = ::read(fd, &probe, 1);
        if (extra == 0) break;
        ::close(fd);
        return std::nullopt;
      }
      // Example: st_size 0 and max_bytes 10000 gives 4096, then min(10000, 12288) = 10000; once
      // 10000 bytes are filled, the one-byte probe above decides.
      content.resize(std::min(max_bytes, content.size() * 2 + 4096));
    }
    ssize_t got = ::read(fd, content.data() + done, content.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  // The buffer may be larger than what was read, so it is cut down to the bytes actually received.
  content.resize(done);
  return content;
}

}  // namespace tonecast::platform
