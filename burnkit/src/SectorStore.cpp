/*
 * Keeps raw 2352-byte sectors in a temporary file with no name, which is opened on the first
 * Write: in the store's folder first, else in TMPDIR or /tmp. A sector at LBA lba sits at byte
 * offset (lba + 150) * 2352, so LBA -150 is offset 0 and LBA 0 is offset 352800. sectors_ records
 * one past the highest index written, and Read returns zeros for anything at or past it, or while
 * no file exists. Moves hand the descriptor over and leave -1 in the source, so only one object
 * closes it.
 */
#include "burnkit/src/SectorStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "burnkit/src/SectorEncoder.h"

namespace tonecast::burnkit::detail {
namespace {

int OpenUnnamed(const std::string& folder) {
  // O_TMPFILE on a directory makes a file with no directory entry; when both ways fail the
  // function returns -1 with errno set.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // Filesystems without O_TMPFILE: a named file, unlinked at once.
  std::string pattern = folder + "/.burnkit-sectors-XXXXXX";
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  // Unlinking right after mkostemp leaves the file reachable only through fd, so the system
  // removes it once the descriptor is closed.
  if (fd >= 0) ::unlink(pattern.c_str());
  return fd;
}

}  // namespace

SectorStore::~SectorStore() {
  if (fd_ >= 0) ::close(fd_);
}

SectorStore::SectorStore(SectorStore&& other) noexcept
    : folder_(std::move(other.folder_)), fd_(other.fd_), sectors_(other.sectors_) {
  other.fd_ = -1;
  other.sectors_ = 0;
}

SectorStore& SectorStore::operator=(SectorStore&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    folder_ = std::move(other.folder_);
    fd_ = other.fd_;
    sectors_ = other.sectors_;
    other.fd_ = -1;
    other.sectors_ = 0;
  }
  return *this;
}

bool SectorStore::Open(std::string* error) {
  // When the file is already open, a later Write reuses it and keeps its sectors.
  if (fd_ >= 0) return true;
  if (!folder_.empty()) fd_ = OpenUnnamed(folder_);
  if (fd_ < 0) {
    const char* tmp = std::getenv("TMPDIR");
    fd_ = OpenUnnamed(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
  }
  if (fd_ < 0) {
    lastErrno_ = errno;
    *error = "cannot create a work file for the disc in " + folder_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool SectorStore::Write(int32_t lba, const uint8_t* raw, std::string* error) {
  if (lba < -150 || !Open(error)) return false;
  // Example: lba 10 gives (10 + 150) * 2352 = 376320.
  const off_t offset = static_cast<off_t>(lba + 150) * kRawSectorSize;
  size_t done = 0;
  // pwrite may write fewer bytes than asked; the loop resumes at done until the whole sector is
  // in, and EINTR retries.
  while (done < kRawSectorSize) {
    const ssize_t n = ::pwrite(fd_, raw + done, kRawSectorSize - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes is reported as a full disk.
      lastErrno_ = n < 0 ? errno : ENOSPC;
      *error = std::string("cannot write the disc's work file: ") + std::strerror(errno);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Example: a first write at LBA 0 raises sectors_ to 151.
  if (lba + 150 + 1 > sectors_) sectors_ = lba + 150 + 1;
  return true;
}

void SectorStore::Read(int32_t lba, uint8_t* raw) const {
  std::memset(raw, 0, kRawSectorSize);
  if (fd_ < 0 || lba < -150 || lba + 150 >= sectors_) return;
  const off_t offset = static_cast<off_t>(lba + 150) * kRawSectorSize;
  size_t done = 0;
  while (done < kRawSectorSize) {
    const ssize_t n = ::pread(fd_, raw + done, kRawSectorSize - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // An early stop leaves the rest of raw as the zeros from memset.
    if (n <= 0) return;  // a hole at the end reads as zeros
    done += static_cast<size_t>(n);
  }
}

void SectorStore::Clear() {
  // If truncation fails the file is dropped, and the next Write opens a fresh one, so old sectors
  // never read back.
  if (fd_ >= 0 && ::ftruncate(fd_, 0) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
  sectors_ = 0;
}

}  // namespace tonecast::burnkit::detail
