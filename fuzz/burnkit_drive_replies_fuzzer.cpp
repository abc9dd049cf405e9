// Fuzzes what burnkit reads from a real drive: every command gets a reply taken
// from the input (GOOD with any number of data bytes up to the buffer, CHECK
// CONDITION with raw sense bytes as SG_IO hands them over, or a failure without
// sense), while a run of recorder operations walks mode pages, the TOC, PMA and
// ATIP, disc and track information, speeds and INQUIRY names. The block-device
// folder's names are fuzzed through the sysfs walk's name filter.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "burnkit/BurnerScsi.h"
#include "burnkit/CdRecorder.h"
#include "burnkit/src/OpticalDeviceNames.h"
#include "burnkit/src/RecorderObject.h"
#include "burnkit/src/SgIoTransport.h"

namespace {

using namespace tonecast::burnkit;

// Stands in for a drive. Each command's reply is drawn from the fuzzer input, which is shared with
// RunOperation, so commands and operation choices are interleaved in one byte stream.
class FuzzedDrive final : public ScsiTransport {
 public:
  // input_ is held by reference, so the provider must outlive the drive and every object using it.
  explicit FuzzedDrive(FuzzedDataProvider& input) : input_(input) {}
  int32_t Open() override {
    open_ = true;
    return S_OK;
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }

  ScsiReply Execute(const SCSICMD& command, int32_t /*timeoutSeconds*/) override {
    ScsiReply reply;
    // With no input left, the default reply is returned, the same reply as the failure without
    // sense.
    if (input_.remaining_bytes() == 0) return reply;  // the drive has gone away
    switch (input_.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
      case 1: {
        // Data bytes are written only for commands that read into a buffer. The count is drawn
        // from 0 up to command.length, so it never writes past the caller's buffer.
        if (DirectionOf(command) == ScsiDirection::kIn && command.buffer != nullptr && command.length > 0) {
          // A short transfer leaves the rest of the caller's buffer as it was.
          const std::vector<uint8_t> bytes =
              input_.ConsumeBytes<uint8_t>(input_.ConsumeIntegralInRange<size_t>(0, static_cast<size_t>(command.length)));
          if (!bytes.empty()) std::memcpy(command.buffer, bytes.data(), bytes.size());
        }
        reply.result = S_OK;
        return reply;
      }
      case 2: {
        const std::vector<uint8_t> sense = input_.ConsumeBytes<uint8_t>(input_.ConsumeIntegralInRange<size_t>(0, 64));
        // With no sense bytes drawn, the reply falls back to the plain failure.
        if (sense.empty()) return reply;
        reply.checkCondition = true;
        // The raw bytes are turned into fixed sense, while senseLength keeps the raw count as it
        // was drawn.
        reply.sense = detail::ToFixedSense(sense.data(), static_cast<int>(sense.size()));
        reply.senseLength = static_cast<int32_t>(sense.size());
        return reply;
      }
      default:
        return reply;
    }
  }

