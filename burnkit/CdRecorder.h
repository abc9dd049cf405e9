#pragma once
// Recorder discovery and the recorder interface. Objects are not reference
// counted: each interface's first operation, Release, destroys the object.
#include <cstdint>

#include "burnkit/BurnResult.h"
#include "burnkit/BurnerScsi.h"
#include "burnkit/BurnkitApi.h"

namespace tonecast::burnkit {

// READ DISC INFORMATION as the recorder keeps it: up to 40 bytes, then the number
// of bytes the drive returned.
struct DiscInformation {
  uint8_t data[40];
  int32_t length;
};

// Results of GetFirstTrackType.
enum FirstTrackType : int32_t {
  kTrackUnknown = 0,
  kTrackAudio = 1,
  kTrackMode0 = 2,
  kTrackMode1 = 3,
  kTrackMode2Xa = 4,  // the two subheader copies differ
  kTrackMode2Form1 = 5,
  kTrackMode2Form2 = 6,
};

// Results of GetUnitState.
enum UnitState : int32_t {
  kUnitReady = 0,
  kUnitNoMedium = 1,
  kUnitNotReady = 2,
  kUnitIncompatibleMedium = 3,
};

// The recorder interface; operations in slot order (0 to 36). Results are 0 or
// E_FAIL unless stated.
class BURNKIT_API ICdRecorder {
 public:
  virtual void Release() = 0;                                                  // 0
  virtual int32_t Attach(CBurnerScsi* scsi, const uint8_t* capabilities,
                         int32_t length) = 0;                                  // 1
  virtual int32_t GetScsi(CBurnerScsi** out) = 0;                              // 2
  virtual int32_t LoadTray() = 0;                                              // 3
  virtual int32_t Eject() = 0;                                                 // 4
  virtual int32_t GetMaxSpeeds(int32_t* write, int32_t* read) = 0;             // 5 (x 176 kB/s)
  virtual int32_t SetSpeeds(int32_t* read, int32_t* write) = 0;                // 6
  // status 0 empty, 1 incomplete, 2 complete; capacity = last possible lead-out.
  virtual int32_t GetDiscState(int32_t* status, int32_t* capacity) = 0;        // 7
  virtual int32_t SetWriteParams(int32_t testWrite, const uint8_t* writeType,
                                 int32_t multiSession, const uint8_t* sessionFormat,
                                 const uint8_t* trackMode, const uint8_t* dataBlockType,
                                 const int32_t* subHeader, int32_t bufe) = 0;   // 8
  virtual int32_t GetNextWritableAddress(int32_t track, int32_t* address,
                                         int32_t useToc) = 0;                  // 9
  // Repeats while the drive reports "long write in progress" (about 60 s at most,
  // and no longer once CancelWrite was called).
  virtual int32_t Write(uint8_t* data, int32_t len, int32_t lba, int32_t blocks,
                        int32_t fua) = 0;                                      // 10
  virtual int32_t Erase(int32_t address, int32_t type, int32_t immed) = 0;     // 11: 1 or 0
  virtual int32_t SyncCache() = 0;                                             // 12
  virtual int32_t CloseSession() = 0;                                          // 13
  virtual int32_t ReleaseUnit() = 0;                                           // 14
  virtual int32_t GetDiscInformation(DiscInformation* out) = 0;                // 15
  virtual int32_t ReadCd(uint8_t* data, int32_t len, int32_t lba, int32_t blocks,
                         uint8_t fields) = 0;                                  // 16
  virtual int32_t GetBufferCapacity(int32_t* size, int32_t* free) = 0;         // 17
  virtual int32_t IsErasable() = 0;                                            // 18: 1 or 0
  virtual int32_t CloseTrack(int32_t track) = 0;                               // 19
  virtual int32_t GetCurrentProfile(int32_t* profile) = 0;                     // 20
  virtual int32_t GetTocSummary(int32_t session, int32_t* discType, int32_t* firstTrack,
                                int32_t* lastTrack, int32_t* leadOut) = 0;     // 21: 1 or 0
  virtual void GetLastErrorInfo(uint8_t* senseKey, uint8_t* asc, uint8_t* ascq) = 0;  // 22
  virtual int32_t GetUnitState() = 0;                                          // 23: UnitState
  virtual int32_t WaitReady(int32_t ms) = 0;                                   // 24
  virtual int32_t ReserveTrack(int32_t size) = 0;                              // 25
  virtual int32_t DoOpc() = 0;                                                 // 26
  virtual char GetDriveLetter() = 0;                                           // 27
  virtual int32_t HasNewMedia() = 0;                                           // 28: 1 or 0
  virtual int32_t Lock() = 0;                                                  // 29: 1 or 0
  virtual int32_t GetCapacity(int32_t* lastLba) = 0;                           // 30: 1 or 0
  virtual int32_t IsDiscPresent() = 0;                                         // 31: 1 or 0
  virtual int32_t IsChangerBusy() = 0;                                         // 32: 1 or 0
  virtual int32_t Unlock() = 0;                                                // 33
  virtual int32_t GetFirstTrackType(int32_t session) = 0;                      // 34: FirstTrackType
  virtual int32_t Stop() = 0;                                                  // 35
  virtual int32_t Start() = 0;                                                 // 36
  // Ends a Write that is waiting out "long write in progress", and makes every
  // later Write give up at the first such answer, until ResetWriteCancel; safe
  // from any thread. A cancel that comes between two Writes is kept so.
  virtual void CancelWrite() = 0;
  // The writing of a new session begins: Writes wait out busy answers again.
  virtual void ResetWriteCancel() = 0;

