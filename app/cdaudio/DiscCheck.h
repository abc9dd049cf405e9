#pragma once
// The creator's disc check: is the disc in a recorder one this compilation can be
// burned onto? Also the space a compilation takes, and the texts that name a
// check's result and a disc's profile.
#include <cstdint>
#include <string>
#include <vector>

#include "burnkit/CdRecorder.h"

namespace tonecast::cdaudio {

enum DiscCheckResult : int32_t {
  kDiscUsable = 0,
  kDiscRewritableNotEmpty = 1,  // erasing it would make it usable
  kDiscNotWritable = -88,       // a CD-R that is not blank, or one whose capacity cannot be read
  kDiscNoSpace = -89,
  kDiscReadOnly = -90,          // a CD-ROM
  kDiscNotCd = -91,
  kDiscMissing = -99,
  kDiscCheckFailed = -100,
};

// MMC profile numbers the check tells apart.
inline constexpr int32_t kProfileNone = 0;
inline constexpr int32_t kProfileCdRom = 8;
inline constexpr int32_t kProfileCdR = 9;
inline constexpr int32_t kProfileCdRw = 10;

// Sectors burnkit keeps free beyond a session's last sector.
inline constexpr int32_t kSessionRoomSectors = 1000;

// The sectors an audio session of these track files takes, as the session driver
// lays it out: every track's sectors plus `gapSeconds` of pregap before each track
// after the first. A track of no sectors makes the total 0.
int32_t AudioSessionSectors(const std::vector<int32_t>& trackSectors, int32_t gapSeconds);

// A capacity (last possible lead-out) that holds `sessionSectors`.
constexpr int32_t SectorsNeededOnDisc(int32_t sessionSectors) { return sessionSectors + kSessionRoomSectors; }

// Looks at the disc in `recorder` (null: kDiscCheckFailed). A rewritable disc that
// holds anything, appendable or complete, answers kDiscRewritableNotEmpty, so that
// it is never written over without asking.
int32_t CheckDiscForBurn(burnkit::ICdRecorder* recorder, int32_t sectorsNeeded);

// Is `source` a CD track ("<disc>/TrackNN.cda") read from the drive that will
// record? Its disc must then leave the drive before a blank one can come in.
bool SourceOnRecorderDrive(const std::string& source, burnkit::ICdRecorder* recorder);

// String ids: the waiting-for-disc reason of a check result, and a disc profile.
uint32_t WaitingReasonTextId(int32_t reason);
uint32_t DiscProfileTextId(int32_t profile);

}  // namespace tonecast::cdaudio
