#pragma once
// The Linux SCSI pass-through (SG_IO ioctl) on /dev/srN.
#include <string>

#include "burnkit/BurnerScsi.h"

namespace tonecast::burnkit::detail {

class SgIoTransport final : public ScsiTransport {
 public:
  explicit SgIoTransport(std::string devicePath) : devicePath_(std::move(devicePath)) {}
  ~SgIoTransport() override;
  int32_t Open() override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  ScsiReply Execute(const SCSICMD& command, int32_t timeoutSeconds) override;
  std::string OpenError() const override { return openError_; }
  bool IsReadOnly() const { return readOnly_; }

 private:
  std::string devicePath_;
  int fd_ = -1;
  bool readOnly_ = false;
  std::string openError_;
};

// Descriptor-format sense (response code 0x72/0x73) rewritten in the fixed layout
// (0x70/0x71) the rest of burnkit reads; fixed-format sense is copied as it is.
SENSE_DATA_FMT ToFixedSense(const uint8_t* sense, int length);

}  // namespace tonecast::burnkit::detail
