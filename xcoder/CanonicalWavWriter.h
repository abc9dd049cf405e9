#pragma once
// 16-bit PCM WAV with exactly a 58-byte header, the layout the CD burner reads
// track files with (it takes everything after byte 58 as audio):
//   offset  0  "RIFF", size, "WAVE"                          12 bytes
//   offset 12  "fmt ", 18, WAVEFORMATEX with cbSize 0         26 bytes
//   offset 38  "fact", 4, sample frames                       12 bytes
//   offset 50  "data", size                                    8 bytes
#include <cstdint>
#include <cstdio>
#include <string>

namespace tonecast::xcoder {

inline constexpr uint32_t kCanonicalWavHeaderBytes = 58;

class CanonicalWavWriter {
 public:
  CanonicalWavWriter() = default;
  ~CanonicalWavWriter();
  CanonicalWavWriter(const CanonicalWavWriter&) = delete;
  CanonicalWavWriter& operator=(const CanonicalWavWriter&) = delete;

  bool Open(const std::string& path, int channels, int sample_rate, std::string& error);
  // Interleaved signed 16-bit samples, native (little-endian) order.
  bool Write(const int16_t* samples, int frames, std::string& error);
  // Fills in the sizes and closes the file.
  bool Finish(std::string& error);

 private:
  std::FILE* file_ = nullptr;
  int channels_ = 0;
  int sample_rate_ = 0;
  uint64_t frames_written_ = 0;
  uint64_t writeback_started_bytes_ = 0;  // of the audio, handed to the disk's writeback so far
};

}  // namespace tonecast::xcoder
