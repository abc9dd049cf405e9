/*
 * Test helpers that give each test its own folder, deleted with all its contents by the
 * destructor, and that read or write whole files byte for byte. Copying is deleted so that only
 * one object ever deletes a folder.
 */
#pragma once
// A fresh folder under the system temporary folder, removed with the object.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tonecast::testing {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tonecast-test-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in the pattern's own buffer, so on success pattern holds the
    // name of the created folder.
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileText(const std::filesystem::path& path, const std::string& text) {
  // Missing parent folders are created first, so a nested name such as a/b/file can be written in
  // one call.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace tonecast::testing
