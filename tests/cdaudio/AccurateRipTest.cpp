// AccurateRip checksums (which frames count, and the 64-bit products of v2), the
// disc identifiers, and reading the database's answer files.
#include "app/cdaudio/AccurateRip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonecast::cdaudio {
namespace {

// Ten sectors of 588 stereo frames make 5,880 frames, so both edge zones fit. The first track
// skips frames 1 to 2,939 and the last track skips 2,941 to 5,880. On a disc with only one track,
// that leaves frame 2,940 as the only frame counted.
constexpr uint64_t kTrackFrames = 10 * 588;

// A track of silence with one frame (1-based position) set to the word `word`.
std::vector<int16_t> OneFrameTrack(uint64_t position, uint32_t word, uint64_t frames = kTrackFrames) {
  // Each frame is two interleaved 16-bit samples, all zero. Every other frame therefore adds
  // nothing, and the checksum reduces to this one frame's word times its position.
  std::vector<int16_t> samples(frames * 2, 0);
  // The low half goes in the left sample and the high half in the right, so the frame read as a
  // little-endian 32-bit word gives back `word`; 0xffffffff makes both samples -1.
  samples[(position - 1) * 2] = static_cast<int16_t>(word & 0xffff);
  samples[(position - 1) * 2 + 1] = static_cast<int16_t>(word >> 16);
  return samples;
}

TEST(AccurateRipChecksum, TheDiscsEdgesLeaveOutTheirFrames) {
  struct Case {
    DiscEdge edge;
    uint64_t position;
    bool counted;
  };
  const std::vector<Case> cases = {
      {DiscEdge::kNone, 1, true},
      {DiscEdge::kNone, kTrackFrames, true},
      {DiscEdge::kFirstTrack, 2939, false},  // five sectors less one frame
      {DiscEdge::kFirstTrack, 2940, true},
      {DiscEdge::kFirstTrack, kTrackFrames, true},
      {DiscEdge::kLastTrack, 1, true},
      {DiscEdge::kLastTrack, kTrackFrames - 2940, true},
      {DiscEdge::kLastTrack, kTrackFrames - 2939, false},  // the last five sectors
      {DiscEdge::kOnlyTrack, 2939, false},
      {DiscEdge::kOnlyTrack, 2940, true},
      {DiscEdge::kOnlyTrack, kTrackFrames - 2939, false},
  };
  // Word 3 at the given position makes a counted frame contribute 3 × position (8,820 at frame
  // 2,940, for example), while a skipped frame contributes 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "edge " << static_cast<int>(c.edge) << " position " << c.position);
    AccurateRipChecksum checksum(kTrackFrames, c.edge);
    checksum.Add(OneFrameTrack(c.position, 3));
    EXPECT_EQ(checksum.V1(), c.counted ? static_cast<uint32_t>(3 * c.position) : 0U);
  }
}

TEST(AccurateRipChecksum, V2AddsTheHighHalvesAndPiecesMakeNoDifference) {
  // 0xffffffff * 5000 = 0x1387_ffffec78: low half 0xffffec78, high half 0x1387.
  AccurateRipChecksum whole(kTrackFrames, DiscEdge::kNone);
  const std::vector<int16_t> samples = OneFrameTrack(5000, 0xffffffffU);
  whole.Add(samples);
  EXPECT_EQ(whole.V1(), 0xffffec78U);
  EXPECT_EQ(whole.V2(), 0xffffec78U + 0x1387U);

  AccurateRipChecksum pieces(kTrackFrames, DiscEdge::kNone);
  // The pieces are 333 frames each: seventeen full ones and a last one of 219. Frame 5,000 falls
  // inside the sixteenth piece, so the position must carry across Add calls for the sums to match
  // the whole-track result.
  for (size_t from = 0; from < samples.size(); from += 2 * 333)
    pieces.Add(std::span<const int16_t>(samples).subspan(from, std::min<size_t>(2 * 333, samples.size() - from)));
  EXPECT_EQ(pieces.V1(), whole.V1());
  EXPECT_EQ(pieces.V2(), whole.V2());
  // Frames beyond the stated length are not the track's.
  pieces.Add(OneFrameTrack(1, 7, 1));
  EXPECT_EQ(pieces.V1(), whole.V1());
  EXPECT_EQ(ChecksumHex(0x0badf00dU), "0badf00d");
}

