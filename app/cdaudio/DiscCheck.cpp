/*
 * Decides whether the disc in a recorder can take an audio compilation, sizes that compilation,
 * and maps check results and MMC profile numbers to string ids. AudioSessionSectors gives a
 * session size that the caller turns into a capacity need before CheckDiscForBurn compares it with
 * the drive's reported capacity. The check reads the profile first, then the disc-information
 * status, then the disc state, so a missing or non-CD disc is reported before its status or
 * capacity is read. WaitingReasonTextId then names any result other than usable.
 */
#include "app/cdaudio/DiscCheck.h"

#include "app/cdaudio/BurnTextIds.h"
#include "app/cdaudio/CdaSource.h"

namespace tonecast::cdaudio {

using burnkit::ICdRecorder;

// Sums in 64 bits and adds gapSeconds * 75 sectors per gap, with a negative gap counted as none.
// Example: tracks of 1000 and 2000 sectors with a 2 s gap give 1000 + 150 + 2000 = 3150. Any track
// of zero or fewer sectors returns 0 at once.
int32_t AudioSessionSectors(const std::vector<int32_t>& trackSectors, int32_t gapSeconds) {
  int64_t total = 0;
  for (size_t i = 0; i < trackSectors.size(); ++i) {
    if (trackSectors[i] <= 0) return 0;
    total += trackSectors[i];
    if (i > 0) total += static_cast<int64_t>(gapSeconds < 0 ? 0 : gapSeconds) * 75;
  }
  // Clamped to INT32_MAX - kSessionRoomSectors so that SectorsNeededOnDisc can add the room
  // without overflowing int32.
  return total > INT32_MAX - kSessionRoomSectors ? INT32_MAX - kSessionRoomSectors : static_cast<int32_t>(total);
}

// False for a source that is not a CD track, for no recorder, or when the track's disc maps to no
// drive letter (0).
bool SourceOnRecorderDrive(const std::string& source, ICdRecorder* recorder) {
  const std::optional<CdaSource> track = SplitCdaSource(source);
  if (!track || recorder == nullptr) return false;
  const char letter = burnkit::LetterForDevice(track->disc.c_str());
  return letter != 0 && letter == recorder->GetDriveLetter();
}

int32_t CheckDiscForBurn(ICdRecorder* recorder, int32_t sectorsNeeded) {
  if (recorder == nullptr) return kDiscCheckFailed;
  burnkit::CBurnerScsi* scsi = nullptr;
  // A recorder whose SCSI interface cannot be obtained counts as a failed check, not as a missing
  // disc.
  if (recorder->GetScsi(&scsi) != burnkit::S_OK || scsi == nullptr) return kDiscCheckFailed;
  int32_t profile = -1;
  // A failed profile read is treated exactly like an empty drive.
  if (recorder->GetCurrentProfile(&profile) != burnkit::S_OK) profile = -1;
  if (profile == kProfileNone || profile == -1) return kDiscMissing;
  if (profile == kProfileCdRom) return kDiscReadOnly;
  if (profile != kProfileCdR && profile != kProfileCdRw) return kDiscNotCd;
  burnkit::DiscInformation information{};
  const bool informationRead = recorder->GetDiscInformation(&information) == burnkit::S_OK;
  // The low two bits of byte 2 are the MMC disc status: 0 blank, 1 appendable, 2 complete. The
  // status is -1 when the information could not be read.
  const int32_t discStatus = informationRead ? (information.data[2] & 3) : -1;
  // A CD-R must be blank; an unread status (-1) also rejects it.
  if (profile == kProfileCdR && discStatus != 0) return kDiscNotWritable;
  int32_t status = 0;
  int32_t capacity = 0;
  if (recorder->GetDiscState(&status, &capacity) != burnkit::S_OK) {
    return profile == kProfileCdR ? kDiscNotWritable : kDiscCheckFailed;
  }
  // Tested before the not-empty case, so a rewritable disc too small for the session reports no
  // space rather than offering an erase.
  if (capacity < sectorsNeeded) return kDiscNoSpace;
  // An appendable rewritable disc (1) is asked about like a complete one (2): the
  // session driver would otherwise erase it unasked.
  if (profile == kProfileCdRw && (discStatus == 1 || discStatus == 2 || status != 0)) {
    return kDiscRewritableNotEmpty;
  }
  return kDiscUsable;
}

// Read-only and not-writable share one text. Any other value, kDiscUsable included, gives the
// check-failed text.
uint32_t WaitingReasonTextId(int32_t reason) {
  switch (reason) {
    case kDiscRewritableNotEmpty: return burn_text::kReasonRewritableNotEmpty;
    case kDiscMissing: return burn_text::kReasonNoDisc;
    case kDiscNotCd: return burn_text::kReasonNotCd;
    case kDiscReadOnly: return burn_text::kReasonNotWritable;
    case kDiscNoSpace: return burn_text::kReasonNoSpace;
    case kDiscNotWritable: return burn_text::kReasonNotWritable;
    default: return burn_text::kReasonCheckFailed;
  }
}

// Profiles 19 and 20 both give the DVD-RW text; any number not listed gives the unsupported text.
uint32_t DiscProfileTextId(int32_t profile) {
  switch (profile) {
    case 0: return burn_text::kDiscTypeEmpty;
    case 8: return burn_text::kDiscTypeCdRom;
    case 9: return burn_text::kDiscTypeCdR;
    case 10: return burn_text::kDiscTypeCdRw;
    case 17: return burn_text::kDiscTypeDvdMinusR;
    case 19:
    case 20: return burn_text::kDiscTypeDvdMinusRw;
    case 26: return burn_text::kDiscTypeDvdPlusRw;
    case 27: return burn_text::kDiscTypeDvdPlusR;
    default: return burn_text::kDiscTypeUnsupported;
  }
}

}  // namespace tonecast::cdaudio
