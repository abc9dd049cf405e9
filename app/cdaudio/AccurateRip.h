#pragma once
// AccurateRip: the v1 and v2 checksums of a ripped track, the disc's identifiers,
// and the database's answer file (the published binary "dBAR" format), so that a
// rip can be judged against what other people read from the same pressing.
//
// Checksums work on stereo frames taken as 32-bit little-endian words (left in
// the low half). Frame number p (from 1) is multiplied by p; v1 sums the low 32
// bits of each product, v2 sums both halves. The disc's first track leaves out its
// first five sectors less one frame (2939 frames), the last track its last five
// sectors (2940 frames): drives differ most at the disc's edges.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tonecast::cdaudio {

inline constexpr uint32_t kAccurateRipFramesPerSector = 588;

enum class DiscEdge : unsigned { kNone = 0, kFirstTrack = 1, kLastTrack = 2, kOnlyTrack = 3 };

class AccurateRipChecksum {
 public:
  // total_frames: the track's length in stereo frames (needed up front for the
  // last track's end).
  AccurateRipChecksum(uint64_t total_frames, DiscEdge edge);

  // Interleaved 16-bit stereo PCM in host order; frames beyond total_frames are ignored.
  void Add(std::span<const int16_t> interleaved);

  uint32_t V1() const { return v1_; }
  uint32_t V2() const { return v1_ + high_sum_; }
  uint64_t frames_seen() const { return position_; }

 private:
  uint64_t first_counted_;  // 1-based frame numbers
  uint64_t last_counted_;
  uint64_t total_;
  uint64_t position_ = 0;   // frames added so far
  uint32_t v1_ = 0;
  uint32_t high_sum_ = 0;
};

// "%08x" of a checksum.
std::string ChecksumHex(uint32_t checksum);

// The identifiers that name a disc in the database: the audio tracks' count, two
// sums over their start sectors (LSN, 0 = 00:02:00) and the lead-out of the audio
// session, and the disc's CDDB id (computed over every track, data ones included,
// so the caller gives it).
struct AccurateRipDiscIds {
  uint8_t track_count = 0;
  uint32_t id1 = 0;
  uint32_t id2 = 0;
  uint32_t cddb_id = 0;
};
AccurateRipDiscIds ComputeAccurateRipDiscIds(std::span<const int32_t> track_start_lsns, int32_t leadout_lsn,
                                             uint32_t cddb_id);

// One answer file is a row of blocks, one per pressing the database knows: a
// 13-byte header (track count, id1, id2, CDDB id, little-endian) and per track 9
// bytes (confidence, checksum, checksum of sector 450).
struct AccurateRipTrackEntry {
  uint8_t confidence = 0;
  uint32_t checksum = 0;
  uint32_t frame450_checksum = 0;
};
struct AccurateRipBlock {
  AccurateRipDiscIds ids;
  std::vector<AccurateRipTrackEntry> tracks;
};

// Files beyond this size are refused unread (real answers are a few kB).
inline constexpr std::size_t kMaxAccurateRipAnswerBytes = 1 << 20;

struct AccurateRipAnswer {
  std::vector<AccurateRipBlock> blocks;
};
// Why an answer file was refused; the program words it.
enum class AccurateRipAnswerFault {
  kNone,
  kEmpty,
  kTooLarge,
  kCutInBlockHeader,  // offset: where the cut header starts
  kBlockWithoutTracks,
  kCutInTrackList,
};
struct AccurateRipAnswerError {
  AccurateRipAnswerFault fault = AccurateRipAnswerFault::kNone;
  std::size_t offset = 0;
};

// Parses the bytes of an answer file. Nullopt, with a reason, for an empty or
// over-long file, a block with no tracks, or a block cut short.
std::optional<AccurateRipAnswer> ParseAccurateRipAnswer(std::string_view bytes, AccurateRipAnswerError& error);

// The verdict for one track (1-based among the disc's audio tracks): the highest
// confidence among the blocks of this disc whose checksum for the track equals v1
// or v2. Blocks for another disc (other ids) are not looked at.
struct AccurateRipVerdict {
  bool accurate = false;
  int confidence = 0;
};
AccurateRipVerdict JudgeTrack(const AccurateRipAnswer& answer, const AccurateRipDiscIds& disc, int track,
                              uint32_t v1, uint32_t v2);

}  // namespace tonecast::cdaudio
