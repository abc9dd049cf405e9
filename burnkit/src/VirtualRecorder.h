#pragma once
// A CD-R/RW recorder in memory that answers MMC commands as a real drive does
// (MMC-5 data layouts, fixed-format sense), burning into BIN/CUE files.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "burnkit/BurnerScsi.h"
#include "burnkit/src/VirtualDisc.h"

namespace tonecast::burnkit::detail {

struct VirtualOptions {
  std::string spec;      // as given, image:PATH.cue?...
  std::string cuePath;
  MediumKind medium = MediumKind::kCdr80;
  bool load = false;
  bool reader = false;
  bool refuseCue = false;
  bool hasFailWrite = false;
  int32_t failWriteLba = 0;
  bool notReady = false;
  int32_t busyWrites = 0;  // WRITEs answered "long write in progress" first
  bool failWriteOnce = false;  // the fail-write fault strikes one WRITE only
  bool swap = false;       // closing the tray after an eject brings a new blank medium
  std::optional<MediumKind> swapMedium;  // swap=KIND: it brings a blank of this kind
  bool hasFlipRead = false;
  int32_t flipReadLba = 0; // READ CD and READ(10) return this sector with its first byte changed
};

// A malformed spec: what is wrong (an ImageRecorderFault) and the part it is about.
struct ImageSpecFault {
  int32_t fault = 0;
  std::string subject;
};

// Parses image:PATH.cue[?OPTION&...]; false with the fault of a malformed spec.
bool ParseImageSpec(const std::string& spec, VirtualOptions* options, ImageSpecFault* fault);

class VirtualRecorder {
 public:
  // Null with a reason when the image to load cannot be read.
  static std::shared_ptr<VirtualRecorder> Create(const VirtualOptions& options,
                                                 ImageLoadError* error);
  explicit VirtualRecorder(const VirtualOptions& options);

  ScsiReply Execute(const SCSICMD& command);
  const VirtualOptions& options() const { return options_; }
  // The last failure to save the burned image ("" when none).
  std::string SaveError() const;

 private:
  struct CueRegion {
    int32_t start = 0;
    uint8_t dataForm = 0;
    int track = 0;
  };
  struct CueTrack {
    int number = 0;
    uint8_t control = 0;
    uint8_t dataMode = 0;
    int32_t pregapStart = 0;
    int32_t start = -1;
    std::string isrc;
  };

  // Each handler runs under mutex_.
  ScsiReply Dispatch(const SCSICMD& command);
  ScsiReply CheckReady() const;
  bool MediumReady() const;
  ScsiReply Inquiry(const SCSICMD& command);
  ScsiReply ModeSense(const SCSICMD& command, bool tenByte);
  ScsiReply ModeSelect(const SCSICMD& command, bool tenByte);
  ScsiReply StartStop(const SCSICMD& command);
  ScsiReply ReadCapacity(const SCSICMD& command);
  ScsiReply Write(const SCSICMD& command, int32_t lba, int32_t blocks);
  ScsiReply WriteSao(const SCSICMD& command, int32_t lba, int32_t blocks);
  ScsiReply WriteTao(const SCSICMD& command, int32_t lba, int32_t blocks);
  ScsiReply SynchronizeCache();
  ScsiReply ReadToc(const SCSICMD& command);
  ScsiReply GetConfiguration(const SCSICMD& command);
  ScsiReply GetEventStatus(const SCSICMD& command);
  ScsiReply ReadDiscInformation(const SCSICMD& command);
  ScsiReply ReadTrackInformation(const SCSICMD& command);
  ScsiReply CloseTrackSession(const SCSICMD& command);
  ScsiReply ReadBufferCapacity(const SCSICMD& command);
  ScsiReply SendCueSheet(const SCSICMD& command);
  ScsiReply Blank(const SCSICMD& command);
  ScsiReply GetPerformance(const SCSICMD& command);
  ScsiReply SetCdSpeed(const SCSICMD& command);
  ScsiReply MechanismStatus(const SCSICMD& command);
  ScsiReply ReadCd(const SCSICMD& command);
  ScsiReply ReadData(const SCSICMD& command);  // READ(10)
  // The flip-read fault: the first byte returned for the planted sector (from `first`).
  void FlipIfPlanted(int32_t address, std::vector<uint8_t>* data, size_t first) const;
  ScsiReply CheckWritable() const;

  std::vector<uint8_t> CapabilitiesPage(int pageControl) const;
  std::vector<uint8_t> WriteParametersPage(int pageControl) const;
  std::vector<uint32_t> WriteSpeeds() const;
  int32_t NextTrackStart() const;  // where the next TAO track's data begins
  int32_t NextPregapStart() const;
  bool MultiSession() const { return (writeParameters_[3] & 0xC0) == 0xC0; }
  bool TestWrite() const { return (writeParameters_[2] & 0x10) != 0; }
  int WriteType() const { return writeParameters_[2] & 0x0F; }
  int DataBlockType() const { return writeParameters_[4] & 0x0F; }
  void FinishSao();
  void CloseOpenTrack();
  void SaveDisc();
  void ResetWriting();

  mutable std::mutex mutex_;  // guards every field below: several CBurnerScsi may share it
  VirtualOptions options_;
  VirtualDisc disc_;
  bool trayOpen_ = false;
  bool preventRemoval_ = false;
  bool mediaEventPending_ = false;
  uint8_t writeParameters_[52] = {};  // mode page 05h as the host set it
  uint32_t readSpeed_ = 0;   // kB/s
  uint32_t writeSpeed_ = 0;  // kB/s
  SENSE_DATA_FMT lastSense_{};

  // Session-at-once: the accepted cue sheet and the next address it expects.
  bool saoArmed_ = false;
  std::vector<CueRegion> cueRegions_;
  std::vector<CueTrack> cueTracks_;
  std::string cueCatalog_;
  int32_t saoNext_ = 0;
  int32_t saoLeadOut_ = 0;
  bool cdTextInLeadIn_ = false;
  std::vector<uint8_t> leadInBytes_;

  // Track-at-once: the track being written, if any.
  bool taoTrackOpen_ = false;
  VirtualTrack taoTrack_;
  std::string saveError_;
  int32_t busyWritesLeft_ = 0;
  bool failWriteSpent_ = false;  // fail-write-once has struck
  bool ejected_ = false;         // the tray was opened by an eject since the last load
};

// A CBurnerScsi transport onto a shared virtual recorder.
class VirtualTransport final : public ScsiTransport {
 public:
  explicit VirtualTransport(std::shared_ptr<VirtualRecorder> recorder)
      : recorder_(std::move(recorder)) {}
  int32_t Open() override {
    open_ = true;
    return S_OK;
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  ScsiReply Execute(const SCSICMD& command, int32_t /*timeoutSeconds*/) override {
    return recorder_->Execute(command);
  }

 private:
  std::shared_ptr<VirtualRecorder> recorder_;
  bool open_ = false;
};

// CD-TEXT packs (18 bytes each) out of R-W subchannel data written to the lead-in:
// 96-byte units of four packs in 6-bit symbols; a repeated pack ends the list.
std::vector<uint8_t> DecodeCdTextPacks(const std::vector<uint8_t>& leadIn);

}  // namespace tonecast::burnkit::detail
