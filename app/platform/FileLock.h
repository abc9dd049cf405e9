#pragma once
// An exclusive advisory lock on a lock file (flock), held for the lifetime of the
// object. flock locks belong to an open file description, so two threads of one
// process that each construct a FileLock exclude each other just as two processes do.
#include <filesystem>

namespace tonecast::platform {

class FileLock {
 public:
  // Creates the lock file (and its folder) when needed, then blocks until the lock
  // is held. When the file can be neither created nor opened, the object holds
  // nothing: check Held().
  explicit FileLock(const std::filesystem::path& lock_file);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace tonecast::platform
