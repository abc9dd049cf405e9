#pragma once
// One program per user session: an exclusive lock on a file in $XDG_RUNTIME_DIR
// stands for the named mutex "cd-burner". The lock is held while the object lives
// and released by the kernel when the process ends, however it ends.
#include <filesystem>

namespace tonecast::ui {

class SingleInstance {
 public:
  // Tries once, without waiting.
  explicit SingleInstance(const std::filesystem::path& lock_file = DefaultLockFile());
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // False when another program holds the lock (or the file cannot be opened).
  bool Acquired() const { return fd_ >= 0; }

  // $XDG_RUNTIME_DIR/cd-burner.lock (else $TMPDIR/cd-burner-<uid>.lock).
  static std::filesystem::path DefaultLockFile();

 private:
  int fd_ = -1;
};

}  // namespace tonecast::ui
