#pragma once
// The medium of the virtual recorder: its kind, ATIP, sessions and tracks, and the
// raw 2352-byte sectors written so far; saved as and loaded from BIN/CUE.
#include <cstdint>
#include <string>
#include <vector>

#include "burnkit/ImageRecorder.h"
#include "burnkit/src/SectorStore.h"

namespace tonecast::burnkit::detail {

enum class MediumKind { kNone, kCdr21, kCdr74, kCdr80, kCdrw, kCdrom };

// Why an image could not be loaded: an ImageLoadFault and what it is about.
struct ImageLoadError {
  int32_t fault = kImageLoadNone;
  int32_t number = 0;   // a line of the sheet, or a track
  std::string subject;  // the cue sheet, the BIN or the work file's folder
  std::string detail;   // the word of the sheet at fault, or the system's reason
};

struct VirtualTrack {
  int number = 0;
  int session = 0;
  uint8_t control = 0;   // Q-channel CONTROL: 0 audio, 4 data
  uint8_t dataMode = 0;  // 0 audio, 1 Mode 1, 2 Mode 2
  int32_t pregapStart = 0;
  int32_t start = 0;     // INDEX 01
  int32_t length = 0;    // sectors from start
  std::string isrc;
  int32_t End() const { return start + length; }
};

struct VirtualSession {
  int number = 0;
  int32_t leadOutStart = 0;
  bool closed = false;
};

struct DiscGeometry {
  int32_t leadInStart;     // ATIP start of lead-in (negative LBA)
  int32_t lastLeadOut;     // ATIP last possible start of lead-out
};
DiscGeometry GeometryOf(MediumKind kind);

class VirtualDisc {
 public:
  // workFolder holds the unnamed work file of the sectors (the image's folder).
  explicit VirtualDisc(MediumKind kind = MediumKind::kNone, std::string workFolder = {});

  MediumKind kind() const { return kind_; }
  bool present() const { return kind_ != MediumKind::kNone; }
  bool recordable() const { return kind_ == MediumKind::kCdr21 || kind_ == MediumKind::kCdr74 || kind_ == MediumKind::kCdr80 || kind_ == MediumKind::kCdrw; }
  bool erasable() const { return kind_ == MediumKind::kCdrw; }
  const DiscGeometry& geometry() const { return geometry_; }

  // 0 empty, 1 incomplete (appendable), 2 complete, as in READ DISC INFORMATION.
  int DiscStatus() const;
  // 0 empty, 1 incomplete, 3 complete.
  int LastSessionState() const;
  bool finalized() const { return finalized_; }
  const std::vector<VirtualTrack>& tracks() const { return tracks_; }
  const std::vector<VirtualSession>& sessions() const { return sessions_; }
  std::vector<VirtualTrack>& mutableTracks() { return tracks_; }
  const std::string& catalog() const { return catalog_; }
  void SetCatalog(std::string catalog) { catalog_ = std::move(catalog); }

  // Start of the next session's program area (its first track's pregap) for an
  // appendable disc.
  int32_t NextSessionStart() const;
  // Number of the session being written (the open one, or the next one).
  int OpenSessionNumber() const;

  // Raw sectors from LBA -150; never written ones read as zeros.
  void ReadSector(int32_t lba, uint8_t* raw2352) const { sectors_.Read(lba, raw2352); }
  bool StoreSector(int32_t lba, const uint8_t* raw2352, std::string* error) {
    return sectors_.Write(lba, raw2352, error);
  }

  void AddTrack(const VirtualTrack& track) { tracks_.push_back(track); }
  // Closes the open session at leadOutStart; finalize decides whether the disc
  // stays appendable.
  void CloseSession(int32_t leadOutStart, bool finalize);
  void Finalize() { finalized_ = true; }
  void Blank();

  void SetCdTextPacks(std::vector<uint8_t> packs) { cdTextPacks_ = std::move(packs); }
  const std::vector<uint8_t>& cdTextPacks() const { return cdTextPacks_; }

  // BIN/CUE: PATH.cue names PATH.bin (same stem). Replaced as a pair: a crash or a
  // failure at any step leaves a cue sheet naming a complete BIN (for a moment the
  // BIN may be PATH.next.bin); CD-TEXT packs go to PATH.cdt when there are any.
  bool SaveImage(const std::string& cuePath, std::string* error) const;
  // Removes the files SaveImage writes for cuePath.
  static void RemoveImage(const std::string& cuePath);
  // Reads an image written by SaveImage (or a plain single-file BIN/CUE) as a
  // closed disc. kind chooses CD-R, CD-RW or CD-ROM.
  bool LoadImage(const std::string& cuePath, MediumKind kind, ImageLoadError* error);

 private:
  MediumKind kind_;
  DiscGeometry geometry_;
  std::vector<VirtualTrack> tracks_;
  std::vector<VirtualSession> sessions_;
  bool finalized_ = false;
  std::string catalog_;
  SectorStore sectors_;              // raw 2352-byte sectors from LBA -150
  std::vector<uint8_t> cdTextPacks_; // 18-byte packs
};

}  // namespace tonecast::burnkit::detail
