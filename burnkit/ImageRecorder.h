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

// Adds an image recorder to the drives of the next scan; it gets the next letter
// after the optical drives. 0, E_INVALIDARG for a malformed spec (error, when not
// null, receives a NUL-terminated reason of at most errorSize bytes), or E_FAIL when
// the image named by "load" cannot be read. Adding the same spec twice keeps one.
BURNKIT_API int32_t AddImageRecorder(const char* spec, char* error, int32_t errorSize);
// Forgets every image recorder (their saved images stay on disk).
BURNKIT_API void RemoveImageRecorders();
// Turns the walk over the system's optical drives on (default) or off.
BURNKIT_API void SetSystemDriveScan(int32_t enabled);

// The optical drives under a sysfs block folder (normally /sys/class/block): the
// device paths /dev/srN in device order. Fills at most max entries of 64 chars.
BURNKIT_API int32_t ListOpticalDrives(const char* sysBlockDir, char (*paths)[64], int32_t max);

}  // namespace tonecast::burnkit
