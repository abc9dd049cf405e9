// The image goes to a temporary file beside the target, is flushed to disk and
// only then renamed over the target.
#include "app/cdaudio/IsoImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tonecast::cdaudio {
namespace {

// Writes each piece straight to the file and starts the disk writing of every
// 16 MiB as soon as it is complete, so that the final fsync has little left to
// wait for and reading the sources overlaps with the disk writing.
class FileImageSink final : public burnkit::IImageSink {
 public:
  explicit FileImageSink(int fd) : fd_(fd) {}

  bool Write(const void* data, uint32_t length) override {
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
    written_ += length;
    if (written_ - flushedFrom_ >= kWritebackBytes) {
      ::sync_file_range(fd_, static_cast<off_t>(flushedFrom_), static_cast<off_t>(written_ - flushedFrom_),
                        SYNC_FILE_RANGE_WRITE);
      flushedFrom_ = written_;
    }
    return true;
  }
  const std::string& error() const { return error_; }

 private:
  static constexpr uint64_t kWritebackBytes = 16u << 20;
  int fd_;
  uint64_t written_ = 0;
  uint64_t flushedFrom_ = 0;
  std::string error_;
};

}  // namespace

bool WriteIsoImageFile(burnkit::ITree* tree, const std::string& path, std::string* error) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    *error = "cannot create a file in " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  ::fchmod(fd, 0644);
  FileImageSink sink(fd);
  std::string reason;
  bool ok = burnkit::StreamISOImage(tree, &sink, &reason) == 1;
  if (!ok && reason == "writing the image failed" && !sink.error().empty()) reason += ": " + sink.error();
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    reason = std::string("writing the image failed: ") + std::strerror(errno);
  }
  ::close(fd);
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    reason = "cannot save " + path + ": " + std::strerror(errno);
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    *error = reason;
  }
  return ok;
}

}  // namespace tonecast::cdaudio