 private:
  FuzzedDataProvider& input_;
  bool open_ = false;
};

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

void CheckDeviceName(CBurnerScsi& scsi, int32_t inquiryLength) {
  // The 56- and 100-byte buffers start zeroed, so bytes the drive does not send read as 0.
  std::vector<uint8_t> inquiry(static_cast<size_t>(inquiryLength), 0);
  if (scsi.Inquiry(inquiry.data(), inquiryLength) != S_OK) return;
  char name[25];
  // Filling with 'x' means a NUL can only come from DeviceNameFromInquiry, so an unterminated name
  // is caught.
  std::memset(name, 'x', sizeof name);
  DeviceNameFromInquiry(inquiry.data(), name);
  Check(std::memchr(name, '\0', sizeof name) != nullptr);
}

void RunOperation(int operation, FuzzedDataProvider& input, CBurnerScsi& scsi, ICdRecorder& recorder) {
  // Scratch outputs shared by the operations, which check them only where a rule is known.
  int32_t a = 0;
  int32_t b = 0;
  int32_t c = 0;
  int32_t d = 0;
  switch (operation) {
    case 0: {
      int32_t length = 0;
      scsi.HasModePage(input.ConsumeIntegral<uint8_t>(), "page", &length);
      // Whatever the reply, the reported page length stays within 0..256.
      Check(length >= 0 && length <= 256);
      break;
    }
    case 1: {
      uint8_t buffer[256];
      int32_t length = 0;
      // The length is checked only when the call returns 1.
      if (scsi.GetModeParams(input.ConsumeIntegral<uint8_t>(), "page", buffer, 0, &length) == 1) {
        Check(length >= 0 && length <= 256);
      }
      break;
    }
    case 2: {
      uint8_t page[256];
      scsi.GetCapabilities(page, 2);
      // The result of the null-buffer form goes straight to ReleaseCapabilities.
      CBurnerScsi::ReleaseCapabilities(scsi.GetCapabilities(nullptr, 0));
      break;
    }
    case 3:
      scsi.GetSpeed(&a, &b);
      break;
    case 4: {
      uint32_t speeds[8];
      // The value returned must not exceed 1024, even with only eight slots offered.
      Check(scsi.GetWriteSpeeds(speeds, 8) <= 1024);
      break;
    }
    case 5:
      scsi.IsAtapi();
      scsi.GetFirstTrack(&a);
      scsi.GetLastTrack(&b);
      break;
    case 6:
      CheckDeviceName(scsi, input.ConsumeBool() ? 56 : 100);
      break;
    case 7:
      recorder.GetMaxSpeeds(&a, &b);
      // The speeds are set from input after reading the maximums, so values from 0 to 64 reach
      // SetSpeeds whatever the drive reported.
      a = input.ConsumeIntegralInRange<int32_t>(0, 64);
      b = input.ConsumeIntegralInRange<int32_t>(0, 64);
      recorder.SetSpeeds(&a, &b);
      break;
    case 8:
      if (recorder.GetDiscState(&a, &b) == S_OK) Check(a >= 0 && a <= 3);
      break;
    case 9: {
      const uint8_t writeType = input.ConsumeIntegral<uint8_t>();
      const int32_t subHeader = input.ConsumeIntegral<int32_t>();
      // One byte variable is passed for several parameters at once.
      recorder.SetWriteParams(input.ConsumeBool(), &writeType, input.ConsumeBool(), &writeType, &writeType,
                              &writeType, &subHeader, input.ConsumeBool());
      break;
    }
    case 10:
      // The track numbers include -1 and values past 99.
      recorder.GetNextWritableAddress(input.ConsumeIntegralInRange<int32_t>(-1, 101), &a, input.ConsumeBool());
      break;
    case 11: {
      DiscInformation information{};
      if (recorder.GetDiscInformation(&information) == S_OK) {
        Check(information.length >= 0 && information.length <= static_cast<int32_t>(sizeof information.data));
      }
      Check(recorder.IsErasable() <= 1);
      break;
    }
    case 12:
      recorder.GetBufferCapacity(&a, &b);
      recorder.GetCurrentProfile(&a);
      recorder.GetCapacity(&a);
      break;
    case 13:
      recorder.GetTocSummary(input.ConsumeIntegralInRange<int32_t>(0, 255), &a, &b, &c, &d);
      break;
    case 14: {
      const int32_t state = recorder.GetUnitState();
      Check(state >= kUnitReady && state <= kUnitIncompatibleMedium);
      recorder.HasNewMedia();
      recorder.IsDiscPresent();
      recorder.IsChangerBusy();
      break;
    }
    default: {
      const int32_t type = recorder.GetFirstTrackType(input.ConsumeIntegralInRange<int32_t>(0, 255));
      // The track type must fall within the range kTrackUnknown..kTrackMode2Form2 whatever the
      // drive replied.
      Check(type >= kTrackUnknown && type <= kTrackMode2Form2);
      uint8_t senseKey = 0;
      recorder.GetLastErrorInfo(&senseKey, nullptr, nullptr);
      break;
    }
  }
}

// The names a block-device folder can hold (no "/" or NUL), cut from the input.
void CheckSysfsNames(const std::string& text) {
  std::vector<std::string> names;
  size_t start = 0;
  // Splits at '/' and NUL and drops empty pieces, so "sr0//sr1" gives two names.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '/' || text[i] == '\0') {
      if (i > start) names.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  const std::vector<std::string> paths = detail::OpticalDevicePathsOf(names);
  Check(paths.size() <= names.size());
  long previous = -1;
  for (const std::string& path : paths) {
    // Each path is "/dev/sr" followed by at least one character, all of them digits.
    Check(path.rfind("/dev/sr", 0) == 0 && path.size() > 7);
    Check(std::all_of(path.begin() + 7, path.end(), [](char c) { return c >= '0' && c <= '9'; }));
    // Dropping "/dev/" must give back one of the names passed in.
    Check(std::find(names.begin(), names.end(), path.substr(5)) != names.end());
    const long number = std::stol(path.substr(7));  // the filter keeps it below ten million
    // Numbers must not go down, so paths come out in ascending order. Equal numbers are allowed.
    Check(number >= previous);
    previous = number;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // The first byte chooses between the name filter and the drive run, so each input tests only one
  // of them.
  if (input.ConsumeBool()) {
    CheckSysfsNames(input.ConsumeRemainingBytesAsString());
    return 0;
  }
  auto* scsi = new CBurnerScsi();
  scsi->InitWithTransport('D', std::make_unique<FuzzedDrive>(input));
  auto* recorder = new detail::RecorderObject('D');
  // As a device attaches it: the capabilities page as the drive gave it.
  uint8_t capabilities[256] = {};
  scsi->GetCapabilities(capabilities, 2);
  // The recorder attaches with the page as read, using the length from byte 1 plus two.
  recorder->Attach(scsi, capabilities, capabilities[1] + 2);
  // At most 24 operations run, and the run stops early once the input is used up.
  for (int step = 0; step < 24 && input.remaining_bytes() > 0; ++step) {
    RunOperation(input.ConsumeIntegralInRange<int>(0, 15), input, *scsi, *recorder);
  }
  recorder->Release();
  return 0;
}
