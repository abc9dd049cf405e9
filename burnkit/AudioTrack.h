#pragma once
// Audio track writing: the track table of a session, the cue sheet sent for
// session-at-once writing (MMC SEND CUE SHEET), the per-track writers, and the
// sector-count helpers the program also uses (75 sectors per second, 2352 bytes
// per audio sector, Red Book).
#include <cstdint>

#include "burnkit/BurnkitApi.h"
#include "burnkit/CdRecorder.h"

namespace tonecast::burnkit {

class CBurnerMtCdr;
class IBurnNotifySink;

// One track of a session; a data track, when present, is the first record.
struct TrackRecord {
  int32_t start = 0;           // LBA of the first sector of the track's file (after the silence)
  int32_t length = 0;          // sectors
  int32_t pregap = 0;          // sectors of silence before start (0 for the first record)
  uint8_t number = 0;          // from 1
  uint8_t trackMode = 0;       // 0 audio, 4 data (also the cue sheet's CONTROL nibble)
  uint8_t dataBlockType = 0;   // mode page 05h: 0 raw audio, 8 Mode 1, 13 Mode 2 mixed
  const char* isrc = nullptr;  // 12 characters, or null
  const char* path = nullptr;
  const char* displayText = nullptr;
  // The pregap beyond the silence, as a cue sheet may place it (not for the first
  // record): the last sectors of the previous track's data before the silence, and
  // the first sectors of this track's own data, after which its INDEX 01 lies.
  int32_t pregapInPreviousData = 0;
  int32_t pregapInOwnData = 0;
};

// seconds*75 rounded up to even, plus 166: the sectors a list of audio needs.
BURNKIT_API int32_t CountAudioSector(int32_t seconds);
// Whole seconds, toward zero.
BURNKIT_API int32_t SectorsToTime(int32_t sectors);
// Sectors a track file fills, by its extension: "wav" (44.1 kHz 16-bit stereo PCM;
// the audio of the RIFF "data" chunk), "dat" (44-byte header, 2352-byte sectors),
// "mpg"/"mpeg" (2324-byte payloads), "iso" (300, not opened). 0 for any other
// extension, a file that cannot be opened or a WAV of another format.
BURNKIT_API int32_t CheckFileSectors(const char* path);
// Builds and sends the cue sheet of `count` records. 1 on success, 0 on failure.
BURNKIT_API int32_t SendCUESheet(ICdRecorder* recorder, int32_t count, const TrackRecord* tracks);
// The same with the lead-in's DATA FORM given: 0x01, or 0x41 when CD-TEXT (R-W
// subchannel) is written into the lead-in.
BURNKIT_API int32_t SendCUESheetWithLeadIn(ICdRecorder* recorder, int32_t count,
                                           const TrackRecord* tracks, uint8_t leadInDataForm);

// Outcomes of the track writers. Nothing is thrown across the library boundary:
// the session driver turns these into its own stops.
enum TrackWriteResult : int32_t {
  kTrackFailed = 0,         // a Write failed (SAO), or the file kind is not written (TAO)
  kTrackWritten = 1,
  kTrackCancelled = 16,     // the reply to notification 0 was nonzero
  kTrackFileError = 24,     // the file could not be opened or read (notification 2 posted)
  kTrackWriteParamsRejected = 28,  // TAO: SetWriteParams refused (notification 28 posted)
  kTrackWriterNotOpen = 4099,
};

// Streams one track into the writer for session-at-once: its pregap silence (and
// the 150 sectors before track 1), then exactly `length` sectors of the file.
BURNKIT_API int32_t WriteTrackSAO(CBurnerMtCdr* writer, const TrackRecord* track,
                                  IBurnNotifySink* sink);
// Writes one track in track-at-once mode and closes it.
BURNKIT_API int32_t WriteTrackTAO(CBurnerMtCdr* writer, const TrackRecord* track,
                                  int32_t testWrite, int32_t sessionFormat, int32_t bufe,
                                  int32_t multiSession, IBurnNotifySink* sink);

}  // namespace tonecast::burnkit
