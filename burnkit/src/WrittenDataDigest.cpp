// Per-sector digests of a data track as it is written.
#include "burnkit/WrittenDataDigest.h"

#include <algorithm>
#include <cstring>

namespace tonecast::burnkit {

uint64_t WrittenDataDigest::DigestOf(const uint8_t* sector) {
  // Each 8-byte word, read in host byte order, is XORed into the state and mixed. A final multiply
  // and fold spread the high bits down.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int32_t at = 0; at < kDataSectorBytes; at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, sector + at, sizeof word);
    state ^= word;
    state *= 0xFF51AFD7ED558CCDull;  // odd: a bijection
    state ^= state >> 29;            // a bijection too
  }
  state *= 0xC4CEB9FE1A85EC53ull;
  return state ^ (state >> 32);
}

void WrittenDataDigest::Begin(int32_t firstSector) {
  // Clears both the finished digests and any half-filled sector, so Begin must be called before
  // the first Add of each track.
  firstSector_ = firstSector;
  digests_.clear();
  partial_.clear();
}

void WrittenDataDigest::Add(const void* data, uint32_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Data may arrive in any chunk size. Example: with 2048-byte sectors, Add(3000) digests one
  // sector and keeps 952 bytes, and a following Add(1096) completes the second sector.
  if (!partial_.empty()) {
    const size_t take = std::min<size_t>(length, kDataSectorBytes - partial_.size());
    partial_.insert(partial_.end(), bytes, bytes + take);
    bytes += take;
    length -= static_cast<uint32_t>(take);
    if (partial_.size() < static_cast<size_t>(kDataSectorBytes)) return;
    digests_.push_back(DigestOf(partial_.data()));
    partial_.clear();
  }
  for (; length >= static_cast<uint32_t>(kDataSectorBytes); length -= kDataSectorBytes, bytes += kDataSectorBytes) {
    digests_.push_back(DigestOf(bytes));
  }
  // Whatever is shorter than a sector waits here for the next Add.
  partial_.assign(bytes, bytes + length);
}

}  // namespace tonecast::burnkit
