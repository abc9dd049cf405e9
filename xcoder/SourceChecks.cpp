#include "xcoder/SourceChecks.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace tonecast::xcoder {
namespace {

// Chunks before "data" are few and small in real files; the walk is bounded so
// that a hostile file cannot make it long.
constexpr int kMaxChunksBeforeData = 64;
// Writers that stream a WAV leave the size unknown with one of these.
constexpr uint32_t kUnknownSizeZero = 0;
constexpr uint32_t kUnknownSizeAllOnes = 0xFFFFFFFFu;

uint32_t ReadU32(const unsigned char* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

}  // namespace

bool CheckSourceFile(const std::string& path, std::string& error) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    error = "the source cannot be opened: " + path + " (" + std::strerror(errno) + ")";
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    error = "the source is a folder, not a media file: " + path;
    return false;
  }
  if (S_ISREG(status.st_mode) && status.st_size == 0) {
    error = "the source file is empty: " + path;
    return false;
  }
  return true;
}

bool CheckWavNotTruncated(const std::string& path, std::string& error) {
  // Only a regular file has a size to hold the header to; a pipe is read once.
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return true;
  std::ifstream file(path, std::ios::binary);
  unsigned char riff[12];
  if (!file.read(reinterpret_cast<char*>(riff), sizeof riff)) return true;
  if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return true;
  file.seekg(0, std::ios::end);
  const uint64_t file_size = static_cast<uint64_t>(file.tellg());
  uint64_t offset = 12;
  for (int i = 0; i < kMaxChunksBeforeData && offset + 8 <= file_size; ++i) {
    unsigned char chunk[8];
    file.seekg(static_cast<std::streamoff>(offset));
    if (!file.read(reinterpret_cast<char*>(chunk), sizeof chunk)) return true;
    const uint32_t size = ReadU32(chunk + 4);
    if (std::memcmp(chunk, "data", 4) == 0) {
      if (size == kUnknownSizeZero || size == kUnknownSizeAllOnes) return true;
      const uint64_t present = file_size - offset - 8;
      if (present >= size) return true;
      error = "the source is truncated: its WAV header announces " + std::to_string(size) +
              " bytes of audio, the file holds " + std::to_string(present);
      return false;
    }
    offset += 8 + static_cast<uint64_t>(size) + (size & 1);
  }
  return true;
}

}  // namespace tonecast::xcoder
