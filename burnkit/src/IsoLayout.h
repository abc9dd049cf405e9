#pragma once
// The layout of an ISO 9660 + Joliet image (ECMA-119, Joliet UCS-2 level 3):
// where every table, directory extent and file lies. Computed before a single
// byte is streamed; the streamer then writes exactly these sectors in order.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "burnkit/IsoImage.h"

namespace tonecast::burnkit::detail {

inline constexpr uint32_t kIsoNameMaxBytes = 30;     // ISO 9660 identifier, as recorded
inline constexpr uint32_t kIsoLabelMaxBytes = 32;    // primary volume identifier
inline constexpr uint32_t kJolietNameMaxUnits = 64;  // UTF-16 units of a Joliet name
inline constexpr uint32_t kJolietLabelMaxUnits = 16; // supplementary volume identifier
inline constexpr uint32_t kDirectoryRecordFixedBytes = 33;
inline constexpr uint32_t kDotRecordsBytes = 68;     // "." and ".." of 34 bytes each
inline constexpr uint32_t kFirstPathTableSector = 19;

// The one place that decides the identifiers: sizing and writing both call these,
// so the layout always equals the bytes streamed.
std::string IsoIdentifier(const char* name, uint32_t maxBytes = kIsoNameMaxBytes);
// UTF-8 to UTF-16 (invalid bytes become U+FFFD), cut at maxUnits without splitting
// a surrogate pair.
std::u16string JolietIdentifier(const char* name, uint32_t maxUnits = kJolietNameMaxUnits);

// The children of a directory in the order its records are written: the tree's
// order (the caller sorts by ISO 9660 names) or, for Joliet, the order of the
// Joliet identifiers, compared as UCS-2 with the shorter padded by blanks, a
// file's name before its extension. Sizing and writing both call this.
std::vector<ITree::Node> OrderedChildren(ITree* tree, ITree::Node directory, bool joliet);

// Bytes of a directory record with an identifier of `identifierBytes`
// (a pad byte follows an even-length identifier).
inline uint32_t DirectoryRecordBytes(uint32_t identifierBytes) {
  return kDirectoryRecordFixedBytes + identifierBytes + (identifierBytes % 2 == 0 ? 1 : 0);
}
// Bytes of a path table record (a pad byte follows an odd-length identifier).
inline uint32_t PathTableRecordBytes(uint32_t identifierBytes) {
  return 8 + identifierBytes + (identifierBytes % 2);
}
// Where the next record of `recordBytes` starts in an extent that has `used`
// bytes: records never reach or cross a sector boundary.
inline uint64_t PlaceRecord(uint64_t used, uint32_t recordBytes) {
  const uint64_t inSector = used % kIsoSectorBytes;
  if (inSector + recordBytes >= kIsoSectorBytes) return used - inSector + kIsoSectorBytes;
  return used;
}

// Every sector number is a disc address: the image's sector 0 lies at startSector.
struct IsoLayout {
  uint32_t startSector = 0;
  std::vector<ITree::Node> directories;  // breadth-first; [0] is the root
  // Breadth-first in Joliet order, and each folder's number in the Joliet path table
  // (CITEM::directoryNumber is its number in the ISO 9660 one).
  std::vector<ITree::Node> jolietDirectories;
  std::unordered_map<ITree::Node, uint16_t> jolietNumbers;
  uint32_t isoPathTableBytes = 0;
  uint32_t jolietPathTableBytes = 0;
  uint32_t isoPathTableL = 0;  // first sectors of the four path tables
  uint32_t isoPathTableM = 0;
  uint32_t jolietPathTableL = 0;
  uint32_t jolietPathTableM = 0;
  uint32_t isoDirectoriesStart = 0;
  uint32_t jolietDirectoriesStart = 0;
  uint32_t fileDataStart = 0;
  uint32_t totalSectors = 0;  // the end of the image (disc address)
};

// Walks the tree, fills the builder's fields of every CITEM and the layout. False
// when the image cannot be laid out.
bool ComputeIsoLayout(ITree* tree, uint32_t startSector, IsoLayout* layout);

}  // namespace tonecast::burnkit::detail
