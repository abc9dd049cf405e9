/*
 * Declares the ICdRecorder implementation that owns one CBurnerScsi, handed over by Attach, and
 * routes each interface call through it. Instances live on the heap and end only through Release,
 * since the destructor is private. The cached discInfo_ is refreshed by each ReadDiscInfo call.
 * cancelWrite_ is the one member meant to be touched from another thread: CancelWrite sets it to
 * end a retrying Write, and ResetWriteCancel clears it before the next session.
 */
#pragma once
// The recorder object behind ICdRecorder: each operation is one or a few MMC
// commands of its CBurnerScsi.
#include <atomic>
#include <memory>

#include "burnkit/CdRecorder.h"

namespace tonecast::burnkit::detail {

class RecorderObject final : public ICdRecorder {
 public:
  // letter_ is only stored and handed back by GetDriveLetter.
  explicit RecorderObject(char letter) : letter_(letter) {}

  void Release() override;
  int32_t Attach(CBurnerScsi* scsi, const uint8_t* capabilities, int32_t length) override;
  int32_t GetScsi(CBurnerScsi** out) override;
  int32_t LoadTray() override;
  int32_t Eject() override;
  int32_t GetMaxSpeeds(int32_t* write, int32_t* read) override;
  int32_t SetSpeeds(int32_t* read, int32_t* write) override;
  int32_t GetDiscState(int32_t* status, int32_t* capacity) override;
  int32_t SetWriteParams(int32_t testWrite, const uint8_t* writeType, int32_t multiSession,
                         const uint8_t* sessionFormat, const uint8_t* trackMode,
                         const uint8_t* dataBlockType, const int32_t* subHeader,
                         int32_t bufe) override;
  int32_t GetNextWritableAddress(int32_t track, int32_t* address, int32_t useToc) override;
  int32_t Write(uint8_t* data, int32_t len, int32_t lba, int32_t blocks, int32_t fua) override;
  int32_t Erase(int32_t address, int32_t type, int32_t immed) override;
  int32_t SyncCache() override;
  int32_t CloseSession() override;
  int32_t ReleaseUnit() override;
  int32_t GetDiscInformation(DiscInformation* out) override;
  int32_t ReadCd(uint8_t* data, int32_t len, int32_t lba, int32_t blocks, uint8_t fields) override;
  int32_t GetBufferCapacity(int32_t* size, int32_t* free) override;
  int32_t IsErasable() override;
  int32_t CloseTrack(int32_t track) override;
  int32_t GetCurrentProfile(int32_t* profile) override;
  int32_t GetTocSummary(int32_t session, int32_t* discType, int32_t* firstTrack,
                        int32_t* lastTrack, int32_t* leadOut) override;
  void GetLastErrorInfo(uint8_t* senseKey, uint8_t* asc, uint8_t* ascq) override;
  int32_t GetUnitState() override;
  int32_t WaitReady(int32_t ms) override;
  int32_t ReserveTrack(int32_t size) override;
  int32_t DoOpc() override;
  char GetDriveLetter() override { return letter_; }
  int32_t HasNewMedia() override;
  int32_t Lock() override;
  int32_t GetCapacity(int32_t* lastLba) override;
  int32_t IsDiscPresent() override;
  int32_t IsChangerBusy() override;
  int32_t Unlock() override;
  int32_t GetFirstTrackType(int32_t session) override;
  int32_t Stop() override;
  int32_t Start() override;
  // Takes effect at Write's next check between retries and stays set until ResetWriteCancel.
  void CancelWrite() override { cancelWrite_.store(true); }
  void ResetWriteCancel() override { cancelWrite_.store(false); }

 private:
  // Private, so an instance on the stack or a direct delete does not compile; Release is the only
  // way to destroy one.
  ~RecorderObject() override = default;
  int32_t ReadDiscInfo();  // into discInfo_

  std::unique_ptr<CBurnerScsi> scsi_;
  char letter_;
  // Filled by ReadDiscInfo; holds zeros beyond the last reply's length.
  DiscInformation discInfo_{};
  uint8_t capabilities_[256] = {};  // start of page 2Ah as found at creation
  std::atomic<bool> cancelWrite_{false};  // set from any thread, read by Write
};

}  // namespace tonecast::burnkit::detail
