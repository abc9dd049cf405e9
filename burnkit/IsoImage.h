#pragma once
// The disc image builder: an ISO 9660 file system with the Joliet extension, laid
// out from an item tree that the caller implements (ITree) and streamed sector by
// sector into a sink (a file, or the buffered writer during a burn). The whole
// image is never held in memory: the layout is computed first, then every sector
// is generated in order.
#include <ctime>
#include <cstdint>
#include <string>

#include "burnkit/BurnkitApi.h"

namespace tonecast::burnkit {

inline constexpr uint32_t kIsoSectorBytes = 2048;

// A calendar time, field for field as recorded on the disc. Items carry UTC; the
// image records it with a GMT offset of 0.
struct SYSTEMTIME {
  uint16_t wYear;
  uint16_t wMonth;  // 1-12
  uint16_t wDayOfWeek;
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
};

// The UTC calendar time of a time_t, as items and volume descriptors record it.
inline SYSTEMTIME SystemTimeFromUtc(std::time_t seconds) {
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  SYSTEMTIME time{};
  time.wYear = static_cast<uint16_t>(parts.tm_year + 1900);
  time.wMonth = static_cast<uint16_t>(parts.tm_mon + 1);
  time.wDay = static_cast<uint16_t>(parts.tm_mday);
  time.wDayOfWeek = static_cast<uint16_t>(parts.tm_wday);
  time.wHour = static_cast<uint16_t>(parts.tm_hour);
  time.wMinute = static_cast<uint16_t>(parts.tm_min);
  time.wSecond = static_cast<uint16_t>(parts.tm_sec);
  return time;
}

// One file or folder of a data disc. Created by CreateFileItem / CreateDirItem,
// owned by the caller's tree and released with DeleteItem. The builder fills the
// fields from directoryNumber on.
struct CITEM {
  enum ITEMTYPE : int32_t { kFile = 1, kDirectory = 2, kFileAlt = 3, kDirectoryAlt = 4 };

  ITEMTYPE type;
  int32_t reserved0;
  char* name;         // owned copy
  SYSTEMTIME time;    // recording date and time (UTC)
  uint32_t size;      // bytes; 0 for directories
  int32_t reserved1;
  char* sourcePath;   // owned copy; "" for directories
  int32_t reserved2;
  char* altText;      // owned copy
  uint8_t reserved3;
  int32_t flags;
  uint16_t directoryNumber;   // path table number, 1 for the root
  uint16_t isoDirSectors;     // sectors of the ISO 9660 directory extent
  uint16_t jolietDirSectors;  // sectors of the Joliet directory extent
  uint32_t isoDirExtent;      // first sector of the ISO 9660 directory extent
  uint32_t jolietDirExtent;   // first sector of the Joliet directory extent
  uint32_t fileExtent;        // first sector of the file's data (unset for empty files)

  bool IsDirectory() const { return type == kDirectory || type == kDirectoryAlt; }
};

// Null when out of memory. Texts are copied; null texts are taken as "".
BURNKIT_API CITEM* CreateFileItem(CITEM::ITEMTYPE type, const char* name, const char* sourcePath,
                                  const char* altText, int32_t flags, SYSTEMTIME time,
                                  uint32_t size);
BURNKIT_API CITEM* CreateDirItem(CITEM::ITEMTYPE type, const char* name, const char* altText,
                                 int32_t flags, SYSTEMTIME time);
// Replaces the item's name with a copy (left unchanged when out of memory).
BURNKIT_API void SetItemFileName(CITEM* item, const char* name);
BURNKIT_API void DeleteItem(CITEM* item);

// The item tree of a data disc, implemented by the caller. Nodes are opaque handles;
// null ends a list. Texts are UTF-8 and must live until the next call on the tree.
class BURNKIT_API ITree {
 public:
  using Node = const void*;
  virtual ~ITree() = default;
  virtual Node root() = 0;
  virtual Node parent(Node node) = 0;
  virtual Node firstChild(Node node) = 0;
  virtual Node nextSibling(Node node) = 0;
  virtual CITEM* item(Node node) = 0;
  // The ISO 9660 identifier recorded for the node, as given (cut at 30 bytes);
  // for the root, the volume label (cut at 32 bytes).
  virtual const char* name(Node node) = 0;
  // The Joliet name (cut at 64 UTF-16 units; the label at 16). By default the
  // same text as name().
  virtual const char* jolietName(Node node) { return name(node); }
};

// Receives the image's bytes in order, in pieces of whole sectors of at most
// kIsoStreamPieceBytes. False stops the image.
class BURNKIT_API IImageSink {
 public:
  virtual ~IImageSink() = default;
  virtual bool Write(const void* data, uint32_t length) = 0;
  // Optional: appends up to `length` bytes read from the open file `fd` (from its
  // current offset, which advances) to the image, so that a sink writing to a file
  // can copy file data inside the kernel instead of through the streamer's buffer.
  // Returns the bytes appended (fewer, even 0, hands the rest back to the streamer,
  // which reads it itself) or -1 when writing failed. A sink that copies sees later
  // pieces start wherever the copy ended, not on a sector boundary.
  virtual int64_t CopyFromFile(int fd, uint64_t length) {
    (void)fd;
    (void)length;
    return 0;
  }
};
// Whole sectors per Write call: 22 sectors fits one chunk of the buffered writer.
inline constexpr uint32_t kIsoStreamPieceBytes = 22 * kIsoSectorBytes;

// The image size in bytes (sectors x 2048); 0xFFFFFFFF for a null tree; 0 when the
// layout cannot be computed (an item missing, a directory too large for its
// fields, more than 65,535 directories, an image of 4 GiB or more).
BURNKIT_API uint32_t CountISOLength(ITree* tree);

// Why an image could not be streamed; the program words it in the user's language.
enum IsoStreamFault : int32_t {
  kIsoStreamed = 0,
  kIsoTreeUnusable,     // no tree or sink, or the tree changed after it was laid out
  kIsoLayoutFailed,     // the tree cannot be laid out (CountISOLength answers 0)
  kIsoSinkFailed,       // the sink refused a write; it knows why
  kIsoFileUnopenable,   // path; detail: the system's reason
  kIsoFileChangedSize,  // path: its size changed after the tree was laid out
  kIsoFileReadFailed,   // path; detail: the system's reason, empty when the file became shorter
};
struct IsoStreamFailure {
  int32_t fault = kIsoStreamed;
  std::string path;
  std::string detail;
};

// Lays the tree out and streams every sector of the image into the sink. 1 on
// success, 0 on failure; what failed goes to `failure` when given. `startSector`
// is the disc address the image's first sector is written at (a later session of
// a multi-session disc): every address recorded in the image is a disc address,
// as readers of such discs expect.
BURNKIT_API int32_t StreamISOImage(ITree* tree, IImageSink* sink, IsoStreamFailure* failure = nullptr,
                                   uint32_t startSector = 0);

}  // namespace tonecast::burnkit
