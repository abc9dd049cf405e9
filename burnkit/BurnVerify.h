#pragma once
// Reading a disc back after its burn and comparing it, sector by sector, with what
// was written: audio tracks with the track files they came from (READ CD, 2352-byte
// user data), a data track with the digests taken as it streamed out (READ(10)).
#include <cstdint>

#include "burnkit/BurnHelper.h"
#include "burnkit/BurnkitApi.h"
#include "burnkit/CdRecorder.h"
#include "burnkit/WrittenDataDigest.h"

namespace tonecast::burnkit {

enum VerifyResult : int32_t {
  kVerifyEqual = 0,
  kVerifyDiffers = 1,      // sector and track say where first
  kVerifyUnreadable = 2,   // READ CD or READ(10) failed at sector (track)
  kVerifyFileError = 3,    // a track file cannot be read any more, or nothing was recorded (track)
  kVerifyStopped = 4,      // the sink's notification 0 asked to stop
};

struct VerifyReport {
  int32_t result;
  int32_t sector;  // LBA, for kVerifyDiffers and kVerifyUnreadable
  int32_t track;   // from 1
};

// Tracks laid out as the session driver writes them: track 1 at LBA 0, each later
// track's file after `gapSeconds` of silence, or after the silence of its entry in
// `gaps` when given (the rest of such a gap is file data). `sink` (may be null) is
// asked notification 0 before each chunk; a nonzero reply stops. Returns
// report->result.
BURNKIT_API int32_t VerifyAudioTracks(ICdRecorder* recorder, const track_file_t* tracks, int32_t count,
                                      int32_t gapSeconds, const track_gap_t* gaps, IBurnNotifySink* sink,
                                      VerifyReport* report);

// The data track numbered `track` on the disc, whose sectors `written` recorded as
// they went to the recorder (from its FirstSector on). `sink` as above. Returns
// report->result.
BURNKIT_API int32_t VerifyDataTrack(ICdRecorder* recorder, const WrittenDataDigest* written, int32_t track,
                                    IBurnNotifySink* sink, VerifyReport* report);

}  // namespace tonecast::burnkit
