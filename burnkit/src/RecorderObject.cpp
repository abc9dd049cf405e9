/*
 * Implements the recorder operations on top of an attached CBurnerScsi, mostly one MMC command
 * each, reading fixed offsets of the reply. Variable-length replies such as the TOC and disc
 * information are read twice: a short read for the length field, then the whole reply.
 * ReadDiscInfo refreshes the cached discInfo_, which GetDiscState, GetNextWritableAddress,
 * IsErasable and GetDiscInformation then read. Attach must come before the operations that use
 * scsi_, since they call through it directly. Write retries while the drive reports a long write
 * in progress, until cancelWrite_ is set or the retries run out.
 */
#include "burnkit/src/RecorderObject.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "burnkit/ByteOrder.h"

namespace tonecast::burnkit::detail {
namespace {

constexpr int kLongWriteRetries = 600;  // x 100 ms: about a minute
constexpr int32_t kModeBufferSize = 256;

}  // namespace

// The destructor is private, so this is the only way to destroy the object; nothing may use it
// afterwards.
void RecorderObject::Release() { delete this; }

int32_t RecorderObject::Attach(CBurnerScsi* scsi, const uint8_t* capabilities, int32_t length) {
  // Takes ownership of scsi; a previously attached one is deleted.
  scsi_.reset(scsi);
  if (capabilities != nullptr && length > 0) {
    // Copies at most sizeof capabilities_ bytes; a shorter block leaves the remaining bytes as
    // they were.
    std::memcpy(capabilities_, capabilities,
                static_cast<size_t>(std::min<int32_t>(length, sizeof capabilities_)));
  }
  return S_OK;
}

int32_t RecorderObject::GetScsi(CBurnerScsi** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = scsi_.get();
  return scsi_ ? S_OK : E_FAIL;
}

int32_t RecorderObject::LoadTray() { return scsi_->StartStopUnit(1, 1); }

int32_t RecorderObject::Eject() {
  // Allows removal first, since a drive with removal prevented can refuse to eject; that call's
  // result is ignored.
  scsi_->AllowRemoval();
  return scsi_->StartStopUnit(0, 1);
}

int32_t RecorderObject::GetMaxSpeeds(int32_t* write, int32_t* read) {
  uint8_t page[kModeBufferSize] = {};
  if (scsi_->GetCapabilities(page, 0) == nullptr) return E_FAIL;
  // The capability fields are in kB/s and are divided by 176 to give a speed factor: 7056 gives
  // 40.
  if (write != nullptr) *write = static_cast<int32_t>(Byte2ToWord(page + kCapsMaxWriteSpeed) / 176);
  if (read != nullptr) *read = static_cast<int32_t>(Byte2ToWord(page + kCapsMaxReadSpeed) / 176);
  return S_OK;
}

int32_t RecorderObject::SetSpeeds(int32_t* read, int32_t* write) {
  // Speeds are asked for as factor x 177 kB/s so that rounding never lands below
  // the factor; the drive's answer is read back as kB/s / 176.
  const int32_t readSpeed = read != nullptr ? *read * 177 : -1;
  const int32_t writeSpeed = write != nullptr ? *write * 177 : -1;
  // A null pointer is passed as -1. Example: factor 40 is asked for as 7080 kB/s, and a drive
  // settling on 7056 reads back as 40.
  if (scsi_->SetSpeed(readSpeed, writeSpeed) != S_OK) return E_FAIL;
  int32_t currentRead = 0;
  int32_t currentWrite = 0;
  // If the current speeds cannot be read, the pointers keep the requested factors and the call
  // still succeeds.
  if (scsi_->GetSpeed(&currentRead, &currentWrite) == S_OK) {
    if (read != nullptr) *read = currentRead / 176;
    if (write != nullptr) *write = currentWrite / 176;
  }
  return S_OK;
}

int32_t RecorderObject::GetDiscState(int32_t* status, int32_t* capacity) {
  uint8_t atip[28] = {};
  // The first read takes only the 4-byte header. Its length field plus 2 gives the full size,
  // capped at the 28-byte buffer.
  if (scsi_->ReadToc(atip, 4, 0, 1, 4) != S_OK) return E_FAIL;
  const int32_t length = std::min<int32_t>(static_cast<int32_t>(Byte2ToWord(atip)) + 2, sizeof atip);
  if (scsi_->ReadToc(atip, length, 0, 1, 4) != S_OK) return E_FAIL;
  if (atip[8] == 0 && atip[9] == 0 && atip[10] == 0 && atip[12] == 0 && atip[13] == 0 &&
      atip[14] == 0) {
    return E_FAIL;  // no ATIP: not a recordable disc
  }
  // status is the low two bits of disc information byte 2; capacity comes from the ATIP MSF bytes
  // 12 to 14.
  if (ReadDiscInfo() != S_OK) return E_FAIL;
  if (status != nullptr) *status = discInfo_.data[2] & 0x03;
  if (capacity != nullptr) *capacity = MsfToLba(atip[12], atip[13], atip[14], 1);
  return S_OK;
}

int32_t RecorderObject::SetWriteParams(int32_t testWrite, const uint8_t* writeType,
                                       int32_t multiSession, const uint8_t* sessionFormat,
                                       const uint8_t* trackMode, const uint8_t* dataBlockType,
                                       const int32_t* subHeader, int32_t bufe) {
  uint8_t buffer[kModeBufferSize] = {};
  int32_t length = 0;
  // Read-modify-write of mode page 05h: the current page is fetched so that fields not touched
  // here keep the drive's values.
  if (scsi_->GetModeParams(0x05, "CD write parameter", buffer, 0, &length) == 0) return E_FAIL;
  // Bytes 6-7 of the 8-byte mode header give the block descriptor length. The page follows them,
  // and its 52 bytes must fit in the buffer.
  const uint32_t blockDescriptors = Byte2ToWord(buffer + 6);
  if (8 + blockDescriptors + 52 > kModeBufferSize) return E_FAIL;
  uint8_t* page = buffer + 8 + blockDescriptors;
  page[0] &= 0x7F;  // PS is reserved in MODE SELECT
  // Each field is cleared and then set, so bits outside it stay as the drive reported them. Track
  // mode touches only the low nibble of byte 3, leaving the multi-session bits set just before it.
  page[2] = static_cast<uint8_t>((page[2] & ~0x10) | (testWrite != 0 ? 0x10 : 0));
  if (writeType != nullptr) page[2] = static_cast<uint8_t>((page[2] & 0xF0) | (*writeType & 0x0F));
  page[3] = static_cast<uint8_t>((page[3] & 0x3F) | (multiSession != 0 ? 0xC0 : 0));
  if (sessionFormat != nullptr) page[8] = *sessionFormat;
  if (trackMode != nullptr) page[3] = static_cast<uint8_t>((page[3] & 0xF0) | (*trackMode & 0x0F));
  if (dataBlockType != nullptr) {
    page[4] = static_cast<uint8_t>((page[4] & 0xF0) | (*dataBlockType & 0x0F));
  }
  if (subHeader != nullptr) std::memcpy(page + 48, subHeader, 4);
  page[3] &= static_cast<uint8_t>(~0x20);  // no fixed packets
  page[2] = static_cast<uint8_t>((page[2] & ~0x40) | (bufe != 0 ? 0x40 : 0));
  std::memset(page + 10, 0, 4);   // packet size
  std::memset(page + 16, 0, 32);  // catalog number and ISRC
  // SetModeParams reports success as 1, which becomes S_OK here.
  return scsi_->SetModeParams("CD write parameter", buffer, length, 0, 0) == 1 ? S_OK : E_FAIL;
}

int32_t RecorderObject::GetNextWritableAddress(int32_t track, int32_t* address, int32_t useToc) {
  if (address == nullptr) return E_INVALIDARG;
  *address = 0;
  // Track 0 or below with useToc, or any track of 100 or more, takes the TOC route; every other
  // case asks ReadTrackInfo.
  if ((useToc != 0 && track <= 0) || track >= 100) {
    if (ReadDiscInfo() != S_OK) return E_FAIL;
    const int status = discInfo_.data[2] & 0x03;
    // A blank disc (status 0) starts at address 0. Only status 1 has a last session to look into,
    // and any other status fails.
    if (status == 0) return S_OK;
    if (status != 1) return E_FAIL;
    uint8_t sessions[12] = {};
    if (scsi_->ReadToc(sessions, sizeof sessions, 0, 0, 1) != S_OK) return E_FAIL;
    // Byte 3 of the session reply is the last session number; its full TOC is then read in the
    // same two steps.
    const int lastSession = sessions[3];
    uint8_t header[4] = {};
    if (scsi_->ReadToc(header, 4, lastSession, 0, 2) != S_OK) return E_FAIL;
    std::vector<uint8_t> toc(Byte2ToWord(header) + 2, 0);
    if (scsi_->ReadToc(toc.data(), static_cast<int32_t>(toc.size()), lastSession, 0, 2) != S_OK) {
      return E_FAIL;
    }
    // Descriptors are 11 bytes each after a 4-byte header, and the loop stops once a whole
    // descriptor no longer fits. Only one with point 0xB0 yields the address.
    for (size_t offset = 4; offset + 11 <= toc.size(); offset += 11) {
      const uint8_t* descriptor = toc.data() + offset;
      if (descriptor[3] == 0xB0) {
        *address = MsfToLba(descriptor[4], descriptor[5] + 2, descriptor[6], 1);
        return S_OK;
      }
    }
    return E_FAIL;
  }
  uint8_t info[28] = {};
  // Track numbers of 0 or below are sent as 255; the next writable address is bytes 12-15 of the
  // reply.
  if (scsi_->ReadTrackInfo(info, track <= 0 ? 255 : track, sizeof info) != S_OK) return E_FAIL;
  *address = static_cast<int32_t>(Byte4ToLong(info + 12));
  return S_OK;
}

int32_t RecorderObject::Write(uint8_t* data, int32_t len, int32_t lba, int32_t blocks, int32_t fua) {
  // Retries only the sense the code treats as a long write in progress: key 2, ASC 04h, ASCQ 08h,
  // with enough additional bytes to hold them. It tries again every 100 ms, up to
  // kLongWriteRetries times; any other error fails at once.
  for (int attempt = 0;; ++attempt) {
    if (scsi_->WriteXg1(data, len, lba, blocks, fua) == S_OK) return S_OK;
    SENSE_DATA_FMT sense{};
    int32_t senseLength = 0;
    scsi_->CopyLastErrSense(&sense, &senseLength);
    const bool longWriteInProgress = senseLength >= 14 && (sense.bytes[2] & 0x0F) == 2 &&
                                     sense.bytes[7] >= 6 && sense.bytes[12] == 0x04 &&
                                     sense.bytes[13] == 0x08;
    // cancelWrite_ is checked only between attempts, so a cancel takes effect after the current
    // command returns.
    if (!longWriteInProgress || attempt >= kLongWriteRetries || cancelWrite_.load()) {
      return E_FAIL;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

int32_t RecorderObject::Erase(int32_t address, int32_t type, int32_t immed) {
  // Returns 0 without erasing when the unit is not ready in time; otherwise returns Erase_Disc's
  // result.
  if (scsi_->WaitUnitReady(120) != S_OK) return 0;
  return scsi_->Erase_Disc(address, type, immed);
}

int32_t RecorderObject::SyncCache() {
  // The flush result is returned; the wait after it only lets the drive settle, and its result is
  // ignored.
  const int32_t result = scsi_->FlushCache();
  scsi_->WaitUnitReady(300);
  return result;
}

int32_t RecorderObject::CloseSession() {
  // Passes 2 as the first argument, against 1 in CloseTrack, then waits with WaitFix; the wait's
  // result is ignored.
  const int32_t result = scsi_->CloseTrackSession(2, 0, 0);
  scsi_->WaitFix(420);
  return result;
}

int32_t RecorderObject::ReleaseUnit() { return scsi_->Release(); }

int32_t RecorderObject::ReadDiscInfo() {
  uint8_t header[4] = {};
  if (scsi_->ReadDiskInfo(header, 4) != S_OK) return E_FAIL;
  const int32_t length =
      std::min<int32_t>(static_cast<int32_t>(Byte2ToWord(header)) + 2, sizeof discInfo_.data);
  // Zeroed first so fields past a short reply read as 0; length is stored only when the second
  // read succeeds.
  std::memset(discInfo_.data, 0, sizeof discInfo_.data);
  if (scsi_->ReadDiskInfo(discInfo_.data, length) != S_OK) return E_FAIL;
  discInfo_.length = length;
  return S_OK;
}

int32_t RecorderObject::GetDiscInformation(DiscInformation* out) {
  if (ReadDiscInfo() != S_OK) return E_FAIL;
  if (out != nullptr) *out = discInfo_;
  return S_OK;
}

int32_t RecorderObject::ReadCd(uint8_t* data, int32_t len, int32_t lba, int32_t blocks,
                               uint8_t fields) {
  return scsi_->Read(data, len, lba, blocks, fields);
}

int32_t RecorderObject::GetBufferCapacity(int32_t* size, int32_t* free) {
  uint8_t reply[12] = {};
  if (scsi_->ReadBufferCapacity(reply, sizeof reply) != S_OK) return E_FAIL;
  // Bytes 4-7 hold the buffer size and bytes 8-11 the free space.
  if (size != nullptr) *size = static_cast<int32_t>(Byte4ToLong(reply + 4));
  if (free != nullptr) *free = static_cast<int32_t>(Byte4ToLong(reply + 8));
  return S_OK;
}

int32_t RecorderObject::IsErasable() {
  if (ReadDiscInfo() != S_OK) return 0;
  // Returns 0 both for a non-erasable disc and when the disc information cannot be read.
  return (discInfo_.data[2] & 0x10) != 0 ? 1 : 0;
}

int32_t RecorderObject::CloseTrack(int32_t track) { return scsi_->CloseTrackSession(1, track, 0); }

int32_t RecorderObject::GetCurrentProfile(int32_t* profile) {
  uint8_t reply[100] = {};
  // Bytes 6-7 of the configuration header hold the current profile.
  if (scsi_->GetConfiguration(reply, sizeof reply, 0x2E, 2) != S_OK) return E_FAIL;
  if (profile != nullptr) *profile = static_cast<int32_t>(Byte2ToWord(reply + 6));
  return S_OK;
}

// Returns 1 or 0, not S_OK. It finds the descriptor with point 0xA0 and takes its bytes 8 and 9 as
// first track and disc type. The next two descriptors give the last track (byte 8) and the
// lead-out MSF (bytes 8-10), and the loop requires all three to fit.
int32_t RecorderObject::GetTocSummary(int32_t session, int32_t* discType, int32_t* firstTrack,
                                      int32_t* lastTrack, int32_t* leadOut) {
  uint8_t header[4] = {};
  if (scsi_->ReadToc(header, 4, session, 0, 2) != S_OK) return 0;
  std::vector<uint8_t> toc(Byte2ToWord(header) + 4, 0);
  if (scsi_->ReadToc(toc.data(), static_cast<int32_t>(toc.size()), session, 0, 2) != S_OK) return 0;
  for (size_t offset = 4; offset + 3 * 11 <= toc.size(); offset += 11) {
    const uint8_t* descriptor = toc.data() + offset;
    if (descriptor[3] != 0xA0) continue;
    const uint8_t* next = descriptor + 11;
    const uint8_t* after = descriptor + 22;
    if (discType != nullptr) *discType = descriptor[9];
    if (firstTrack != nullptr) *firstTrack = descriptor[8];
    if (lastTrack != nullptr) *lastTrack = next[8];
    if (leadOut != nullptr) *leadOut = MsfToLba(after[8], after[9], after[10], 0);
    return 1;
  }
  return 0;
}

void RecorderObject::GetLastErrorInfo(uint8_t* senseKey, uint8_t* asc, uint8_t* ascq) {
  scsi_->GetLastErrorInfo(senseKey, asc, ascq);
}

int32_t RecorderObject::GetUnitState() {
  // A failed unit-ready test with sense key 0 still counts as ready. Key 2 with ASC 3Ah or 30h
  // maps to no medium or incompatible medium.
  if (scsi_->TestUnitReady() == S_OK) return kUnitReady;
  uint8_t senseKey = 0;
  uint8_t asc = 0;
  scsi_->GetLastErrorInfo(&senseKey, &asc, nullptr);
  const int key = senseKey & 0x0F;
  if (key == 0) return kUnitReady;
  if (key == 2 && asc == 0x3A) return kUnitNoMedium;
  if (key == 2 && asc == 0x30) return kUnitIncompatibleMedium;
  return kUnitNotReady;
}

int32_t RecorderObject::WaitReady(int32_t ms) { return scsi_->WaitUnitReady(ms); }
int32_t RecorderObject::ReserveTrack(int32_t size) { return scsi_->ReserveTrack(size); }
int32_t RecorderObject::DoOpc() { return scsi_->SendOpcInfo(nullptr, 0, 1); }

int32_t RecorderObject::HasNewMedia() {
  uint8_t reply[8] = {};
  // Event code 2 in the low nibble of byte 4 counts as new media; any other answer, or a failed
  // command, gives 0.
  if (scsi_->GetEvent(reply, sizeof reply, 0x10, 1) != S_OK) return 0;
  return (reply[4] & 0x0F) == 2 ? 1 : 0;
}

int32_t RecorderObject::Lock() {
  // Both the drive lock and prevent-removal must succeed; if the first fails, the second is not
  // attempted.
  return scsi_->LockDrive() == S_OK && scsi_->PreventRemoval() == S_OK ? 1 : 0;
}

int32_t RecorderObject::GetCapacity(int32_t* lastLba) {
  uint8_t reply[8] = {};
  if (scsi_->ReadCapaCity(reply, sizeof reply) != S_OK) return 0;
  // Bytes 0-3 of the capacity reply are the last LBA.
  if (lastLba != nullptr) *lastLba = static_cast<int32_t>(Byte4ToLong(reply));
  return 1;
}

int32_t RecorderObject::IsDiscPresent() {
  uint8_t reply[136] = {};
  if (scsi_->GetMechStatus(reply, sizeof reply) != S_OK) return 0;
  // Bit 0 of byte 8 is read as disc present; a failed command reports no disc.
  return (reply[8] & 0x01) != 0 ? 1 : 0;
}

int32_t RecorderObject::IsChangerBusy() {
  uint8_t reply[136] = {};
  // A failed command counts as busy; otherwise bits 5-6 of byte 0 equal to 1 or 3 mean busy.
  if (scsi_->GetMechStatus(reply, sizeof reply) != S_OK) return 1;
  const int state = (reply[0] >> 5) & 0x03;
  return state == 1 || state == 3 ? 1 : 0;
}

int32_t RecorderObject::Unlock() {
  // The unlock result is ignored; only AllowRemoval decides the return value.
  scsi_->UnLockDrive();
  return scsi_->AllowRemoval();
}

int32_t RecorderObject::GetFirstTrackType(int32_t session) {
  uint8_t toc[804] = {};
  if (scsi_->ReadToc(toc, sizeof toc, session, 0, 0) != S_OK) return kTrackUnknown;
  // Control bits of the first track descriptor below 2 mean an audio track, so no sector is read.
  if ((toc[5] & 0x0D) < 2) return kTrackAudio;
  const uint32_t start = Byte4ToLong(toc + 8);
  // The threshold rejects start addresses that are negative as int32 and keeps start + 9 within
  // int32: 0x7FFFFFF5 + 9 is 0x7FFFFFFE.
  if (start >= 0x7FFFFFF6u) return kTrackUnknown;
  uint8_t sector[2352] = {};
  bool read = false;
  // Up to ten consecutive sectors from the track start are tried in raw 2352-byte form; the first
  // one that reads decides the type.
  for (int32_t i = 0; i < 10 && !read; ++i) {
    read = scsi_->Read(sector, sizeof sector, static_cast<int32_t>(start) + i, 1, 0xF8) == S_OK;
  }
  if (!read) return kTrackUnknown;
  // Byte 15 is the mode byte of the sector header, as WriteSyncAndHeader lays it out.
  switch (sector[15]) {
    case 0:
      return kTrackMode0;
    case 1:
      return kTrackMode1;
    case 2:
      // For mode 2, differing copies at bytes 16-19 and 20-23 give kTrackMode2Xa. Equal copies are
      // split into form 2 or form 1 by bit 0x20 of byte 18.
      if (std::memcmp(sector + 16, sector + 20, 4) != 0) return kTrackMode2Xa;
      return (sector[18] & 0x20) != 0 ? kTrackMode2Form2 : kTrackMode2Form1;
    default:
      return kTrackUnknown;
  }
}

// Unlike LoadTray and Eject, these pass 0 as the second argument of StartStopUnit.
int32_t RecorderObject::Stop() { return scsi_->StartStopUnit(0, 0); }
int32_t RecorderObject::Start() { return scsi_->StartStopUnit(1, 0); }

}  // namespace tonecast::burnkit::detail
