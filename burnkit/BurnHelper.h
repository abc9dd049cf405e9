#pragma once
// The burn session: CBurnHelper::Burn checks the disc (asking for another one or an
// erase through the notification sink), picks the write speed and runs the session
// through CCreateDisc, which sets the write parameters, sends the cue sheet and
// streams the tracks through the buffered writer. Everything is reported to an
// IBurnNotifySink (BurnNotify.h); its replies to sent notifications steer the burn.
#include <cstdint>

#include "burnkit/AudioTrack.h"
#include "burnkit/BurnNotify.h"
#include "burnkit/BurnkitApi.h"
#include "burnkit/CdRecorder.h"

namespace tonecast::burnkit {

class CBurnerMtCdr;
class CdTextEncoder;
class ITree;
class WrittenDataDigest;  // the item tree of a data disc (the disc image builder)

// One burn track: the file's path and the text shown for it.
struct track_file_t {
  char path[260];
  char displayText[260];
};
static_assert(sizeof(track_file_t) == 520);

// Where a track's pregap lies when the list says so (a cue sheet's INDEX 00 and
// PREGAP), in sectors: the last `previousDataSectors` of the previous track's file,
// then `silenceSectors` of silence, then the first `ownDataSectors` of the track's
// own file, after which its INDEX 01 lies. Ignored for the first track, which
// always starts after 150 sectors of silence.
struct track_gap_t {
  int32_t previousDataSectors;
  int32_t silenceSectors;
  int32_t ownDataSectors;
};
static_assert(sizeof(track_gap_t) == 12);

enum DiscType : int32_t {
  kDiscData = 0,
  kDiscAudio = 1,
  kDiscVideoCd = 2,
  kDiscAudioAlt = 3,
  kDiscMixed = 4,
  kDiscCdExtra = 5,
};

enum WriteType : int32_t { kTrackAtOnce = 1, kSessionAtOnce = 2 };

// The parameters of CCreateDisc (zeroed before use).
struct _tagCreate {
  int32_t writeType;
  IBurnNotifySink* sink;       // stands for the window and its message id
  int32_t discType;
  ICdRecorder* recorder;
  ITree* tree;                 // disc types 0, 4 and 5, else null
  int32_t options;             // passed to the image builder
  int32_t bufe;                // buffer-underrun protection in mode page 05h
  int32_t testWrite;
  const char** paths;          // 2 x count: the paths, then the display texts
  int32_t count;
  int32_t gapSeconds;          // silence before every track after the first
  int32_t reserved;
  const char* tempDir;         // folder of the temporary image file
};

// Internal stop codes of a session (never seen outside burnkit).
enum SessionStop : int32_t {
  kStopCancelled = 16,
  kStopDiscStateUnreadable = 4098,
  kStopWriterNotOpened = 4099,
  kStopWriteParamsRejected = 4100,
  kStopTrackUnusable = 4101,      // a track file of 0 sectors or of a refused format
  kStopDataTrackUnsupported = 4102,
  kStopCueSheetRejected = 4103,
  kStopCdTextFailed = 4104,
  kStopWriteFailed = 4105,        // a WRITE failed (notification 31 was sent)
  kStopCloseSessionFailed = 4106, // CD-Extra: the audio session could not be closed (29)
  kStopNextAddressNotFound = 4107,// CD-Extra: no writable address for the data session (30)
  kStopDiscTooSmall = 4108,
};

class BURNKIT_API CCreateDisc {
 public:
  CCreateDisc();
  virtual ~CCreateDisc();
  CCreateDisc(const CCreateDisc&) = delete;
  CCreateDisc& operator=(const CCreateDisc&) = delete;

  void Init(const _tagCreate* parameters);
  // CD-TEXT for the lead-in of a session-at-once audio burn (null: none). The
  // encoder must outlive BeginCreate.
  void SetCdText(CdTextEncoder* encoder) { cdText_ = encoder; }
  // One gap per track of the parameters (null: gapSeconds of silence before every
  // track after the first). The array must outlive BeginCreate.
  void SetTrackGaps(const track_gap_t* gaps) { trackGaps_ = gaps; }
  void SetEjectAtEnd(bool eject) { ejectAtEnd_ = eject; }
  // Records the data track as it streams out, for a read-back check (null: not
  // recorded). Must outlive BeginCreate.
  void SetDataDigest(WrittenDataDigest* digest) { dataDigest_ = digest; }
  // The whole session: 1 on success, 0 on failure; ends with notification 5.
  int32_t BeginCreate();
  // Posts notification 5 with the result (ejecting first when asked to).
  void EndCreate(int32_t result);

