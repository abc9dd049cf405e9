#pragma once
// Running the built converter and the outside referees (ffmpeg, ffprobe) from
// the tests, each from an argument list.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tonecast::xcoder::testing {

struct ProcessResult {
  int exit_code = -1;  // 128 + signal number when killed
  std::string out;
  std::string err;
};

ProcessResult RunProcess(const std::vector<std::string>& arguments);

std::string XcoderPath();

// xcoder -qmor -y -i SOURCE OPTIONS... OUTPUT
ProcessResult RunXcoder(const std::string& source, const std::vector<std::string>& options, const std::string& output);

// A fresh folder under the system temp folder, removed at destruction.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string Path(const std::string& name) const { return (root_ / name).string(); }
  const std::filesystem::path& root() const { return root_; }
  // Names in the folder, sorted.
  std::vector<std::string> Names() const;

 private:
  std::filesystem::path root_;
};

// Generates a sine tone with ffmpeg (16-bit unless the extension decides).
void MakeTone(const std::string& path, double seconds, int sample_rate, int channels, double frequency = 440,
              const std::vector<std::string>& extra_output_options = {});

// One ffprobe value, e.g. ProbeValue(file, "stream=codec_name").
std::string ProbeValue(const std::string& path, const std::string& entry);
// A tag from the container or, where the format keeps tags on the stream (Ogg), the stream.
std::string ProbeTag(const std::string& path, const std::string& key);

// Stream and format fields and tags of the first audio stream in one ffprobe
// run: "codec_name", "sample_rate", "channels", "format_name", "duration"
// (the format's), and "TAG:<key>" for container and stream tags alike.
std::map<std::string, std::string> ProbeSummary(const std::string& path);

// Decoded samples as signed 16-bit interleaved (through ffmpeg).
std::vector<int16_t> DecodeS16(const std::string& path);

std::vector<unsigned char> ReadBytes(const std::string& path);

}  // namespace tonecast::xcoder::testing
