// The image goes to a temporary file beside the target and is renamed over it
// when complete. An image that replaces an existing file is flushed to disk
// before the rename, so that a system crash cannot cost the user the old image
// without giving the new one. A new image is left to the system's writeback, as
// copying tools and other image builders leave their output: a system crash
// before it reaches the disk can only cost that new file.
#include "app/cdaudio/IsoImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/cdaudio/BurnTextIds.h"
#include "app/config/TranslatedText.h"

namespace tonecast::cdaudio {
namespace {

class FileImageSink final : public burnkit::IImageSink {
 public:
  FileImageSink(int fd, bool startWriteback, const IsoImageFileWatch& watch)
      : fd_(fd), startWriteback_(startWriteback), watch_(watch) {}

  bool Write(const void* data, uint32_t length) override {
    if (Stopped()) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < length) {
      const ssize_t wrote = ::write(fd_, bytes + done, length - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        error_ = std::strerror(wrote < 0 ? errno : ENOSPC);
        return false;
      }
      done += static_cast<size_t>(wrote);
    }
    Advance(length);
    return true;
  }

  // File data is copied inside the kernel (one copy from the page cache instead
  // of two through a buffer). Where the system cannot copy between these two
  // files (another file system, an old kernel) the streamer reads the rest.
  int64_t CopyFromFile(int source, uint64_t length) override {
    if (!copyWorks_) return 0;
    uint64_t copied = 0;
    while (copied < length) {
      if (Stopped()) return -1;
      // In steps, so that progress and a stop are seen within a large file.
      const uint64_t step = std::min<uint64_t>(length - copied, kWatchBytes);
      const ssize_t got = ::copy_file_range(source, nullptr, fd_, nullptr, step, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) {
        error_ = std::strerror(errno);
        return -1;
      }
      if (got < 0 && (errno == ENOSYS || errno == EOPNOTSUPP)) copyWorks_ = false;
      // EXDEV, EINVAL, EIO and the like, or the source ended: the streamer reads
      // on and reports a source that fails or ended early itself.
      if (got <= 0) break;
      copied += static_cast<uint64_t>(got);
      Advance(static_cast<uint64_t>(got));
    }
    return static_cast<int64_t>(copied);
  }

  const std::string& error() const { return error_; }
  uint64_t written() const { return written_; }

 private:
  // When the image will be flushed at the end, the disk writing of every 16 MiB
  // starts as soon as it is complete, so that the final fsync has little left to
  // wait for and reading the sources overlaps with the disk writing.
  void Advance(uint64_t length) {
    written_ += length;
    if (watch_.progress && written_ - reported_ >= kWatchBytes) {
      reported_ = written_;
      watch_.progress(written_);
    }
    if (startWriteback_ && written_ - flushedFrom_ >= kWritebackBytes) {
      ::sync_file_range(fd_, static_cast<off_t>(flushedFrom_), static_cast<off_t>(written_ - flushedFrom_),
                        SYNC_FILE_RANGE_WRITE);
      flushedFrom_ = written_;
    }
  }

  bool Stopped() {
    if (watch_.stop == nullptr || !watch_.stop->load()) return false;
    error_ = "stopped";
    return true;
  }

  static constexpr uint64_t kWritebackBytes = 16u << 20;
  static constexpr uint64_t kWatchBytes = 8u << 20;
  int fd_;
  bool startWriteback_;
  const IsoImageFileWatch& watch_;
  uint64_t reported_ = 0;
  bool copyWorks_ = true;
  uint64_t written_ = 0;
  uint64_t flushedFrom_ = 0;
  std::string error_;
};

// What stopped the streamer, said to the user; `sinkError` is why the file refused a write.
std::string StreamFailureText(const burnkit::IsoStreamFailure& failure, const std::string& sinkError) {
  switch (failure.fault) {
    case burnkit::kIsoSinkFailed:
      return sinkError.empty() ? config::TranslatedText(burn_text::kImageWriteFailed)
                               : config::TranslatedText(burn_text::kImageWriteFailedBecause, {sinkError});
    case burnkit::kIsoLayoutFailed:
      return config::TranslatedText(burn_text::kDataDiscCannotBeLaidOut);
    case burnkit::kIsoFileUnopenable:
      return config::TranslatedText(burn_text::kImageSourceUnopenable, {failure.path, failure.detail});
    case burnkit::kIsoFileChangedSize:
      return config::TranslatedText(burn_text::kImageSourceChangedSize, {failure.path});
    case burnkit::kIsoFileReadFailed:
      return failure.detail.empty() ? config::TranslatedText(burn_text::kImageSourceShorter, {failure.path})
                                    : config::TranslatedText(burn_text::kImageSourceUnreadable, {failure.path, failure.detail});
    default:
      return config::TranslatedText(burn_text::kImageTreeUnusable);
  }
}

}  // namespace

bool WriteIsoImageFile(burnkit::ITree* tree, const std::string& path, std::string* error,
                       const IsoImageFileWatch& watch) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  struct stat existing {};
  const bool replacing = ::lstat(path.c_str(), &existing) == 0;
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    *error = config::TranslatedText(burn_text::kImageCannotCreate, {folder.string(), std::strerror(errno)});
    return false;
  }
  ::fchmod(fd, 0644);
  FileImageSink sink(fd, replacing, watch);
  burnkit::IsoStreamFailure failure;
  bool ok = burnkit::StreamISOImage(tree, &sink, &failure) == 1;
  std::string reason = ok ? std::string() : StreamFailureText(failure, sink.error());
  if (!ok && watch.stop != nullptr && watch.stop->load()) {
    reason = config::TranslatedText(replacing ? burn_text::kImageStoppedKept : burn_text::kImageStoppedNotWritten, {path});
  }
  if (ok && watch.progress) watch.progress(sink.written());
  if (ok && replacing && ::fsync(fd) != 0) {
    ok = false;
    reason = config::TranslatedText(burn_text::kImageWriteFailedBecause, {std::strerror(errno)});
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    reason = config::TranslatedText(burn_text::kImageWriteFailedBecause, {std::strerror(errno)});
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    reason = config::TranslatedText(burn_text::kImageCannotSave, {path, std::strerror(errno)});
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    *error = reason;
  }
  return ok;
}

}  // namespace tonecast::cdaudio
