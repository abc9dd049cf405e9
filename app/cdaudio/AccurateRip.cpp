/*
 * Computes the AccurateRip v1 and v2 checksums of a track as its PCM arrives in pieces, derives
 * the disc identifiers from track start sectors, reads the binary answer file into blocks, and
 * judges one track against those blocks. AccurateRipChecksum needs the track's full length and
 * edge before any data, since the last counted frame depends on them; Add is then called with the
 * samples in playing order and V1/V2 read the running sums. JudgeTrack brings the three together:
 * the parsed answer, the ids from ComputeAccurateRipDiscIds and the two checksums.
 */
#include "app/cdaudio/AccurateRip.h"

#include <algorithm>
#include <cstdio>

namespace tonecast::cdaudio {
namespace {

// 2940 frames, five sectors; as first_counted_ it skips frames 1 to 2939 of a first track, and a
// last track stops counting 2940 frames before its end.
constexpr uint64_t kEdgeFrames = 5 * kAccurateRipFramesPerSector;
// Sizes of a block header and of one track entry in the answer file; the parser advances offset by
// exactly these.
constexpr std::size_t kBlockHeaderBytes = 13;
constexpr std::size_t kTrackEntryBytes = 9;

// Starts at offset+3 and shifts each earlier byte in below it, so the byte at offset ends lowest:
// bytes 01 02 03 04 give 0x04030201. The caller has checked that all four bytes are in range.
uint32_t ReadLittleEndian32(std::string_view bytes, std::size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[offset + static_cast<std::size_t>(i)]);
  return value;
}

}  // namespace

// With the last-track bit set, a track of 10000 frames counts up to frame 7060, and one of 2940
// frames or fewer gets last_counted_ 0 so nothing counts; with no bit set the range is 1 to
// total_frames.
AccurateRipChecksum::AccurateRipChecksum(uint64_t total_frames, DiscEdge edge)
    : first_counted_((static_cast<unsigned>(edge) & 1U) != 0 ? kEdgeFrames : 1),
      last_counted_((static_cast<unsigned>(edge) & 2U) != 0
                        ? (total_frames > kEdgeFrames ? total_frames - kEdgeFrames : 0)
                        : total_frames),
      total_(total_frames) {}

void AccurateRipChecksum::Add(std::span<const int16_t> interleaved) {
  // Frames are size/2, so a trailing odd sample is not used; anything past total_ is cut, so
  // position_ never exceeds total_.
  const uint64_t frames = std::min<uint64_t>(interleaved.size() / 2, total_ - position_);
  // Frame numbers of this piece that count: [from, to], both 1-based.
  const uint64_t from = std::max(position_ + 1, first_counted_);
  // When the piece lies wholly outside the counted range, from exceeds to and the loop adds
  // nothing, though position_ still advances: a first track's piece of 1000 frames at position_ 0
  // gives from 2940, to 1000.
  const uint64_t to = std::min(position_ + frames, last_counted_);
  uint32_t low = 0;
  uint32_t high = 0;
  for (uint64_t number = from; number <= to; ++number) {
    // Maps the 1-based frame number back into this piece: frame position_+1 is sample pair 0.
    const std::size_t index = 2 * static_cast<std::size_t>(number - position_ - 1);
    // Going through uint16_t keeps a negative sample from sign-extending into the other channel's
    // half; left fills the low 16 bits.
    const uint32_t word = static_cast<uint32_t>(static_cast<uint16_t>(interleaved[index])) |
                          static_cast<uint32_t>(static_cast<uint16_t>(interleaved[index + 1])) << 16;
    // Frame 3 with left 2 and right 1 gives word 0x00010002 and product 0x30006: low half 0x30006,
    // high half 0.
    const uint64_t product = static_cast<uint64_t>(word) * number;
    // Both sums wrap modulo 2^32 as unsigned arithmetic does; V2 is v1_ plus the high sum, formed
    // when read.
    low += static_cast<uint32_t>(product);
    high += static_cast<uint32_t>(product >> 32);
  }
  v1_ += low;
  high_sum_ += high;
  position_ += frames;
}

std::string ChecksumHex(uint32_t checksum) {
  char text[9];
  // Eight lowercase hex digits and the terminator fill the nine bytes exactly.
  std::snprintf(text, sizeof text, "%08x", checksum);
  return text;
}

