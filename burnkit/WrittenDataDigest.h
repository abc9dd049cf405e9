#pragma once
// What a data track's sectors held as they were handed to the recorder: one 64-bit
// digest per 2048-byte sector, taken while the image streams out. Verification reads
// the track back and compares against these, since an image made again would carry
// other dates than the one written.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "burnkit/BurnkitApi.h"

namespace tonecast::burnkit {

inline constexpr int32_t kDataSectorBytes = 2048;

class BURNKIT_API WrittenDataDigest {
 public:
  // Starts over for a track whose first sector lies at disc address `firstSector`.
  void Begin(int32_t firstSector);
  // The next bytes of the track, in the order they were written; each sector is
  // digested once complete.
  void Add(const void* data, uint32_t length);
  int32_t FirstSector() const { return firstSector_; }
  // Complete sectors recorded so far.
  int32_t SectorCount() const { return static_cast<int32_t>(digests_.size()); }
  uint64_t SectorDigest(int32_t index) const { return digests_[static_cast<std::size_t>(index)]; }
  // The digest of one 2048-byte sector. Every step mixes the state through a
  // bijection, so two sectors that differ in a single 8-byte word never collide.
  static uint64_t DigestOf(const uint8_t* sector);

 private:
  int32_t firstSector_ = 0;
  std::vector<uint64_t> digests_;
  std::vector<uint8_t> partial_;  // the bytes of a sector not yet complete
};

}  // namespace tonecast::burnkit
