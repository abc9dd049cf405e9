/*
 * Opens the device node, then sends each SCSICMD through the SG_IO ioctl and turns the outcome
 * into a ScsiReply. Open tries read-write first and falls back to read-only, and it keeps a
 * message in openError_ when access is refused or limited. Execute needs a successful Open first;
 * without a descriptor it returns the reply just as it was constructed. Sense bytes from the
 * device pass through ToFixedSense, so callers only see the fixed layout.
 */
#include "burnkit/src/SgIoTransport.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tonecast::burnkit::detail {

SgIoTransport::~SgIoTransport() { Close(); }

int32_t SgIoTransport::Open() {
  // Opening twice keeps the descriptor that is already open.
  if (fd_ >= 0) {
    return S_OK;
  }
  // O_NONBLOCK: a drive without a disc must still open. A read-only open only lets
  // reading commands through, so it is the fallback.
  fd_ = ::open(devicePath_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  readOnly_ = false;
  if (fd_ < 0) {
    // errno is saved before the second open overwrites it, so an EACCES from either attempt can be
    // named in the message.
    const int writeError = errno;
    fd_ = ::open(devicePath_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    readOnly_ = fd_ >= 0;
    if (fd_ < 0) {
      const int readError = errno;
      openError_ = "cannot open " + devicePath_ + ": " + std::strerror(readError);
      if (readError == EACCES || writeError == EACCES) {
        openError_ += " (the user must be in the cdrom group to use the drive)";
      }
      return E_FAIL;
    }
    if (writeError == EACCES) {
      openError_ = devicePath_ +
                   " is open read-only: writing needs membership of the cdrom group";
    }
  } else {
    // Full access clears any message left by an earlier failed open.
    openError_.clear();
  }
  return S_OK;
}

void SgIoTransport::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

SENSE_DATA_FMT ToFixedSense(const uint8_t* sense, int length) {
  SENSE_DATA_FMT fixed{};
  if (length <= 0) {
    return fixed;
  }
  // Bit 7 is the VALID bit; masking it leaves the bare response code.
  const uint8_t responseCode = sense[0] & 0x7F;
  if (responseCode == 0x72 || responseCode == 0x73) {
    // SPC descriptor format: key at byte 1, ASC 2, ASCQ 3.
    fixed.bytes[0] = responseCode == 0x72 ? 0x70 : 0x71;
    if (length > 1) fixed.bytes[2] = sense[1] & 0x0F;
    if (length > 2) fixed.bytes[12] = sense[2];
    if (length > 3) fixed.bytes[13] = sense[3];
    fixed.bytes[7] = 10;
    return fixed;
  }
  // Fixed-format sense is copied up to the size of bytes, and anything longer is cut off.
  std::memcpy(fixed.bytes, sense, static_cast<size_t>(std::min<int>(length, sizeof fixed.bytes)));
  return fixed;
}

ScsiReply SgIoTransport::Execute(const SCSICMD& command, int32_t timeoutSeconds) {
  ScsiReply reply;
  if (fd_ < 0) {
    return reply;
  }
  uint8_t cdb[16];
  // All 16 bytes are copied; cmd_len tells the driver how many of them count.
  std::memcpy(cdb, command.cdb, sizeof cdb);
  uint8_t sense[64] = {};
  sg_io_hdr_t header{};
  header.interface_id = 'S';
  header.cmdp = cdb;
  header.cmd_len = static_cast<unsigned char>(std::min<uint32_t>(command.cdbLength, 16));
  switch (DirectionOf(command)) {
    case ScsiDirection::kIn:
      header.dxfer_direction = SG_DXFER_FROM_DEV;
      break;
    case ScsiDirection::kOut:
      header.dxfer_direction = SG_DXFER_TO_DEV;
      break;
    case ScsiDirection::kNone:
      header.dxfer_direction = SG_DXFER_NONE;
      break;
  }
  if (header.dxfer_direction != SG_DXFER_NONE) {
    header.dxferp = command.buffer;
    header.dxfer_len = static_cast<unsigned>(std::max(command.length, 0));
  }
  header.sbp = sense;
  header.mx_sb_len = sizeof sense;
  // Seconds become milliseconds, with a floor of one second: 0 gives 1000 ms.
  header.timeout = static_cast<unsigned>(std::max(timeoutSeconds, 1)) * 1000u;  // ms
  if (::ioctl(fd_, SG_IO, &header) < 0) {
    return reply;  // the pass-through itself failed: no sense to keep
  }
  // SG_INFO_OK means no driver, host or target status was raised, so the command succeeded.
  if ((header.info & SG_INFO_OK_MASK) == SG_INFO_OK) {
    reply.result = S_OK;
    return reply;
  }
  // With no sense bytes written, the failure leaves checkCondition false and result at its
  // default.
  if (header.sb_len_wr > 0) {
    reply.checkCondition = true;
    reply.sense = ToFixedSense(sense, header.sb_len_wr);
    reply.senseLength = header.sb_len_wr;
  }
  return reply;
}

}  // namespace tonecast::burnkit::detail
