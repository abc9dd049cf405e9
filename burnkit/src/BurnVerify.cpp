// Verification of a burned disc: audio tracks against their files, a data track
// against the digests of what was written.
#include "burnkit/BurnVerify.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "burnkit/AudioTrack.h"
#include "burnkit/src/TrackFile.h"

namespace tonecast::burnkit {
namespace {

constexpr int32_t kSectorBytes = 2352;
constexpr int32_t kChunkSectors = 26;   // one READ CD of at most 61,152 bytes
constexpr uint8_t kUserData = 0x10;     // READ CD: user data only (2352 bytes for audio)

// Fills the report when one is given and returns the result, so each exit both records and returns
// it.
int32_t Report(VerifyReport* report, int32_t result, int32_t sector, int32_t track) {
  if (report != nullptr) *report = VerifyReport{result, sector, track};
  return result;
}

}  // namespace

// Treats the tracks as lying back to back from sector 0, each after the first preceded by its gap.
// Each file is read in chunks of 26 sectors and compared byte for byte with a READ CD of the same
// sectors; the first failure ends the check and reports its sector and 1-based track number.
int32_t VerifyAudioTracks(ICdRecorder* recorder, const track_file_t* tracks, int32_t count, int32_t gapSeconds,
                          const track_gap_t* gaps, IBurnNotifySink* sink, VerifyReport* report) {
  if (recorder == nullptr || tracks == nullptr || count <= 0) return Report(report, kVerifyFileError, 0, 0);
  std::vector<uint8_t> expected(static_cast<size_t>(kChunkSectors) * kSectorBytes);
  std::vector<uint8_t> read(expected.size());
  int32_t start = 0;
  for (int32_t t = 0; t < count; ++t) {
    const int32_t number = t + 1;
    // A gap list gives the silence sectors for each track; otherwise gapSeconds × 75 is used, so a
    // 2-second gap shifts the next track by 150 sectors, and a negative gapSeconds counts as 0.
    if (t > 0) start += gaps != nullptr ? gaps[t].silenceSectors : (gapSeconds < 0 ? 0 : gapSeconds) * 75;
    const char* path = tracks[t].path;
    detail::FilePtr file = detail::OpenTrackFile(path);
    detail::TrackFileLayout layout;
    const detail::TrackFileKind kind = detail::KindOfExtension(detail::ExtensionOf(path));
    // Only files whose payload is 2352-byte audio sectors can be compared as raw sectors.
    if (!file || !detail::LayOutTrackFile(file.get(), kind, &layout) || layout.payload != kSectorBytes ||
        std::fseek(file.get(), static_cast<long>(layout.dataOffset), SEEK_SET) != 0) {
      return Report(report, kVerifyFileError, start, number);
    }
    const int32_t sectors = detail::SectorsOf(layout);
    uint64_t left = layout.dataBytes;
    for (int32_t done = 0; done < sectors; done += kChunkSectors) {
      // Before each chunk, the sink can stop verification by answering nonzero.
      if (sink != nullptr && sink->Send(kNotifyMayContinue, 0, nullptr) != 0) {
        return Report(report, kVerifyStopped, start + done, number);
      }
      const int32_t blocks = sectors - done < kChunkSectors ? sectors - done : kChunkSectors;
      const size_t bytes = static_cast<size_t>(blocks) * kSectorBytes;
      // On the last chunk fewer file bytes than whole sectors may remain; the rest of the buffer
      // stays zero.
      const size_t want = left < bytes ? static_cast<size_t>(left) : bytes;
      // The last sector is padded with silence, as the writer pads it.
      std::memset(expected.data(), 0, bytes);
      if (std::fread(expected.data(), 1, want, file.get()) != want) {
        return Report(report, kVerifyFileError, start + done, number);
      }
      left -= want;
      if (recorder->ReadCd(read.data(), static_cast<int32_t>(bytes), start + done, blocks, kUserData) != S_OK) {
        return Report(report, kVerifyUnreadable, start + done, number);
      }
      if (std::memcmp(read.data(), expected.data(), bytes) != 0) {
        // The chunk differs somewhere, so this scan stops at the first differing sector and never
        // runs past the chunk.
        int32_t first = 0;
        while (std::memcmp(read.data() + static_cast<size_t>(first) * kSectorBytes,
                           expected.data() + static_cast<size_t>(first) * kSectorBytes, kSectorBytes) == 0) {
          ++first;
        }
        return Report(report, kVerifyDiffers, start + done + first, number);
      }
    }
    // The next track's start moves past this track's sectors.
    start += sectors;
  }
  return Report(report, kVerifyEqual, 0, 0);
}

// Reads the track in 32-sector READ(10) chunks, starting at the digest's first sector, and
// compares each sector's digest with the one recorded while writing. A missing or empty digest
// fails as a file error.
int32_t VerifyDataTrack(ICdRecorder* recorder, const WrittenDataDigest* written, int32_t track,
                        IBurnNotifySink* sink, VerifyReport* report) {
  constexpr int32_t kDataChunkSectors = 32;  // one READ(10) of 64 KiB
  CBurnerScsi* scsi = nullptr;
  if (recorder == nullptr || written == nullptr || written->SectorCount() <= 0 ||
      recorder->GetScsi(&scsi) != S_OK || scsi == nullptr) {
    return Report(report, kVerifyFileError, 0, track);
  }
  std::vector<uint8_t> read(static_cast<size_t>(kDataChunkSectors) * kDataSectorBytes);
  const int32_t first = written->FirstSector();
  const int32_t sectors = written->SectorCount();
  for (int32_t done = 0; done < sectors; done += kDataChunkSectors) {
    if (sink != nullptr && sink->Send(kNotifyMayContinue, 0, nullptr) != 0) {
      return Report(report, kVerifyStopped, first + done, track);
    }
    const int32_t blocks = std::min(sectors - done, kDataChunkSectors);
    if (scsi->ReadData(read.data(), blocks * kDataSectorBytes, first + done, blocks) != S_OK) {
      return Report(report, kVerifyUnreadable, first + done, track);
    }
    for (int32_t i = 0; i < blocks; ++i) {
      const uint8_t* sector = read.data() + static_cast<size_t>(i) * kDataSectorBytes;
      // The index done + i counts from the track's first sector, which is the order in which Add
      // recorded the digests.
      if (WrittenDataDigest::DigestOf(sector) != written->SectorDigest(done + i)) {
        return Report(report, kVerifyDiffers, first + done + i, track);
      }
    }
  }
  // Success reports sector 0 and track 0, as the audio check does.
  return Report(report, kVerifyEqual, 0, 0);
}

}  // namespace tonecast::burnkit
