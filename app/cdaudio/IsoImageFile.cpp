// The image goes to a temporary file beside the target, is flushed to disk and
// only then renamed over the target.
#include "app/cdaudio/IsoImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tonecast::cdaudio {
namespace {

class FileImageSink final : public burnkit::IImageSink {
 public:
  explicit FileImageSink(int fd) : fd_(fd) { buffer_.reserve(kBufferBytes); }

  bool Write(const void* data, uint32_t length) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + length);
    return buffer_.size() < kBufferBytes || Drain();
  }
  bool Drain() {
    size_t done = 0;
    while (done < buffer_.size()) {
      const ssize_t wrote = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        error_ = std::strerror(wrote < 0 ? errno : ENOSPC);
        return false;
      }
      done += static_cast<size_t>(wrote);
    }
    buffer_.clear();
    return true;
  }
  const std::string& error() const { return error_; }

 private:
  static constexpr size_t kBufferBytes = 1 << 20;
  int fd_;
  std::vector<uint8_t> buffer_;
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
  if (ok && !sink.Drain()) {
    ok = false;
    reason = "writing the image failed: " + sink.error();
  }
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