 protected:
  virtual ~ICdRecorder() = default;
};

inline constexpr int32_t kMaxRecorders = 26;

struct RecorderArray_t {
  int32_t count;
  ICdRecorder* recorders[kMaxRecorders];
};

// One drive of the scan, opened with a CBurnerScsi.
class BURNKIT_API ICdDevice {
 public:
  virtual void Release() = 0;
  // canWrite = 1 when the drive writes CD-R or CD-RW.
  virtual int32_t CreateRecorder(ICdRecorder** out, int32_t* canWrite) = 0;

 protected:
  virtual ~ICdDevice() = default;
};

// The list of CD drives found by a scan.
class BURNKIT_API ICdEnumerator {
 public:
  virtual void Release() = 0;
  virtual int32_t Scan() = 0;
  virtual int32_t GetDriveList(char* letters, int32_t max, int32_t* count) = 0;
  // E_INVALIDARG outside 'D'..'Z', E_FAIL for a letter not in the list.
  virtual int32_t OpenDevice(char letter, ICdDevice** out) = 0;

 protected:
  virtual ~ICdEnumerator() = default;
};

// A volume arrival or removal, as the platform layer reports device changes.
struct DeviceBroadcast {
  uint32_t deviceType;  // 2: a volume
  uint32_t unitMask;    // bit 0 = A ... bit 25 = Z
  uint16_t flags;       // bit 0: the change concerns a medium
};
inline constexpr uint32_t kDeviceArrival = 0x8000;
inline constexpr uint32_t kDeviceRemoveComplete = 0x8004;
inline constexpr uint32_t kDeviceTypeVolume = 2;
inline constexpr uint16_t kVolumeFlagMedia = 0x0001;

// E_INVALIDARG for a null out; otherwise scans and returns 0.
BURNKIT_API int32_t CreateInstance(ICdEnumerator** out);
// Fills array with the writers (count first set to 0); -1 when no enumerator could
// be created. The recorders belong to the caller.
BURNKIT_API int32_t RetryRecorder(RecorderArray_t* array);
// The letters of the writers (at most max, then a NUL); returns their number.
BURNKIT_API int32_t GetCdRecorder(char* letters, int32_t max);
// 1 for a medium arrival, 2 for a medium removal at `letter` (upper case), else 0.
BURNKIT_API int32_t IsDeviceChange(uint32_t event, const DeviceBroadcast* header, char letter);

// The letter the last scan gave a drive, by its device path (/dev/srN), image
// spec or the cue sheet an image recorder keeps its disc in, so that device events
// can be turned into DeviceBroadcast unit masks and a disc path told apart from
// the recorder's own; 0 when the drive is not in the table.
BURNKIT_API char LetterForDevice(const char* deviceOrSpec);

// The name shown for a drive from its INQUIRY data (vendor, product; 24 chars).
BURNKIT_API void DeviceNameFromInquiry(const uint8_t* inquiry, char* name25);

}  // namespace tonecast::burnkit
