/*
 * Presents one CD audio track as a seekable WAV byte stream for libavformat's custom I/O. Open
 * opens the track through reader_, builds a 44-byte header sized from its sample count, and wires
 * Read and Seek into an AVIOContext whose opaque pointer is this object. Seek only moves
 * position_; Read serves bytes at position_ from header_ and then from whole sectors kept in
 * held_. held_sector_ and next_sector_ let sequential reads skip both rereading a sector and
 * reseeking the reader.
 */
#include "player/CdTrackStream.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <cdio/logging.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include "player/avplay.h"

namespace tonecast::player {
namespace {

// Each sample here is a stereo frame of two 16-bit values, so 4 bytes.
constexpr int64_t kSectorBytes = cdaudio::kCdSamplesPerSector * 4;
constexpr int kIoBufferBytes = 8 * static_cast<int>(kSectorBytes);

// Writes the lowest byte first, as RIFF wants: 44100 (0xAC44) in 4 bytes gives 44 AC 00 00.
void AppendLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A canonical 44-byte header of 44.1 kHz 16-bit stereo PCM.
std::string WavHeader(int64_t data_bytes) {
  const auto data = static_cast<uint32_t>(data_bytes);
  std::string header = "RIFF";
  // The RIFF size counts everything after this field: the 36 remaining header bytes plus the data.
  AppendLittleEndian(header, 36 + data, 4);
  header += "WAVEfmt ";
  AppendLittleEndian(header, 16, 4);
  AppendLittleEndian(header, 1, 2);  // PCM
  AppendLittleEndian(header, 2, 2);
  AppendLittleEndian(header, 44100, 4);
  // Bytes per second, 44100 frames × 4 bytes = 176400; then 4 bytes per frame and 16 bits per
  // sample.
  AppendLittleEndian(header, 44100 * 4, 4);
  AppendLittleEndian(header, 4, 2);
  AppendLittleEndian(header, 16, 2);
  header += "data";
  AppendLittleEndian(header, data, 4);
  return header;
}

// A host program's terminal is no place for libcdio's complaints; failures come
// back as error codes.
void DropLibraryMessage(cdio_log_level_t /*level*/, const char* /*message*/) {}

}  // namespace

CdTrackStream::~CdTrackStream() {
  if (io_ != nullptr) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
}

int CdTrackStream::Open(const cdaudio::CdaSource& source) {
  // Installed before reader_.Open so that messages raised while opening are dropped too.
  cdio_log_set_handler(DropLibraryMessage);
  std::string error;
  switch (reader_.Open(source, error)) {
    case cdaudio::CdTrackOpenStatus::kOk: break;
    case cdaudio::CdTrackOpenStatus::kNoSuchTrack: return AVP_ERROR_NO_SUCH_TRACK;
    case cdaudio::CdTrackOpenStatus::kDataTrack: return AVP_ERROR_DATA_TRACK;
    case cdaudio::CdTrackOpenStatus::kDiscUnreadable:
    case cdaudio::CdTrackOpenStatus::kSectorsMissing: return AVP_ERROR_UNREADABLE;
  }
  header_ = WavHeader(reader_.total_samples() * 4);
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  if (buffer == nullptr) return AVP_ERROR_UNREADABLE;
  // Write flag 0 and no write callback make the context read-only. Because the opaque pointer is
  // this, the object must outlive io_.
  io_ = avio_alloc_context(buffer, kIoBufferBytes, 0, this, &CdTrackStream::Read, nullptr, &CdTrackStream::Seek);
  if (io_ == nullptr) {
    // Until a context exists nobody else owns the buffer. Afterwards the destructor frees it
    // through io_->buffer.
    av_free(buffer);
    return AVP_ERROR_UNREADABLE;
  }
  return AVP_OK;
}

int64_t CdTrackStream::Size() const {
  return static_cast<int64_t>(header_.size()) + reader_.total_samples() * 4;
}

int CdTrackStream::Read(void* opaque, uint8_t* buffer, int size) {
  auto* self = static_cast<CdTrackStream*>(opaque);
  const auto header_bytes = static_cast<int64_t>(self->header_.size());
  int done = 0;
  while (done < size && self->position_ < self->Size()) {
    if (self->position_ < header_bytes) {
      // With position_ at 40 and size 100, 4 header bytes are taken, and the next pass starts at
      // sector offset 0.
      const auto take = static_cast<int>(std::min<int64_t>(header_bytes - self->position_, size - done));
      std::memcpy(buffer + done, self->header_.data() + self->position_, static_cast<size_t>(take));
      done += take;
      self->position_ += take;
      continue;
    }
    const int64_t offset = self->position_ - header_bytes;
    const int64_t sector = offset / kSectorBytes;
    if (sector != self->held_sector_) {
      // Sector indexes count from the track's first sector. The reader is only moved when this
      // sector is not the one after the last read.
      if (sector != self->next_sector_) self->reader_.Seek(self->reader_.first_sector() + static_cast<int32_t>(sector));
      std::string error;
      const int16_t* samples = self->reader_.ReadSector(error);
      if (samples == nullptr) {
        // Clearing both forces a fresh seek and read next time. Bytes already copied are returned,
        // so the error comes on the next call.
        self->next_sector_ = -1;
        self->held_sector_ = -1;
        return done > 0 ? done : AVERROR(EIO);
      }
      const auto* bytes = reinterpret_cast<const uint8_t*>(samples);
      self->held_.assign(bytes, bytes + kSectorBytes);
      self->held_sector_ = sector;
      self->next_sector_ = sector + 1;
    }
    // Offset kSectorBytes + 10 gives sector 1, within 10, and at most kSectorBytes − 10 bytes from
    // it.
    const int64_t within = offset % kSectorBytes;
    const auto take = static_cast<int>(std::min<int64_t>(kSectorBytes - within, size - done));
    std::memcpy(buffer + done, self->held_.data() + within, static_cast<size_t>(take));
    done += take;
    self->position_ += take;
  }
  // Nothing copied means position_ had reached Size().
  return done > 0 ? done : AVERROR_EOF;
}

int64_t CdTrackStream::Seek(void* opaque, int64_t offset, int whence) {
  auto* self = static_cast<CdTrackStream*>(opaque);
  // The force bit is ignored: every seek here only sets a number.
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return self->Size();
    case SEEK_SET: break;
    case SEEK_CUR: offset += self->position_; break;
    case SEEK_END: offset += self->Size(); break;
    default: return -1;
  }
  // A negative target leaves position_ unchanged. One past the end is clamped to Size(), so the
  // next Read reports end of file.
  if (offset < 0) return -1;
  self->position_ = std::min(offset, self->Size());
  return self->position_;
}

}  // namespace tonecast::player
