#pragma once
// CBurnerScsi: the one object through which burnkit talks to a recorder. It carries
// a CDB with an optional data buffer through a transport (SG_IO on /dev/srN, or the
// virtual recorder), keeps the sense data of the last failed command, and offers the
// MMC command set (MMC-3/MMC-5) as methods.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "burnkit/BurnResult.h"
#include "burnkit/BurnkitApi.h"

namespace tonecast::burnkit {

// One SCSI command as the command builders fill it (zeroed before use).
// Direction: bit 0 of flags set = data in (drive to host); otherwise a positive
// length = data out; otherwise no data moves.
struct SCSICMD {
  uint8_t* buffer;
  int32_t length;
  uint32_t flags;
  uint32_t cdbLength;  // 6, 10 or 12
  uint8_t cdb[16];
};
inline constexpr uint32_t kScsiDataIn = 0x01;

enum class ScsiDirection { kNone, kIn, kOut };
BURNKIT_API ScsiDirection DirectionOf(const SCSICMD& command);

// Fixed-format sense data (SPC: response code 0x70/0x71, key at byte 2, ASC at 12,
// ASCQ at 13).
struct SENSE_DATA_FMT {
  uint8_t bytes[32];
};
static_assert(sizeof(SENSE_DATA_FMT) == 32);

// Outcome of one command on a transport.
struct ScsiReply {
  int32_t result = E_FAIL;       // 0: GOOD status
  bool checkCondition = false;   // the device answered with sense data
  SENSE_DATA_FMT sense{};        // fixed format, valid when checkCondition
  int32_t senseLength = 0;
};

// A way to reach a drive. Implementations: SG_IO, the virtual recorder, and the
// recording/scripted transports of the tests. Called only under CBurnerScsi's lock.
class BURNKIT_API ScsiTransport {
 public:
  virtual ~ScsiTransport();
  virtual int32_t Open() = 0;  // 0 or E_FAIL (OpenError() says why)
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual ScsiReply Execute(const SCSICMD& command, int32_t timeoutSeconds) = 0;
  virtual std::string OpenError() const { return {}; }
};

// Capabilities and mechanical status page (MMC mode page 2Ah); offsets as in MMC.
struct CDMODEPAGE2A {
  uint8_t bytes[256];
};
inline constexpr int kCapsWriteByte = 3;            // bit 0 CD-R write, bit 1 CD-RW write
inline constexpr int kCapsMaxReadSpeed = 8;         // 2 bytes, kB/s
inline constexpr int kCapsCurrentReadSpeed = 14;    // 2 bytes, kB/s
inline constexpr int kCapsMaxWriteSpeed = 18;       // 2 bytes, kB/s
inline constexpr int kCapsCurrentWriteSpeed = 20;   // 2 bytes, kB/s

inline constexpr int32_t kDefaultTimeoutSeconds = 40;

class BURNKIT_API CBurnerScsi {
 public:
  CBurnerScsi();
  ~CBurnerScsi();
  CBurnerScsi(const CBurnerScsi&) = delete;
  CBurnerScsi& operator=(const CBurnerScsi&) = delete;

  // Finds the drive of `driveLetter` in the drive table of the last scan (optical
  // drives and image recorders) and opens it. The ASPI addressing (haId, targetId)
  // does not exist on Linux and is kept only for the record; lun goes into CDB byte 1.
  int32_t Init(char driveLetter, uint8_t haId, uint8_t targetId, uint8_t lun);
  // The same with a transport given by the caller (tests, tools).
  int32_t InitWithTransport(char driveLetter, std::unique_ptr<ScsiTransport> transport,
                            uint8_t lun = 0);

  // value in half-seconds: set stores value / 2 seconds for the next command only.
  int32_t SetGetTimeOuts(int32_t& value, int32_t set);
  int32_t LockDrive();
  void UnLockDrive();
  void GetLastErrorInfo(uint8_t* senseKey, uint8_t* asc, uint8_t* ascq) const;
  // The pointer stays valid for the object's life; its bytes change with the next failure.
  const SENSE_DATA_FMT* GetLastErrSense(int32_t* length) const;
  // A copy taken under the lock that guards the sense fields.
  void CopyLastErrSense(SENSE_DATA_FMT* out, int32_t* length) const;
  char GetDriveLetter() const { return driveLetter_; }
  // Why the last open failed ("" when it did not), e.g. missing cdrom group membership.
  std::string GetOpenError() const;

