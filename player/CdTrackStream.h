#pragma once
// A CD track ("<drive or image.cue>/TrackNN.cda") as a WAV stream that FFmpeg
// demuxes through a custom I/O context: the track's audio is read through the
// shared CD track reader (libcdio-paranoia), sector by sector as FFmpeg asks, and
// seeking moves the reader.
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avio.h>
}

#include "app/cdaudio/CdTrackReader.h"

namespace tonecast::player {

class CdTrackStream {
 public:
  CdTrackStream() = default;
  ~CdTrackStream();
  CdTrackStream(const CdTrackStream&) = delete;
  CdTrackStream& operator=(const CdTrackStream&) = delete;

  // Returns AVP_OK or an avp_error code.
  int Open(const cdaudio::CdaSource& source);
  // Owned by the stream; it must outlive the format context that reads it.
  AVIOContext* Io() const { return io_; }

 private:
  static int Read(void* opaque, uint8_t* buffer, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);
  int64_t Size() const;

  cdaudio::CdTrackReader reader_;
  std::string header_;  // the WAV header in front of the samples
  AVIOContext* io_ = nullptr;
  int64_t position_ = 0;  // in the stream's bytes
  // The sector last read (index from the track's first sector) and its bytes.
  int64_t held_sector_ = -1;
  std::vector<uint8_t> held_;
  int64_t next_sector_ = -1;  // where the reader stands, -1 when it must seek
};

}  // namespace tonecast::player
