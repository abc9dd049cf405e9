/*
 * Works out where a track file's burnable bytes lie and how they split into sectors. A path is
 * mapped to a kind by its lower-cased extension; OpenTrackFile opens the file, LayOutTrackFile
 * fills a TrackFileLayout from the file size and kind, and SectorsOf turns that layout into a
 * sector count. WAV files have their RIFF chunks walked: a "fmt " chunk describing CD audio must
 * come before the "data" chunk, which becomes the payload. Other kinds use a fixed header offset
 * and payload size.
 */
#include "burnkit/src/TrackFile.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace tonecast::burnkit::detail {
namespace {

constexpr uint64_t kDatHeaderBytes = 44;
// Bounds the chunk walk, so a file of many tiny chunks still ends the loop.
constexpr uint32_t kMaxRiffChunks = 4096;  // a hostile file cannot keep us walking

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint64_t FileSize(std::FILE* file) {
  struct stat info {};
  // When fstat fails or reports a negative size, the size is 0, which gives a layout with
  // dataBytes 0.
  if (::fstat(::fileno(file), &info) != 0 || info.st_size < 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

// Red Book audio only: PCM (or WAVE_FORMAT_EXTENSIBLE with the PCM sub-format),
// 2 channels, 44100 Hz, 16 bits.
bool IsCdAudioFormat(const uint8_t* fmt, uint32_t size, std::string* error) {
  if (size < 16) {
    *error = "its \"fmt \" chunk is too short";
    return false;
  }
  uint16_t tag = Le16(fmt);
  // For WAVE_FORMAT_EXTENSIBLE (0xFFFE), the real tag is the first two bytes of the sub-format
  // GUID at offset 24, which is read only when the chunk holds at least 40 bytes.
  if (tag == 0xFFFE && size >= 40) tag = Le16(fmt + 24);  // sub-format GUID starts with the tag
  const uint16_t channels = Le16(fmt + 2);
  const uint32_t rate = Le32(fmt + 4);
  const uint16_t bits = Le16(fmt + 14);
  if (tag != 1 || channels != 2 || rate != 44100 || bits != 16) {
    *error = "it is not 44.1 kHz 16-bit stereo PCM (format " + std::to_string(tag) + ", " +
             std::to_string(channels) + " channels, " + std::to_string(rate) + " Hz, " +
             std::to_string(bits) + " bits)";
    return false;
  }
  return true;
}

bool LayOutWav(std::FILE* file, uint64_t size, TrackFileLayout* layout) {
  uint8_t header[12];
  if (size < 12 || std::fseek(file, 0, SEEK_SET) != 0 || std::fread(header, 1, 12, file) != 12 ||
      std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) {
    layout->error = "it is not a RIFF WAVE file";
    return false;
  }
  bool formatSeen = false;
  uint64_t position = 12;
  // Each chunk is an 8-byte header (four-character ID, little-endian size) followed by its body;
  // the walk stops when fewer than 8 bytes remain or after kMaxRiffChunks chunks.
  for (uint32_t walked = 0; walked < kMaxRiffChunks && position + 8 <= size; ++walked) {
    uint8_t chunk[8];
    if (std::fseek(file, static_cast<long>(position), SEEK_SET) != 0 ||
        std::fread(chunk, 1, 8, file) != 8) {
      break;
    }
    const uint32_t chunkSize = Le32(chunk + 4);
    const uint64_t body = position + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t fmt[40] = {};
      // At most 40 body bytes are read, yet the check uses chunkSize, so a plain 16-byte PCM chunk
      // passes without extensible fields.
      const uint32_t want = std::min<uint32_t>(chunkSize, sizeof fmt);
      if (std::fread(fmt, 1, want, file) != want) break;
      if (!IsCdAudioFormat(fmt, chunkSize, &layout->error)) return false;
      formatSeen = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!formatSeen) {
        layout->error = "its \"data\" chunk comes before its \"fmt \" chunk";
        return false;
      }
      // A size field larger than the file (or 0xFFFFFFFF from a streamed writer)
      // means "to the end of the file".
      layout->dataOffset = body;
      // Example: a 1000-byte file whose body starts at 44 and whose size field is 0xFFFFFFFF gets
      // 956 data bytes.
      layout->dataBytes = std::min<uint64_t>(chunkSize, size - body);
      layout->payload = 2352;
      return true;
    }
    // Example: a chunk at 12 with size 17 puts the next header at 12 + 8 + 17 + 1 = 38.
    position = body + chunkSize + (chunkSize & 1);  // chunks are padded to even sizes
  }
  layout->error = formatSeen ? "it has no \"data\" chunk" : "it has no \"fmt \" chunk";
  return false;
}

}  // namespace

std::string ExtensionOf(const char* path) {
  if (path == nullptr) return {};
  // Only the last path component is searched, so "/a.b/track" has no extension and gives "".
  const char* name = std::strrchr(path, '/');
  name = name != nullptr ? name + 1 : path;
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr) return {};
  std::string extension(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

TrackFileKind KindOfExtension(const std::string& extension) {
  if (extension == "wav") return TrackFileKind::kWav;
  if (extension == "dat") return TrackFileKind::kDat;
  if (extension == "mpg" || extension == "mpeg") return TrackFileKind::kMpeg;
  if (extension == "iso") return TrackFileKind::kIso;
  return TrackFileKind::kUnknown;
}

FilePtr OpenTrackFile(const char* path) {
  if (path == nullptr) return nullptr;
  FilePtr file(std::fopen(path, "rb"));
  // A shared lock is taken without waiting and its result is not checked, so a file locked
  // exclusively elsewhere still opens.
  if (file) (void)::flock(::fileno(file.get()), LOCK_SH | LOCK_NB);
  return file;
}

bool LayOutTrackFile(std::FILE* file, TrackFileKind kind, TrackFileLayout* layout) {
  const uint64_t size = FileSize(file);
  layout->kind = kind;
  layout->error.clear();
  switch (kind) {
    case TrackFileKind::kWav:
      // LayOutWav sets the offset, byte count and payload itself, so the shared size step below is
      // skipped.
      return LayOutWav(file, size, layout);
    case TrackFileKind::kDat:
      layout->dataOffset = kDatHeaderBytes;
      layout->payload = 2352;
      break;
    case TrackFileKind::kMpeg:
      layout->dataOffset = 0;
      layout->payload = 2324;
      break;
    case TrackFileKind::kIso:
      layout->dataOffset = 0;
      layout->payload = 2048;
      break;
    // kUnknown and kRaw both take whole 2352-byte sectors from byte 0.
    default:
      layout->dataOffset = 0;
      layout->payload = 2352;
      break;
  }
  // A file no longer than its header holds nothing to write (no unsigned wrap).
  layout->dataBytes = size > layout->dataOffset ? size - layout->dataOffset : 0;
  return true;
}

int32_t SectorsOf(const TrackFileLayout& layout) {
  // Rounds up: 5000 bytes at 2352 per sector give (5000 + 2351) / 2352 = 3 sectors, the last one
  // partly filled; 0 bytes give 0.
  const uint64_t sectors = (layout.dataBytes + layout.payload - 1) / layout.payload;
  return sectors > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(sectors);
}

}  // namespace tonecast::burnkit::detail
