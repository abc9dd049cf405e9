/*
 * Gives each test its own empty folder under the system temp directory and removes it again when
 * the test ends, ignoring any error on removal. The folder name joins the process id with a
 * counter shared by every instance in the process, so tests in one run and runs side by side get
 * different folders. Write creates any missing subfolders and stores the bytes exactly, then
 * returns the full path.
 */
#pragma once
// A scratch folder per test for cue sheets and the files they name.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tonecast::cdaudio::testing {

class ScratchFolder {
 public:
  ScratchFolder() {
    // The counter is atomic so that folders made on different threads still get different numbers.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("tonecast-cue-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Clears anything left over from an earlier process that had the same id and count.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  std::filesystem::path Write(const std::string& name, std::string_view bytes) const {
    std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    // Binary mode keeps line ends as given, which the CRLF and byte-exact tests need.
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace tonecast::cdaudio::testing
