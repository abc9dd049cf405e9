/*
 * Writes 16-bit interleaved PCM as a WAV file with fmt, fact and data chunks. Open writes a header
 * claiming zero frames, Write appends samples and counts frames, and Finish seeks back, rewrites
 * the header with the final count and closes the file, so calls must come in that order. Write
 * refuses any data that would overflow the 32-bit RIFF sizes, and starts kernel writeback every 8
 * MiB as the file grows.
 */
#include "xcoder/CanonicalWavWriter.h"

#include <fcntl.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>

namespace tonecast::xcoder {
namespace {

// Samples go to the file byte for byte as they lie in memory; only the header fields are put in
// little-endian order explicitly.
static_assert(std::endian::native == std::endian::little, "WAV samples are written as they lie in memory");

// RIFF sizes are 32-bit: the data chunk must leave room for the header.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kCanonicalWavHeaderBytes;

// Puts the value least significant byte first, the WAV byte order, whatever the host's order.
void PutU16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Every rate and size follows from 2 bytes per sample: 2 channels at 44100 Hz give block_align 4
// and a byte rate of 176400. The 32-bit cast of the data size cannot wrap because Write keeps the
// total under kMaxDataBytes.
std::array<uint8_t, kCanonicalWavHeaderBytes> BuildHeader(int channels, int sample_rate, uint64_t frames) {
  const uint32_t block_align = static_cast<uint32_t>(channels) * 2;
  const uint32_t data_bytes = static_cast<uint32_t>(frames * block_align);
  std::array<uint8_t, kCanonicalWavHeaderBytes> header{};
  uint8_t* h = header.data();
  std::memcpy(h + 0, "RIFF", 4);
  PutU32(h + 4, kCanonicalWavHeaderBytes - 8 + data_bytes);
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  // The fmt chunk is 18 bytes because it includes the cbSize field at offset 36.
  PutU32(h + 16, 18);
  PutU16(h + 20, 1);  // WAVE_FORMAT_PCM
  PutU16(h + 22, static_cast<uint32_t>(channels));
  PutU32(h + 24, static_cast<uint32_t>(sample_rate));
  PutU32(h + 28, static_cast<uint32_t>(sample_rate) * block_align);
  PutU16(h + 32, block_align);
  PutU16(h + 34, 16);
  PutU16(h + 36, 0);  // cbSize
  std::memcpy(h + 38, "fact", 4);
  PutU32(h + 42, 4);
  PutU32(h + 46, static_cast<uint32_t>(frames));
  std::memcpy(h + 50, "data", 4);
  PutU32(h + 54, data_bytes);
  return header;
}

std::string WriteFailure() { return std::string("cannot write the output: ") + std::strerror(errno); }

constexpr uint64_t kWritebackStepBytes = 8 << 20;

}  // namespace

CanonicalWavWriter::~CanonicalWavWriter() {
  if (file_) std::fclose(file_);
}

bool CanonicalWavWriter::Open(const std::string& path, int channels, int sample_rate, std::string& error) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error = "cannot open the output: " + std::string(std::strerror(errno));
    return false;
  }
  channels_ = channels;
  sample_rate_ = sample_rate;
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
  const auto header = BuildHeader(channels_, sample_rate_, 0);
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
    error = WriteFailure();
    return false;
  }
  return true;
}

bool CanonicalWavWriter::Write(const int16_t* samples, int frames, std::string& error) {
  const uint64_t bytes = static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels_) * 2;
  // Checks the total after this write before any byte goes out, so a refused call leaves the file
  // and the count unchanged.
  if ((frames_written_ + static_cast<uint64_t>(frames)) * static_cast<uint64_t>(channels_) * 2 > kMaxDataBytes) {
    error = "the output would exceed the 4 GiB limit of a WAV file";
    return false;
  }
  if (std::fwrite(samples, 1, bytes, file_) != bytes) {
    error = WriteFailure();
    return false;
  }
  frames_written_ += static_cast<uint64_t>(frames);
  // The output is flushed to disk before it is named; writing back as it grows,
  // instead of all of it at that moment, lets the disk work while we read.
  const uint64_t written_bytes = frames_written_ * static_cast<uint64_t>(channels_) * 2;
  // Writeback starts only after fflush has handed the buffered bytes to the kernel. The range
  // starts past the header and covers only the bytes not yet sent, and SYNC_FILE_RANGE_WRITE does
  // not wait for the disk.
  if (written_bytes - writeback_started_bytes_ >= kWritebackStepBytes && std::fflush(file_) == 0) {
    sync_file_range(fileno(file_), static_cast<off64_t>(kCanonicalWavHeaderBytes + writeback_started_bytes_),
                    static_cast<off64_t>(written_bytes - writeback_started_bytes_), SYNC_FILE_RANGE_WRITE);
    writeback_started_bytes_ = written_bytes;
  }
  return true;
}

bool CanonicalWavWriter::Finish(std::string& error) {
  const auto header = BuildHeader(channels_, sample_rate_, frames_written_);
  // The stdio buffer is flushed first, so the remaining samples reach the file before the seek
  // back to offset 0.
  const bool written = std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0 &&
                       std::fwrite(header.data(), 1, header.size(), file_) == header.size();
  if (!written) error = WriteFailure();
  // The file is closed even after a failed header write, and file_ is cleared so the destructor
  // does not close it again. An earlier write error keeps its message.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (written && !closed) error = WriteFailure();
  return written && closed;
}

}  // namespace tonecast::xcoder
