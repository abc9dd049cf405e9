#pragma once
// Reading one audio track of a CD through libcdio-paranoia (overlapped reads,
// verification, jitter correction and re-reads), from a drive or from a BIN/CUE
// image that libcdio opens as a drive. The converter and the player both read CD
// tracks through it.
#include <cstdint>
#include <memory>
#include <string>

#include "app/cdaudio/AccurateRip.h"
#include "app/cdaudio/CdaSource.h"

namespace tonecast::cdaudio {

inline constexpr int32_t kCdSamplesPerSector = kAccurateRipFramesPerSector;  // stereo frames

enum class CdTrackOpenStatus {
  kOk,
  kDiscUnreadable,  // no disc, no table of contents, or no audio reading
  kNoSuchTrack,
  kDataTrack,
  kSectorsMissing,  // an image's data file ends inside the track
};

class CdTrackReader {
 public:
  CdTrackReader();
  ~CdTrackReader();
  CdTrackReader(const CdTrackReader&) = delete;
  CdTrackReader& operator=(const CdTrackReader&) = delete;

  // Opens the disc and checks that the track is there and holds audio (and, for
  // an image, that its data file holds every sector of the track). On failure,
  // `error` says why.
  CdTrackOpenStatus Open(const CdaSource& source, std::string& error);

  int track() const { return track_; }
  // The sectors a copy of the track holds: its own pregap, if the disc tells it,
  // up to the next track's pregap.
  int32_t first_sector() const { return first_sector_; }
  int32_t last_sector() const { return last_sector_; }
  // The track by the table of contents (INDEX 01 to the next INDEX 01), which its
  // AccurateRip checksums cover; reading may go on to its end.
  int32_t toc_first() const { return toc_first_; }
  int32_t toc_last() const { return toc_last_; }
  // False when the end of the table-of-contents extent cannot be read (a cut
  // image): the track itself still can.
  bool toc_end_readable() const { return toc_end_readable_; }
  DiscEdge edge() const { return edge_; }
  int64_t total_samples() const {
    return static_cast<int64_t>(last_sector_ - first_sector_ + 1) * kCdSamplesPerSector;
  }

  // The next ReadSector returns `sector`.
  void Seek(int32_t sector);
  // The next sector's 588 stereo frames of 16-bit little-endian samples, valid until
  // the next call; nullptr with `error` naming the sector when it stays unreadable.
  const int16_t* ReadSector(std::string& error);

 private:
  struct Disc;
  std::unique_ptr<Disc> disc_;
  int track_ = 0;
  int32_t first_sector_ = 0;
  int32_t last_sector_ = -1;
  int32_t toc_first_ = 0;
  int32_t toc_last_ = -1;
  bool toc_end_readable_ = true;
  DiscEdge edge_ = DiscEdge::kNone;
  int32_t next_sector_ = 0;
};

}  // namespace tonecast::cdaudio