TEST(AccurateRipDiscIds, SumsOfStartsAndTheLeadOut) {
  const std::vector<int32_t> starts = {0, 398, 699};
  // 812 is the lead-out, and 0x1234 is the CDDB id, which comes back unchanged.
  const AccurateRipDiscIds ids = ComputeAccurateRipDiscIds(starts, 812, 0x1234);
  EXPECT_EQ(ids.track_count, 3);
  // id1 is 0 + 398 + 699 + 812 = 1,909. id2 weights each start by its 1-based index and the
  // lead-out by 4: 1 + 796 + 2,097 + 3,248 = 6,142.
  EXPECT_EQ(ids.id1, 0U + 398 + 699 + 812);
  EXPECT_EQ(ids.id2, 1U * 1 + 398 * 2 + 699 * 3 + 812 * 4);  // a start of 0 counts as 1
  EXPECT_EQ(ids.cddb_id, 0x1234U);
}

void PutLittleEndian(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xff));
}

// One answer block is a track-count byte and three little-endian ids (13 bytes), then 9 bytes per
// track: the confidence, the checksum and the frame-450 checksum. Two tracks make 31 bytes.
std::string Block(const AccurateRipDiscIds& ids, const std::vector<AccurateRipTrackEntry>& tracks) {
  std::string out(1, static_cast<char>(ids.track_count));
  PutLittleEndian(out, ids.id1);
  PutLittleEndian(out, ids.id2);
  PutLittleEndian(out, ids.cddb_id);
  for (const AccurateRipTrackEntry& entry : tracks) {
    out.push_back(static_cast<char>(entry.confidence));
    PutLittleEndian(out, entry.checksum);
    PutLittleEndian(out, entry.frame450_checksum);
  }
  return out;
}

TEST(AccurateRipAnswer, TracksAreJudgedAgainstTheBlocksOfThisDiscOnly) {
  const AccurateRipDiscIds disc{2, 947, 2444, 0x0a01c602};
  AccurateRipDiscIds other = disc;
  // The third block differs from the disc only in id1, so its tracks must not match this disc.
  other.id1 += 1;
  const std::string bytes = Block(disc, {{12, 0x11111111, 0}, {7, 0x22222222, 0}}) +
                            Block(disc, {{30, 0x11111111, 0}, {2, 0x33333333, 0}}) +
                            Block(other, {{99, 0x44444444, 0}, {99, 0x55555555, 0}});
  AccurateRipAnswerError error;
  const auto answer = ParseAccurateRipAnswer(bytes, error);
  ASSERT_TRUE(answer) << static_cast<int>(error.fault);
  ASSERT_EQ(answer->blocks.size(), 3U);

  struct Case {
    int track;
    uint32_t v1, v2;
    bool accurate;
    int confidence;
  };
  const std::vector<Case> cases = {
      {1, 0x11111111, 0, true, 30},           // two pressings agree: the higher confidence
      {2, 0, 0x33333333, true, 2},            // matched by v2
      {2, 0x22222222, 0x99999999, true, 7},   // matched by v1
      {2, 0x55555555, 0x55555555, false, 0},  // only another disc's block has it
      {3, 0x11111111, 0, false, 0},           // beyond the disc's tracks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    const AccurateRipVerdict verdict = JudgeTrack(*answer, disc, c.track, c.v1, c.v2);
    EXPECT_EQ(verdict.accurate, c.accurate);
    EXPECT_EQ(verdict.confidence, c.confidence);
  }
}

TEST(AccurateRipAnswer, DamagedFilesAreRefusedWithAReason) {
  const AccurateRipDiscIds disc{2, 1, 2, 3};
  const std::string good = Block(disc, {{1, 1, 1}, {1, 2, 2}});
  using Fault = AccurateRipAnswerFault;
  struct Case {
    std::string bytes;
    Fault fault;
    std::size_t offset;
  };
  // With `good` 31 bytes long: 12 bytes cut the 13-byte header, and 30 bytes cut the last track
  // entry. Appending 20 bytes stops the second block 7 bytes into its tracks, and appending 5 cuts
  // the second header, which is reported at offset 31, where that block starts.
  const std::vector<Case> cases = {
      {"", Fault::kEmpty, 0},
      {good.substr(0, 12), Fault::kCutInBlockHeader, 0},
      {good.substr(0, good.size() - 1), Fault::kCutInTrackList, 0},
      {good + good.substr(0, 20), Fault::kCutInTrackList, 0},
      {good + good.substr(0, 5), Fault::kCutInBlockHeader, good.size()},
      {Block({0, 1, 2, 3}, {}), Fault::kBlockWithoutTracks, 0},
      {std::string(kMaxAccurateRipAnswerBytes + 1, '\x01'), Fault::kTooLarge, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    AccurateRipAnswerError error;
    EXPECT_FALSE(ParseAccurateRipAnswer(c.bytes, error));
    EXPECT_EQ(error.fault, c.fault);
    EXPECT_EQ(error.offset, c.offset);
  }
}

}  // namespace
}  // namespace tonecast::cdaudio