 protected:
  // These run inside BeginCreate, which catches the stops they raise
  // (burnkit/src/SessionRaise.h); they are not called from outside burnkit.
  // The tracks of disc types 0, 1, 3 and 4: 1, or kStopDiscTooSmall.
  int32_t CreateGeneric();
  // Disc type 5 (an audio session, then a data session): the image builder's part.
  virtual int32_t CreateCdExtra();
  // The data track's image (IsoImage.h): its size in 2048-byte sectors and its
  // streaming into the writer. An image that cannot be laid out stops the session
  // with kStopDataTrackUnsupported.
  virtual int32_t ImageSectors();
  // startSector: the disc address of the image's first sector.
  virtual void StreamImage(CBurnerMtCdr* writer, int32_t startSector);

  _tagCreate parameters_{};
  CBurnerMtCdr* writer_ = nullptr;

 private:
  void Post(int32_t code, int64_t value = 0, const char* text = nullptr);
  int32_t Send(int32_t code, int64_t value = 0, const char* text = nullptr);

  CdTextEncoder* cdText_ = nullptr;
  const track_gap_t* trackGaps_ = nullptr;
  WrittenDataDigest* dataDigest_ = nullptr;
  bool ejectAtEnd_ = false;
};

class BURNKIT_API CBurnHelper {
 public:
  CBurnHelper();
  virtual ~CBurnHelper();
  CBurnHelper(const CBurnHelper& other);
  CBurnHelper& operator=(const CBurnHelper& other);

  // Burns an audio CD from `tracks` (disc type 1) or, with the image builder, a data
  // disc from `tree` (0; tracks given with it are left out), both (4, 5). 0 after
  // the session ran (its outcome is told by notification 5, and by LastResult()),
  // -1 when no usable disc was obtained or the combination cannot be burned (told
  // by notification 24 with the SessionStop reason as its value).
  int32_t Burn(IBurnNotifySink* sink, ICdRecorder* recorder, ITree* tree, int32_t speed,
               int32_t discType, const char* tempDir, const track_file_t* tracks,
               int32_t trackCount, int32_t gapSeconds);
  // CD-TEXT for the next Burn (null: none); the encoder must outlive it.
  void SetCdText(CdTextEncoder* encoder) { cdText_ = encoder; }
  // The gap of each track of the next Burn, trackCount of them (null: gapSeconds of
  // silence before every track after the first); the array must outlive it.
  void SetTrackGaps(const track_gap_t* gaps) { trackGaps_ = gaps; }
  // Records the data track of the next Burn as it is written (null: not recorded);
  // the digest must outlive it.
  void SetDataDigest(WrittenDataDigest* digest) { dataDigest_ = digest; }
  // The last session's result: 1 success, 0 failure, -1 none ran.
  int32_t LastResult() const { return lastResult_; }
  int32_t Unload();
  // The write speed Burn asks for, in multiples of 176 kB/s: `requested` when the
  // drive reports a speed at least that fast, else the fastest reported, else 48.
  static int32_t ChooseSpeed(ICdRecorder* recorder, int32_t requested);

 protected:
  int32_t CheckDisc();
  uint32_t TestUnit();
  int32_t WaitMedia();
  int32_t Notify(int32_t code, int64_t value = 0);
  // Tells the sink why Burn will not run (notification 24, value: a SessionStop).
  void Refuse(int32_t reason);

 private:
  int32_t eraseThreadEntry();

  IBurnNotifySink* sink_ = nullptr;
  int32_t neededSectors_ = 0;
  ICdRecorder* recorder_ = nullptr;
  ITree* tree_ = nullptr;
  CdTextEncoder* cdText_ = nullptr;
  const track_gap_t* trackGaps_ = nullptr;
  WrittenDataDigest* dataDigest_ = nullptr;
  int32_t lastResult_ = -1;
};

}  // namespace tonecast::burnkit