AccurateRipDiscIds ComputeAccurateRipDiscIds(std::span<const int32_t> track_start_lsns, int32_t leadout_lsn,
                                             uint32_t cddb_id) {
  AccurateRipDiscIds ids;
  ids.track_count = static_cast<uint8_t>(track_start_lsns.size());
  ids.cddb_id = cddb_id;
  uint32_t number = 0;
  for (const int32_t lsn : track_start_lsns) {
    // Negative LSNs count as 0.
    const auto offset = static_cast<uint32_t>(std::max(0, lsn));
    ++number;
    ids.id1 += offset;
    // Each start is weighted by its 1-based number, a start of 0 taken as 1. Tracks at 0 and 1000
    // with lead-out 5000: id1 = 0+1000+5000 = 6000, id2 = 1·1 + 1000·2 + 5000·3 = 17001.
    ids.id2 += std::max<uint32_t>(offset, 1) * number;
  }
  const auto leadout = static_cast<uint32_t>(std::max(0, leadout_lsn));
  ids.id1 += leadout;
  // The lead-out takes the number after the last track.
  ids.id2 += leadout * (number + 1);
  return ids;
}

std::optional<AccurateRipAnswer> ParseAccurateRipAnswer(std::string_view bytes, AccurateRipAnswerError& error) {
  // Stores the fault and offset and yields nullopt, so each refusal is a single return; only the
  // cut-header refusal passes an offset, the rest report 0.
  const auto refuse = [&error](AccurateRipAnswerFault fault, std::size_t offset = 0) {
    error = AccurateRipAnswerError{fault, offset};
    return std::nullopt;
  };
  // Cleared first, so a successful parse leaves fault kNone.
  error = AccurateRipAnswerError{};
  if (bytes.empty()) return refuse(AccurateRipAnswerFault::kEmpty);
  if (bytes.size() > kMaxAccurateRipAnswerBytes) return refuse(AccurateRipAnswerFault::kTooLarge);
  AccurateRipAnswer answer;
  std::size_t offset = 0;
  // Each pass reads one whole block; the size checks keep every read inside bytes, so the loop
  // stops exactly at the end. A 2-track block takes 13 + 2·9 = 31 bytes.
  while (offset < bytes.size()) {
    // Fewer than 13 bytes left, including stray bytes after the last full block, refuse the whole
    // file.
    if (bytes.size() - offset < kBlockHeaderBytes) return refuse(AccurateRipAnswerFault::kCutInBlockHeader, offset);
    AccurateRipBlock block;
    block.ids.track_count = static_cast<uint8_t>(bytes[offset]);
    block.ids.id1 = ReadLittleEndian32(bytes, offset + 1);
    block.ids.id2 = ReadLittleEndian32(bytes, offset + 5);
    block.ids.cddb_id = ReadLittleEndian32(bytes, offset + 9);
    offset += kBlockHeaderBytes;
    if (block.ids.track_count == 0) return refuse(AccurateRipAnswerFault::kBlockWithoutTracks);
    // At most 255 × 9 = 2295 bytes, so the product cannot overflow.
    const std::size_t entries_bytes = block.ids.track_count * kTrackEntryBytes;
    if (bytes.size() - offset < entries_bytes) return refuse(AccurateRipAnswerFault::kCutInTrackList);
    block.tracks.reserve(block.ids.track_count);
    for (int track = 0; track < block.ids.track_count; ++track) {
      AccurateRipTrackEntry entry;
      entry.confidence = static_cast<uint8_t>(bytes[offset]);
      entry.checksum = ReadLittleEndian32(bytes, offset + 1);
      entry.frame450_checksum = ReadLittleEndian32(bytes, offset + 5);
      block.tracks.push_back(entry);
      offset += kTrackEntryBytes;
    }
    answer.blocks.push_back(std::move(block));
  }
  return answer;
}

AccurateRipVerdict JudgeTrack(const AccurateRipAnswer& answer, const AccurateRipDiscIds& disc, int track,
                              uint32_t v1, uint32_t v2) {
  AccurateRipVerdict verdict;
  // Track numbers below 1 get the default verdict: not accurate, confidence 0.
  if (track < 1) return verdict;
  for (const AccurateRipBlock& block : answer.blocks) {
    // A block counts only when all four ids equal the disc's.
    if (block.ids.track_count != disc.track_count || block.ids.id1 != disc.id1 || block.ids.id2 != disc.id2 ||
        block.ids.cddb_id != disc.cddb_id)
      continue;
    if (static_cast<std::size_t>(track) > block.tracks.size()) continue;
    const AccurateRipTrackEntry& entry = block.tracks[static_cast<std::size_t>(track) - 1];
    // A block for this disc whose entry matches neither checksum leaves the verdict unchanged.
    if (entry.checksum != v1 && entry.checksum != v2) continue;
    verdict.accurate = true;
    // The highest confidence wins, not the sum: matching blocks with 5 and 3 give 5. A matching
    // entry with confidence 0 still makes the track accurate.
    verdict.confidence = std::max<int>(verdict.confidence, entry.confidence);
  }
  return verdict;
}

}  // namespace tonecast::cdaudio
