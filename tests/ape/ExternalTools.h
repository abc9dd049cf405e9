#pragma once
// Runs the outside referees (ffmpeg, ffprobe, jmac) from argument lists and
// reads what they produce, for the Monkey's Audio tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tonecast::xcoder::ape::testing {

struct ToolResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs `args` (args[0] found on PATH) with no input; stdout and stderr captured.
ToolResult RunTool(const std::vector<std::string>& args);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// A scratch folder removed with its contents at the end of the scope.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// CRC-32 of a byte string, for short failure messages on large buffers.
std::uint32_t Checksum(const std::string& bytes);

std::string PcmBytes(const std::vector<std::int16_t>& samples);

}  // namespace tonecast::xcoder::ape::testing
