#pragma once
// Burn notifications: the codes a burn reports, and the sink that receives them in
// place of a window and its message id. Send waits for the front end's reply (some
// notifications are questions); Post queues and returns at once.
#include <cstdint>

#include "burnkit/BurnkitApi.h"

namespace tonecast::burnkit {

enum BurnNotification : int32_t {
  kNotifyMayContinue = 0,         // sent before each chunk; a nonzero reply cancels
  kNotifyTrackStarts = 1,         // text: the track's display text
  kNotifyTrackFileUnopenable = 2, // text: the path; value: a TrackFileProblem
  kNotifyTotalSectors = 3,        // value: sectors the progress counts
  kNotifySectorsWritten = 4,      // value: 22, or 0 during a flush
  kNotifySessionEnded = 5,        // value: 1 success, 0 failure
  kNotifyCheckingDisc = 8,
  kNotifyAskErase = 9,            // reply nonzero erases
  kNotifyEraseStarts = 10,
  kNotifyEraseEnded = 11,
  kNotifyInsertDisc = 12,         // reply 0 gives up
  kNotifyCannotErase = 13,
  kNotifyWriteSpeed = 14,         // value: multiples of 176 kB/s
  kNotifyDiscTooSmall = 15,       // reply 0 gives up
  kNotifyCancelled = 16,
  kNotifyWritingStarts = 17,
  kNotifyDataPregapStarts = 18,
  kNotifyDataPregapWritten = 19,
  kNotifySessionCompleted = 20,
  kNotifyAudioTracksStart = 21,
  kNotifyAudioTrackStarts = 22,   // value: n, from 1
  kNotifyAllTracksWritten = 23,
  kNotifyUnexpectedFailure = 24,  // value: 0, or the SessionStop code (BurnHelper.h) that ended it
  kNotifyDiscStateUnreadable = 25,
  kNotifyWriterTimeout = 26,
  kNotifyWriteTooLarge = 27,
  kNotifyWriteParamsRejected = 28,
  kNotifyCloseSessionFailed = 29,
  kNotifyNextAddressNotFound = 30,
  kNotifyWriteFailed = 31,
  kNotifyCueSheetRejected = 32,
};

// What went wrong with a track file (the value of kNotifyTrackFileUnopenable).
enum TrackFileProblem : int32_t {
  kTrackFileUnusable = 0,     // cannot be opened, read or laid out
  kTrackFileChangedSize = 1,  // its size changed after the session was laid out
};

// Receives the notifications of a burn. Send is called from the burn thread and,
// for kNotifyWriteFailed, from the writer thread; Post from both. An implementation
// that keeps `text` beyond the call copies it.
class BURNKIT_API IBurnNotifySink {
 public:
  virtual ~IBurnNotifySink() = default;
  virtual int32_t Send(int32_t code, int64_t value, const char* text) = 0;
  virtual void Post(int32_t code, int64_t value, const char* text) = 0;
};

}  // namespace tonecast::burnkit
