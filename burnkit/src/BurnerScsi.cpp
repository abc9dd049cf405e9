// The transport half of CBurnerScsi: lock, open/close policy, time-outs, sense.
#include "burnkit/BurnerScsi.h"

#include <algorithm>
#include <cstring>

#include "burnkit/src/DriveTable.h"

namespace tonecast::burnkit {

ScsiTransport::~ScsiTransport() = default;

// The data-in flag wins; without it, any nonzero data length means the data goes out.
ScsiDirection DirectionOf(const SCSICMD& command) {
  if ((command.flags & kScsiDataIn) != 0) {
    return ScsiDirection::kIn;
  }
  return command.length > 0 ? ScsiDirection::kOut : ScsiDirection::kNone;
}

CBurnerScsi::CBurnerScsi() { std::memset(deviceName, 0, sizeof deviceName); }

// Closes the transport under commandLock_, so a command already in flight finishes first.
CBurnerScsi::~CBurnerScsi() {
  std::lock_guard guard(commandLock_);
  if (transport_) {
    transport_->Close();
  }
}

// haId and targetId are ignored. A letter with no drive leaves only the letter and the error text
// set.
int32_t CBurnerScsi::Init(char driveLetter, uint8_t /*haId*/, uint8_t /*targetId*/,
                          uint8_t lun) {
  std::unique_ptr<ScsiTransport> transport = detail::CreateTransportForLetter(driveLetter);
  if (!transport) {
    std::lock_guard guard(commandLock_);
    driveLetter_ = driveLetter;
    openError_ = std::string("no drive with the letter ") + driveLetter;
    return E_FAIL;
  }
  return InitWithTransport(driveLetter, std::move(transport), lun);
}

// Any previous transport is closed before it is replaced. The lock is released before OpenDrive,
// which takes it again.
int32_t CBurnerScsi::InitWithTransport(char driveLetter, std::unique_ptr<ScsiTransport> transport,
                                       uint8_t lun) {
  {
    std::lock_guard guard(commandLock_);
    if (transport_) {
      transport_->Close();
    }
    transport_ = std::move(transport);
    driveLetter_ = driveLetter;
    lun_ = lun;
  }
  if (!transport_) {
    return E_FAIL;
  }
  return OpenDrive();
}

int32_t CBurnerScsi::OpenDrive() {
  std::lock_guard guard(commandLock_);
  if (!transport_) {
    return E_FAIL;
  }
  if (transport_->IsOpen()) {
    return S_OK;
  }
  // openError_ is cleared on success, so GetOpenError reports only the outcome of the latest open.
  const int32_t result = transport_->Open();
  openError_ = result == S_OK ? std::string() : transport_->OpenError();
  return result;
}

void CBurnerScsi::CloseDrive() {
  std::lock_guard guard(commandLock_);
  if (transport_) {
    transport_->Close();
  }
}

std::string CBurnerScsi::GetOpenError() const {
  std::lock_guard guard(commandLock_);
  return openError_;
}

int32_t CBurnerScsi::ExecScsiCmd(SCSICMD* command, int32_t timeoutSeconds) {
  std::lock_guard guard(commandLock_);
  // A timeout stored through SetGetTimeOuts applies to this one command only and then falls back
  // to the default; a positive argument overrides it.
  const int32_t timeout = timeoutSeconds > 0 ? timeoutSeconds : timeoutSeconds_;
  timeoutSeconds_ = kDefaultTimeoutSeconds;
  if (!transport_) {
    return E_FAIL;
  }
  // When the drive is unlocked, each command opens the device if it is closed; an open failure
  // keeps its reason in openError_.
  if (!locked_ && !transport_->IsOpen()) {
    if (transport_->Open() != S_OK) {
      openError_ = transport_->OpenError();
      return E_FAIL;
    }
  }
  const ScsiReply reply = transport_->Execute(*command, timeout);
  // Sense is replaced only on failure; a successful command leaves the last failure's sense
  // readable.
  if (reply.result != S_OK) {
    std::lock_guard senseGuard(senseLock_);
    if (reply.checkCondition) {
      // Never more than the record holds: callers copy `length` bytes of it.
      senseLength_ = std::clamp<int32_t>(reply.senseLength, 0, static_cast<int32_t>(sizeof lastSense_));
      lastSense_ = reply.sense;
      // The key, code and qualifier are taken from bytes 2, 12 and 13 of the sense record.
      senseKey_ = reply.sense.bytes[2];
      asc_ = reply.sense.bytes[12];
      ascq_ = reply.sense.bytes[13];
    } else {
      // A failure without sense: an older failure's sense would mislead the
      // unit-state test and the long-write retry.
      senseLength_ = 0;
      lastSense_ = SENSE_DATA_FMT{};
      senseKey_ = 0;
      asc_ = 0;
      ascq_ = 0;
    }
  }
  // Every unlocked command opens and closes the device, as a lock holds it open.
  if (!locked_) {
    transport_->Close();
  }
  return reply.result == S_OK ? S_OK : E_FAIL;
}

int32_t CBurnerScsi::SetGetTimeOuts(int32_t& value, int32_t set) {
  std::lock_guard guard(commandLock_);
  if (set != 0) {
    // The stored value is half of what is given, and reading it doubles it: setting 61 stores 30,
    // which reads back as 60.
    timeoutSeconds_ = value / 2;
  } else {
    value = timeoutSeconds_ * 2;
  }
  return S_OK;
}

// Locking keeps the device open, so later commands skip the open and close of each call; locking
// twice is harmless.
int32_t CBurnerScsi::LockDrive() {
  std::lock_guard guard(commandLock_);
  if (locked_) {
    return S_OK;
  }
  if (!transport_) {
    return E_FAIL;
  }
  if (!transport_->IsOpen() && transport_->Open() != S_OK) {
    openError_ = transport_->OpenError();
    return E_FAIL;
  }
  locked_ = true;
  return S_OK;
}

// Closes the device whatever the lock state and clears the lock, so the next command opens the
// device again.
void CBurnerScsi::UnLockDrive() {
  std::lock_guard guard(commandLock_);
  if (transport_) {
    transport_->Close();
  }
  locked_ = false;
}

void CBurnerScsi::GetLastErrorInfo(uint8_t* senseKey, uint8_t* asc, uint8_t* ascq) const {
  std::lock_guard guard(senseLock_);
  if (senseKey != nullptr) {
    *senseKey = senseKey_;
  }
  if (asc != nullptr) {
    *asc = asc_;
  }
  if (ascq != nullptr) {
    *ascq = ascq_;
  }
}

// The pointer refers to the member itself, so a later failure changes what it shows;
// CopyLastErrSense takes a copy under senseLock_ instead.
const SENSE_DATA_FMT* CBurnerScsi::GetLastErrSense(int32_t* length) const {
  std::lock_guard guard(senseLock_);
  if (length != nullptr) {
    *length = senseLength_;
  }
  return &lastSense_;
}

void CBurnerScsi::CopyLastErrSense(SENSE_DATA_FMT* out, int32_t* length) const {
  std::lock_guard guard(senseLock_);
  if (out != nullptr) {
    *out = lastSense_;
  }
  if (length != nullptr) {
    *length = senseLength_;
  }
}

}  // namespace tonecast::burnkit
