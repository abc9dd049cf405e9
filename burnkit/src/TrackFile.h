#pragma once
// How a track file's bytes become sectors: where its audio or payload starts, how
// many bytes of it there are, and the payload of one sector.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace tonecast::burnkit::detail {

enum class TrackFileKind { kUnknown, kWav, kDat, kMpeg, kIso, kRaw };

struct TrackFileLayout {
  TrackFileKind kind = TrackFileKind::kUnknown;
  uint64_t dataOffset = 0;  // first byte written
  uint64_t dataBytes = 0;   // bytes written from dataOffset (0: nothing beyond the header)
  uint32_t payload = 2352;  // input bytes per sector
  std::string error;        // why the file cannot be burned ("" when it can)
};

// The text after the last '.' of the file name, lower-cased ("" when none).
std::string ExtensionOf(const char* path);
TrackFileKind KindOfExtension(const std::string& extension);

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens the file for reading; the lock taken keeps writers of the file out while a
// burn reads it (advisory, like the original's share mode).
FilePtr OpenTrackFile(const char* path);

// Lays out an open file of the given kind. "wav": the RIFF "data" chunk of a
// 44.1 kHz 16-bit stereo PCM file; "dat": 44 header bytes; "mpg"/"mpeg": 2324-byte
// payloads; any other: 2352-byte payloads from byte 0.
bool LayOutTrackFile(std::FILE* file, TrackFileKind kind, TrackFileLayout* layout);

// Sectors of a laid-out file: ceil(dataBytes / payload), capped to what an int holds.
int32_t SectorsOf(const TrackFileLayout& layout);

}  // namespace tonecast::burnkit::detail
