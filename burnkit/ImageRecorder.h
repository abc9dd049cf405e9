#pragma once
// Image recorders: virtual CD recorders that burn into BIN/CUE files, and the
// switches of the drive scan.
//
// Spec syntax: image:PATH.cue[?OPTION&OPTION...] with the options
//   none | cdr21 | cdr74 | cdr80 | cdrw | cdrom
//                                         the medium in the tray (default cdr80, blank;
//                                         cdr21 is an 8 cm disc of 21 minutes)
//   load                                  the existing PATH.cue is the disc (cdrom implies it)
//   reader                                a drive that reads but cannot write
//   refuse-cue                            SEND CUE SHEET is refused (5/26/00)
//   fail-write=N                          a WRITE that covers LBA N fails (3/0C/00)
//   fail-write-once=N                     the same, for the first such WRITE only
//   flip-read=N                           READ CD and READ(10) return sector N with the
//                                         first byte they give of it changed (a disc
//                                         that reads back wrong)
//   swap                                  an eject stands for taking the burned disc
//                                         out: the next load brings a blank medium
//   swap=KIND                             an eject stands for taking whatever disc out:
//                                         the next load brings a blank KIND medium
//   not-ready                             the drive never becomes ready (2/04/01)
//   busy-writes=N                         the first N WRITEs answer "long write in
//                                         progress" (2/04/08)
#include <cstdint>

#include "burnkit/BurnkitApi.h"

namespace tonecast::burnkit {

// Why an image recorder was not added; the program words it in the user's
// language. `subject` is the part of the recorder text ("image:PATH.cue?OPTIONS")
// the fault is about.
enum ImageRecorderFault : int32_t {
  kImageRecorderAdded = 0,
  kImageSpecMissing,          // no recorder text at all
  kImageSpecNotImage,         // the recorder text does not start with image:
  kImageSpecNotCue,           // subject: the path, which does not end in .cue
  kImageSpecTwoMedia,         // subject: the recorder text
  kImageSpecBadCount,         // subject: the busy-writes=... option
  kImageSpecSwapNotBlank,     // subject: the swap=... option
  kImageSpecBadSector,        // subject: the fail-write=, fail-write-once= or flip-read= option
  kImageSpecUnknownOption,    // subject: the option
  kImageSpecLoadNeedsMedium,  // subject: the recorder text
  kImageOutOfMemory,          // subject: the cue path
  kImageUnreadable,           // the image named by "load": loadFault says why
};
// Why the image named by "load" cannot be read (fault kImageUnreadable); the
// refusal's subject is the cue sheet or BIN concerned, `number` a line of the
// sheet or a track, `detail` the word of the sheet at fault or the system's reason.
enum ImageLoadFault : int32_t {
  kImageLoadNone = 0,
  kImageLoadCannotOpen,        // subject: the file; detail: the system's reason
  kImageLoadSheetTooLarge,
  kImageLoadLineTooLong,       // number: the line
  kImageLoadSeveralFiles,      // number: the line
  kImageLoadFileNotBinary,     // number: the line
  kImageLoadBadTrackLine,      // number: the line
  kImageLoadTrackNotRaw,       // number: the line; detail: the track type
  kImageLoadBeforeTrack,       // number: the line; detail: INDEX or PREGAP
  kImageLoadBadTime,           // number: the line; detail: the time
  kImageLoadBadSession,        // number: the line
  kImageLoadBadLeadOut,        // number: the line
  kImageLoadNoFileOrTrack,
  kImageLoadBinTooLarge,       // subject: the BIN
  kImageLoadNoIndex01,         // number: the track
  kImageLoadAddressesDecrease,
  kImageLoadEmptyTrack,        // number: the track
  kImageLoadPregapsTooLong,
  kImageLoadCannotRead,        // subject: the BIN; detail: the system's reason
  kImageLoadWorkFile,          // subject: the folder; detail: the system's reason
};

struct ImageRecorderRefusal {
  int32_t fault = kImageRecorderAdded;
  char subject[512] = {};  // NUL-terminated, cut to fit
  int32_t loadFault = kImageLoadNone;
  int32_t number = 0;
  char detail[256] = {};  // NUL-terminated, cut to fit
};

// Adds an image recorder to the drives of the next scan; it gets the next letter
// after the optical drives. 0, E_INVALIDARG for a malformed spec, E_OUTOFMEMORY, or
// E_FAIL when the image named by "load" cannot be read; `refusal` (when not null)
// says why. Adding the same spec twice keeps one.
BURNKIT_API int32_t AddImageRecorder(const char* spec, ImageRecorderRefusal* refusal);
// Forgets every image recorder (their saved images stay on disk).
BURNKIT_API void RemoveImageRecorders();
// Turns the walk over the system's optical drives on (default) or off.
BURNKIT_API void SetSystemDriveScan(int32_t enabled);

// The optical drives under a sysfs block folder (normally /sys/class/block): the
// device paths /dev/srN in device order. Fills at most max entries of 64 chars.
BURNKIT_API int32_t ListOpticalDrives(const char* sysBlockDir, char (*paths)[64], int32_t max);

}  // namespace tonecast::burnkit