  // --- MMC commands: 0 on success, E_FAIL on failure unless noted ---
  int32_t TestUnitReady();
  int32_t ReZero();
  int32_t Inquiry(uint8_t* buf, int32_t len);
  int32_t ModeSelectG0(uint8_t* data, int32_t len, int32_t sp, int32_t pf);
  int32_t Release();
  int32_t ModeSenseG0(uint8_t* data, int32_t len, int32_t page, int32_t pc);
  int32_t StartStopUnit(int32_t start, int32_t loej);
  int32_t PreventAllowRemoval(int32_t prevent);
  int32_t PreventRemoval();
  int32_t AllowRemoval();
  int32_t ReadCapaCity(uint8_t* data, int32_t len);
  int32_t WriteXg1(uint8_t* data, int32_t len, int32_t lba, int32_t blocks, int32_t fua);
  int32_t FlushCache();
  int32_t ReadToc(uint8_t* data, int32_t len, int32_t track, int32_t msf, int32_t format);
  int32_t GetFirstTrack(int32_t* out);
  int32_t GetLastTrack(int32_t* out);
  int32_t GetConfiguration(uint8_t* data, int32_t len, int32_t feature, uint8_t rt);
  int32_t GetEvent(uint8_t* data, int32_t len, uint8_t classes, int32_t immed);
  int32_t ReadDiskInfo(uint8_t* data, int32_t len);
  int32_t ReadTrackInfo(uint8_t* data, int32_t track, int32_t len);
  int32_t ReserveTrack(int32_t size);
  int32_t SendOpcInfo(uint8_t* data, int32_t len, int32_t doOpc);
  int32_t ModeSelectG1(uint8_t* data, int32_t len, int32_t sp, int32_t pf);
  int32_t ModeSenseG1(uint8_t* data, int32_t len, int32_t page, int32_t pc);
  int32_t ModeSense(uint8_t* data, int32_t len, int32_t page, int32_t pc);
  int32_t ModeSelect(uint8_t* data, int32_t len, int32_t sp, int32_t pf);
  int32_t CloseTrackSession(int32_t function, int32_t track, int32_t immed);
  int32_t ReadBufferCapacity(uint8_t* data, int32_t len);
  int32_t SendCUESheet(uint8_t* data, int32_t len);
  int32_t Erase_Disc(int32_t address, int32_t type, int32_t immed);  // 1 success, 0 failure
  int32_t WriteXg5(uint8_t* data, int32_t len, int32_t lba, int32_t blocks);
  int32_t GetPerformace(uint8_t* data, int32_t len, uint8_t dataType, uint16_t maxDescriptors,
                        uint16_t type);
  int32_t SetSpeed(int32_t read, int32_t write);  // kB/s, -1 = maximum (0xFFFF)
  int32_t GetMechStatus(uint8_t* data, int32_t len);
  int32_t Read(uint8_t* data, int32_t len, int32_t lba, int32_t blocks, uint8_t fields);
  // READ(10): `blocks` sectors of 2048-byte user data (Mode 1, Mode 2 Form 1).
  int32_t ReadData(uint8_t* data, int32_t len, int32_t lba, int32_t blocks);

  // --- composite operations ---
  int32_t HasModePage(int32_t page, const char* name, int32_t* length);
  int32_t GetModeParams(int32_t page, const char* name, uint8_t* buf, uint8_t pc,
                        int32_t* length);  // 1 or 0
  int32_t SetModeParams(const char* name, uint8_t* data, int32_t len, int32_t savePages,
                        int32_t unused);   // 1 or 0
  // Into dst (at least 256 bytes) or, when dst is null, into a block to be freed
  // with ReleaseCapabilities. Null on failure.
  CDMODEPAGE2A* GetCapabilities(uint8_t* dst, uint8_t pc);
  static void ReleaseCapabilities(CDMODEPAGE2A* page);
  int32_t GetSpeed(int32_t* read, int32_t* write);
  int32_t GetWriteSpeeds(uint32_t* speeds, int32_t max);
  int32_t WaitUnitReady(int32_t ms);
  int32_t WaitFix(int32_t tries);
  int32_t IsAtapi();

  char deviceName[25];

 protected:
  int32_t OpenDrive();
  void CloseDrive();

 private:
  // Runs one command. timeoutSeconds > 0 is this command's own time-out; 0 takes the
  // value of SetGetTimeOuts. Either way the stored value returns to 40 s, under the
  // same lock as the command, so two threads never swap time-outs.
  int32_t ExecScsiCmd(SCSICMD* command, int32_t timeoutSeconds = 0);
  uint8_t LunBits() const { return static_cast<uint8_t>(lun_ << 5); }

  // commandLock_ guards transport_, locked_ and timeoutSeconds_: each command runs
  // entirely inside it.
  mutable std::mutex commandLock_;
  std::unique_ptr<ScsiTransport> transport_;
  int32_t timeoutSeconds_ = kDefaultTimeoutSeconds;
  bool locked_ = false;
  // senseLock_ guards the sense fields, so a reader never waits for a long command.
  mutable std::mutex senseLock_;
  uint8_t senseKey_ = 0;
  uint8_t asc_ = 0;
  uint8_t ascq_ = 0;
  SENSE_DATA_FMT lastSense_{};
  int32_t senseLength_ = 0;
  std::string openError_;  // guarded by commandLock_
  char driveLetter_ = 0;
  uint8_t lun_ = 0;
};

}  // namespace tonecast::burnkit
