// Streams the ISO 9660 + Joliet image (ECMA-119; Joliet UCS-2 level 3) sector by
// sector in layout order: system area, volume descriptors, path tables, directory
// extents, file data. Only one piece of at most 22 sectors is held at a time.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "burnkit/IsoImage.h"
#include "burnkit/src/IsoLayout.h"

namespace tonecast::burnkit {
namespace detail {
namespace {

constexpr char kPreparer[] = "Kest Plorn";

// Each Put helper writes the low 16 or 32 bits of value and drops any higher bits. LE puts the
// least significant byte first and BE the most significant first, so 0x1234 becomes 34 12 or 12
// 34.
void Put16LE(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
}
void Put16BE(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 8);
  out[1] = static_cast<uint8_t>(value);
}
void Put32LE(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}
void Put32BE(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * (3 - i)));
}
// ECMA-119 "both-byte orders" fields (7.2.3, 7.3.3).
void PutBoth16(uint8_t* out, uint32_t value) {
  // The little-endian copy comes first and the big-endian copy follows in the next 2 bytes, so 1
  // becomes 01 00 00 01.
  Put16LE(out, value);
  Put16BE(out + 2, value);
}
// Eight bytes: the little-endian word, then the big-endian one, so 2048 becomes 00 08 00 00 00 00
// 08 00.
void PutBoth32(uint8_t* out, uint32_t value) {
  Put32LE(out, value);
  Put32BE(out + 4, value);
}

// A 7-byte directory record date (ECMA-119 9.1.5); item times are UTC, offset 0.
void PutRecordDate(uint8_t* out, const SYSTEMTIME& time) {
  // The year is stored as an offset from 1900 in one byte. Years before 1900 become 0, and years
  // after 2155 wrap when cast to a byte.
  out[0] = static_cast<uint8_t>(time.wYear >= 1900 ? time.wYear - 1900 : 0);
  out[1] = static_cast<uint8_t>(time.wMonth);
  out[2] = static_cast<uint8_t>(time.wDay);
  out[3] = static_cast<uint8_t>(time.wHour);
  out[4] = static_cast<uint8_t>(time.wMinute);
  out[5] = static_cast<uint8_t>(time.wSecond);
  // Byte 6 is the GMT offset in 15-minute steps, and 0 matches UTC.
  out[6] = 0;
}

// A 17-byte volume descriptor date (ECMA-119 8.4.26.1): 16 digits, then the GMT
// offset, here 0 as the time is UTC.
void PutVolumeDate(uint8_t* out, const SYSTEMTIME* time) {
  // A null time leaves all sixteen digits '0' with offset 0, which is how the expiration and
  // effective dates are written.
  char digits[17] = "0000000000000000";
  if (time != nullptr) {
    // Each value is reduced modulo its field width (10000 for the year, 100 for the rest), so the
    // output is exactly 16 digits plus the terminator. The last two digits are hundredths and are
    // always 00.
    std::snprintf(digits, sizeof digits, "%04u%02u%02u%02u%02u%02u00", time->wYear % 10000u,
                  time->wMonth % 100u, time->wDay % 100u, time->wHour % 100u,
                  time->wMinute % 100u, time->wSecond % 100u);
  }
  // Only the 16 digits are copied, and the offset byte takes the place of snprintf's terminating
  // NUL.
  std::memcpy(out, digits, 16);
  out[16] = 0;
}

void PutAText(uint8_t* out, size_t width, const std::string& text) {
  // Blanks are written first and the text over them, cut to width, so "AB" in a 4-byte field gives
  // 'A','B',' ',' '.
  std::memset(out, ' ', width);
  std::memcpy(out, text.data(), std::min(width, text.size()));
}
// UCS-2 big-endian text padded with blanks (00 20), as Joliet records identifiers.
void PutUcs2Text(uint8_t* out, size_t width, const std::u16string& text) {
  // Fills width/2 blank units. With an odd width the last byte is left as the caller had it: a
  // 37-byte field gets 18 units, and byte 36 keeps the zero of the cleared sector.
  for (size_t i = 0; i + 1 < width; i += 2) Put16BE(out + i, 0x0020);
  // Text longer than width/2 units is cut at a whole unit, and each char16_t is written unchanged.
  for (size_t i = 0; i < text.size() && 2 * i + 1 < width; ++i) Put16BE(out + 2 * i, text[i]);
}

// Gathers the image in whole sectors and hands them to the sink in pieces.
class SectorStream {
 public:
  // piece_ is allocated once at kIsoStreamPieceBytes and reused. startSector_ only turns byte
  // counts into disc addresses.
  SectorStream(IImageSink* sink, uint32_t startSector)
      : sink_(sink), piece_(kIsoStreamPieceBytes, 0), startSector_(startSector) {}

  // The disc address of the sector being filled.
  uint64_t sector() const { return startSector_ + (written_ + filled_) / kIsoSectorBytes; }
  // Both positions count the bytes handed to the sink plus the bytes still in the piece. With
  // startSector_ 16, three whole sectors sent and 10 bytes filled, sector() is 19 and
  // offsetInSector() is 10.
  size_t offsetInSector() const { return (written_ + filled_) % kIsoSectorBytes; }

  // Copies through the piece in as many rounds as needed and sends it each time it fills. A false
  // return means the sink refused a piece, though the position has still moved past it.
  bool Put(const void* data, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
      const size_t room = piece_.size() - filled_;
      const size_t take = std::min(room, length);
      std::memcpy(piece_.data() + filled_, bytes, take);
      filled_ += take;
      bytes += take;
      length -= take;
      if (filled_ == piece_.size() && !Send()) return false;
    }
    return true;
  }
  // Works the same way as Put but writes zeros, so long runs such as the system area need no zero
  // buffer of their own.
  bool PutZeros(size_t length) {
    while (length > 0) {
      const size_t take = std::min(piece_.size() - filled_, length);
      std::memset(piece_.data() + filled_, 0, take);
      filled_ += take;
      length -= take;
      if (filled_ == piece_.size() && !Send()) return false;
    }
    return true;
  }
  bool PadToSector() {
    const size_t inSector = offsetInSector();
    // Writes nothing on a boundary. Otherwise it zeroes the rest of the sector, so 10 bytes in
    // adds kIsoSectorBytes - 10.
    return inSector == 0 || PutZeros(kIsoSectorBytes - inSector);
  }
  // Direct access to the free part of the piece, for reading file data into it.
  uint8_t* Space(size_t* room) {
    *room = piece_.size() - filled_;
    // The pointer is valid only until the next call that may Send. The caller writes at most *room
    // bytes there, then calls Commit.
    return piece_.data() + filled_;
  }
  // length must not exceed the room last reported by Space. The piece is sent only when this
  // commit fills it exactly.
  bool Commit(size_t length) {
    filled_ += length;
    return filled_ < piece_.size() || Send();
  }
  // Pads the final sector, then sends whatever remains. A piece left empty after padding sends
  // nothing.
  bool Finish() { return PadToSector() && (filled_ == 0 || Send()); }

  // Offers the next `length` bytes of `fd` to the sink's own copy, after sending
  // what the piece holds. The bytes copied (possibly fewer than asked), or -1.
  int64_t CopyFromFile(int fd, uint64_t length) {
    // Sending the buffered bytes first keeps the order on disc, because they must reach the sink
    // before the file's own bytes.
    if (filled_ > 0 && !Send()) return -1;
    const int64_t copied = sink_->CopyFromFile(fd, length);
    // A count above what was asked would move the position past data the layout placed, so it
    // fails like a negative count.
    if (copied < 0 || static_cast<uint64_t>(copied) > length) return -1;
    // Bytes the sink copied count toward the position just as sent pieces do, so sector() stays
    // correct.
    written_ += static_cast<uint64_t>(copied);
    return copied;
  }

 private:
  // written_ advances even when the sink fails, so positions keep counting. Callers stop on the
  // false return.
  bool Send() {
    const bool ok = sink_->Write(piece_.data(), static_cast<uint32_t>(filled_));
    written_ += filled_;
    filled_ = 0;
    return ok;
  }

  IImageSink* sink_;
  std::vector<uint8_t> piece_;
  uint32_t startSector_;
  // Bytes in piece_ not yet sent. Between calls this stays below piece_.size().
  size_t filled_ = 0;
  // All bytes handed to the sink, whether by Send or by CopyFromFile.
  uint64_t written_ = 0;
};

// Writes the image from a finished layout. Each step compares the stream position with the sector
// the layout chose for it, so any disagreement ends the run with kIsoTreeUnusable instead of
// writing a shifted image.
class ImageStreamer {
 public:
  // layout_ is held by reference and must outlive the streamer. The stream counts from
  // layout.startSector.
  ImageStreamer(ITree* tree, const IsoLayout& layout, IImageSink* sink, IsoStreamFailure* failure)
      : tree_(tree), layout_(layout), out_(sink, layout.startSector), failure_(failure) {}

  bool Run() {
    // Both volume descriptors share one timestamp, so their dates agree.
    const SYSTEMTIME now = SystemTimeFromUtc(std::time(nullptr));
    // The system area: the first 16 sectors, all zero.
    if (!out_.PutZeros(16 * kIsoSectorBytes)) return Fail(kIsoSinkFailed);
    // The primary descriptor, the Joliet supplementary descriptor and the set terminator fill the
    // next three sectors.
    if (!VolumeDescriptor(false, now) || !VolumeDescriptor(true, now) || !Terminator()) {
      return Fail(kIsoSinkFailed);
    }
    // Four path tables follow in this order: ISO L, ISO M, Joliet L, Joliet M. PathTable records
    // its own fault, so only false is returned here.
    for (const bool joliet : {false, true}) {
      for (const bool bigEndian : {false, true}) {
        if (!PathTable(joliet, bigEndian)) return false;
      }
    }
    // All ISO directory extents come before all Joliet ones.
    for (const bool joliet : {false, true}) {
      for (const ITree::Node directory : layout_.directories) {
        if (!DirectoryExtent(directory, joliet)) return false;
      }
    }
    // File data follows in directory layout order and tree child order. Directories and empty
    // files have no data, and FileData checks that each file starts at its fileExtent.
    for (const ITree::Node directory : layout_.directories) {
      for (ITree::Node child = tree_->firstChild(directory); child != nullptr;
           child = tree_->nextSibling(child)) {
        CITEM* item = tree_->item(child);
        if (item == nullptr) return Fail(kIsoTreeUnusable);
        if (!item->IsDirectory() && item->size > 0 && !FileData(*item)) return false;
      }
    }
    if (!out_.Finish()) return Fail(kIsoSinkFailed);
    // The sector after the last one written must equal layout_.totalSectors, or the run fails.
    if (out_.sector() != layout_.totalSectors) return Fail(kIsoTreeUnusable);
    return true;
  }

 private:
  // Records a fault only while failure_ still holds kIsoStreamed, so the first fault is kept and
  // later ones are dropped. It always returns false, so callers can write return Fail(...) or X ||
  // Fail(...).
  bool Fail(IsoStreamFault fault, std::string path = {}, std::string detail = {}) {
    if (failure_ != nullptr && failure_->fault == kIsoStreamed) {
      *failure_ = IsoStreamFailure{fault, std::move(path), std::move(detail)};
    }
    return false;
  }

  // The 34-byte record of a directory as "." / ".." (identifier 0 or 1) or the
  // root record of a volume descriptor.
  void DotRecord(uint8_t* record, const CITEM& directory, bool joliet, uint8_t identifier) {
    // 34 bytes: the 33 fixed bytes plus a one-byte identifier, with no pad byte needed.
    std::memset(record, 0, 34);
    record[0] = 34;
    const uint32_t extent = joliet ? directory.jolietDirExtent : directory.isoDirExtent;
    const uint32_t sectors = joliet ? directory.jolietDirSectors : directory.isoDirSectors;
    PutBoth32(record + 2, extent);
    // The data length is the whole extent, sectors times the sector size.
    PutBoth32(record + 10, sectors * kIsoSectorBytes);
    PutRecordDate(record + 18, directory.time);
    // Flag 2 marks a directory. Bytes 28-31 hold volume sequence number 1, and byte 32 holds
    // identifier length 1.
    record[25] = 2;
    PutBoth16(record + 28, 1);
    record[32] = 1;
    record[33] = identifier;
  }

  bool VolumeDescriptor(bool joliet, const SYSTEMTIME& now) {
    uint8_t sector[kIsoSectorBytes] = {};
    const ITree::Node root = layout_.directories.front();
    // The root is the layout's first directory, and its item supplies the root record.
    const CITEM& rootItem = *tree_->item(root);
    sector[0] = joliet ? 2 : 1;
    std::memcpy(sector + 1, "CD001", 5);
    sector[6] = 1;
    if (joliet) {
      PutUcs2Text(sector + 8, 32, u"");
      PutUcs2Text(sector + 40, 32, JolietIdentifier(tree_->jolietName(root), kJolietLabelMaxUnits));
      // The escape sequence for UCS-2 level 3, which marks this descriptor as the Joliet one.
      std::memcpy(sector + 88, "%/E", 3);
    } else {
      PutAText(sector + 8, 32, "");
      PutAText(sector + 40, 32, IsoIdentifier(tree_->name(root), kIsoLabelMaxBytes));
    }
    // Volume space size, set size and sequence number, block size and path table size come next.
    // The L table address is then stored little-endian only and the M table address big-endian
    // only.
    PutBoth32(sector + 80, layout_.totalSectors);
    PutBoth16(sector + 120, 1);
    PutBoth16(sector + 124, 1);
    PutBoth16(sector + 128, kIsoSectorBytes);
    PutBoth32(sector + 132, joliet ? layout_.jolietPathTableBytes : layout_.isoPathTableBytes);
    Put32LE(sector + 140, joliet ? layout_.jolietPathTableL : layout_.isoPathTableL);
    Put32BE(sector + 148, joliet ? layout_.jolietPathTableM : layout_.isoPathTableM);
    DotRecord(sector + 156, rootItem, joliet, 0);
    // The root record keeps the root's extent and size but takes the stream time as its date.
    PutRecordDate(sector + 156 + 18, now);
    // Volume set, publisher, data preparer, application; then the copyright,
    // abstract and bibliographic file identifiers.
    static constexpr size_t kTextFields[][2] = {{190, 128}, {318, 128}, {446, 128}, {574, 128},
                                                {702, 37},  {739, 37},  {776, 37}};
    for (const auto& field : kTextFields) {
      // The fields at offsets 318 and 446 get the preparer text, and the others are left blank.
      const bool preparer = field[0] == 318 || field[0] == 446;
      if (joliet) {
        PutUcs2Text(sector + field[0], field[1], preparer ? u"Kest Plorn" : u"");
      } else {
        PutAText(sector + field[0], field[1], preparer ? kPreparer : "");
      }
    }
    // The creation and modification dates are the stream time, while the expiration and effective
    // dates are left unspecified.
    PutVolumeDate(sector + 813, &now);
    PutVolumeDate(sector + 830, &now);
    PutVolumeDate(sector + 847, nullptr);
    PutVolumeDate(sector + 864, nullptr);
    // File structure version 1. The rest of the sector stays zero.
    sector[881] = 1;
    return out_.Put(sector, sizeof sector);
  }

  // The set terminator: type 255 with the standard identifier and version, and nothing else.
  bool Terminator() {
    uint8_t sector[kIsoSectorBytes] = {};
    sector[0] = 255;
    std::memcpy(sector + 1, "CD001", 5);
    sector[6] = 1;
    return out_.Put(sector, sizeof sector);
  }

  // Writes one path table. It must start at the sector the layout chose, and its total bytes must
  // match the size already written in the volume descriptors.
  bool PathTable(bool joliet, bool bigEndian) {
    const uint32_t expectedStart = joliet ? (bigEndian ? layout_.jolietPathTableM : layout_.jolietPathTableL)
                                          : (bigEndian ? layout_.isoPathTableM : layout_.isoPathTableL);
    if (out_.sector() != expectedStart) return Fail(kIsoTreeUnusable);
    uint64_t bytes = 0;
    // Joliet tables walk jolietDirectories and take parent numbers from jolietNumbers. ISO tables
    // walk directories and use each item's directoryNumber.
    for (const ITree::Node directory : joliet ? layout_.jolietDirectories : layout_.directories) {
      const CITEM* item = tree_->item(directory);
      if (item == nullptr) return Fail(kIsoTreeUnusable);
      const bool isRoot = directory == layout_.directories.front();
      std::string identifier;
      if (isRoot) {
        // The root's identifier is one zero byte.
        identifier.assign(1, '\0');
      } else if (joliet) {
        // Each UCS-2 unit is stored high byte first, so a 5-unit name becomes 10 bytes.
        for (const char16_t unit : JolietIdentifier(tree_->jolietName(directory))) {
          identifier.push_back(static_cast<char>(unit >> 8));
          identifier.push_back(static_cast<char>(unit & 0xFF));
        }
      } else {
        identifier = IsoIdentifier(tree_->name(directory));
      }
      // The root is its own parent.
      const ITree::Node parentNode = isRoot ? directory : tree_->parent(directory);
      const CITEM* parent = parentNode != nullptr ? tree_->item(parentNode) : nullptr;
      if (parent == nullptr) return Fail(kIsoTreeUnusable);
      uint16_t parentNumber = parent->directoryNumber;
      if (joliet) {
        const auto found = layout_.jolietNumbers.find(parentNode);
        if (found == layout_.jolietNumbers.end()) return Fail(kIsoTreeUnusable);
        parentNumber = found->second;
      }
      // Room for the 8 fixed bytes, the longest Joliet name and one pad byte. The array is zeroed,
      // so pad bytes are written as 0.
      uint8_t record[8 + 2 * kJolietNameMaxUnits + 1] = {};
      record[0] = static_cast<uint8_t>(identifier.size());
      const uint32_t extent = joliet ? item->jolietDirExtent : item->isoDirExtent;
      if (bigEndian) {
        Put32BE(record + 2, extent);
        Put16BE(record + 6, parentNumber);
      } else {
        Put32LE(record + 2, extent);
        Put16LE(record + 6, parentNumber);
      }
      std::memcpy(record + 8, identifier.data(), identifier.size());
      // The record is written at PathTableRecordBytes' length, and the same length goes into the
      // total checked below.
      const uint32_t length = PathTableRecordBytes(static_cast<uint32_t>(identifier.size()));
      if (!out_.Put(record, length)) return Fail(kIsoSinkFailed);
      bytes += length;
    }
    if (bytes != (joliet ? layout_.jolietPathTableBytes : layout_.isoPathTableBytes)) {
      return Fail(kIsoTreeUnusable);
    }
    // Padding to the sector end lets the next table start on its own sector.
    return out_.PadToSector() || Fail(kIsoSinkFailed);
  }

  // Writes '.', '..', then one record per child in OrderedChildren order. The extent must end
  // exactly at start plus the directory's sector count.
  bool DirectoryExtent(ITree::Node directory, bool joliet) {
    const CITEM* self = tree_->item(directory);
    const bool isRoot = directory == layout_.directories.front();
    // The root's '..' describes the root itself.
    const ITree::Node parentNode = isRoot ? directory : tree_->parent(directory);
    const CITEM* parent = parentNode != nullptr ? tree_->item(parentNode) : nullptr;
    if (self == nullptr || parent == nullptr) return Fail(kIsoTreeUnusable);
    const uint32_t start = joliet ? self->jolietDirExtent : self->isoDirExtent;
    const uint32_t sectors = joliet ? self->jolietDirSectors : self->isoDirSectors;
    if (out_.sector() != start) return Fail(kIsoTreeUnusable);

    // A record length is one byte, so 255 bytes hold any record.
    uint8_t record[255];
    DotRecord(record, *self, joliet, 0);
    if (!out_.Put(record, 34)) return Fail(kIsoSinkFailed);
    DotRecord(record, *parent, joliet, 1);
    if (!out_.Put(record, 34)) return Fail(kIsoSinkFailed);
    // used is the offset within the extent, starting after the two dot records.
    uint64_t used = kDotRecordsBytes;
    for (const ITree::Node child : OrderedChildren(tree_, directory, joliet)) {
      const CITEM* item = tree_->item(child);
      if (item == nullptr) return Fail(kIsoTreeUnusable);
      std::string identifier;
      if (joliet) {
        for (const char16_t unit : JolietIdentifier(tree_->jolietName(child))) {
          identifier.push_back(static_cast<char>(unit >> 8));
          identifier.push_back(static_cast<char>(unit & 0xFF));
        }
      } else {
        identifier = IsoIdentifier(tree_->name(child));
      }
      const uint32_t length = DirectoryRecordBytes(static_cast<uint32_t>(identifier.size()));
      // When PlaceRecord returns a later offset than used, the gap is zero-filled so that the
      // record begins where the layout expects it.
      const uint64_t placed = PlaceRecord(used, length);
      if (placed != used && !out_.PutZeros(placed - used)) return Fail(kIsoSinkFailed);
      std::memset(record, 0, length);
      record[0] = static_cast<uint8_t>(length);
      if (item->IsDirectory()) {
        PutBoth32(record + 2, joliet ? item->jolietDirExtent : item->isoDirExtent);
        PutBoth32(record + 10, (joliet ? item->jolietDirSectors : item->isoDirSectors) * kIsoSectorBytes);
        record[25] = 2;
      } else {
        // A file with no data points at extent 0, and FileData is never called for it.
        PutBoth32(record + 2, item->size > 0 ? item->fileExtent : 0);
        PutBoth32(record + 10, item->size);
      }
      PutRecordDate(record + 18, item->time);
      PutBoth16(record + 28, 1);
      record[32] = static_cast<uint8_t>(identifier.size());
      // Bytes past the identifier up to length stay 0 from the memset.
      std::memcpy(record + 33, identifier.data(), identifier.size());
      if (!out_.Put(record, length)) return Fail(kIsoSinkFailed);
      // The next offset follows this record, and the gap before it is already counted.
      used = placed + length;
    }
    if (!out_.PadToSector()) return Fail(kIsoSinkFailed);
    // With start 40 and sectors 2, the stream must be at sector 42 here.
    if (out_.sector() != uint64_t{start} + sectors) return Fail(kIsoTreeUnusable);
    return true;
  }

  // Copies one regular file into its extent. The sink's own copy goes first, then reads into the
  // piece cover whatever the sink left.
  bool FileData(const CITEM& item) {
    if (out_.sector() != item.fileExtent) return Fail(kIsoTreeUnusable);
    const int fd = ::open(item.sourcePath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(kIsoFileUnopenable, item.sourcePath, std::strerror(errno));
    struct stat status {};
    // A file that changed size since the tree was built would shift every later
    // file against the directory records already written.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<uint64_t>(status.st_size) != item.size) {
      ::close(fd);
      return Fail(kIsoFileChangedSize, item.sourcePath);
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // The sink may take all, part or none of the file, and the position moves by exactly what it
    // took.
    const int64_t copied = out_.CopyFromFile(fd, item.size);
    if (copied < 0) {
      ::close(fd);
      return Fail(kIsoSinkFailed);
    }
    uint64_t remaining = item.size - static_cast<uint64_t>(copied);
    // Each read is limited to the piece's free room, so it lands straight in the piece.
    while (remaining > 0) {
      size_t room = 0;
      uint8_t* space = out_.Space(&room);
      const size_t want = static_cast<size_t>(std::min<uint64_t>(room, remaining));
      const ssize_t got = ::read(fd, space, want);
      // An interrupted read is retried and consumes nothing.
      if (got < 0 && errno == EINTR) continue;
      // Reaching end of file before the recorded size fails with an empty reason. A read error
      // carries strerror.
      if (got <= 0) {
        const std::string reason = got < 0 ? std::strerror(errno) : "";
        ::close(fd);
        return Fail(kIsoFileReadFailed, item.sourcePath, reason);
      }
      remaining -= static_cast<uint64_t>(got);
      // Commit sends a full piece, so the loop needs only one piece of memory.
      if (!out_.Commit(static_cast<size_t>(got))) {
        ::close(fd);
        return Fail(kIsoSinkFailed);
      }
    }
    ::close(fd);
    // The last sector is padded so that the next file starts on a boundary.
    return out_.PadToSector() || Fail(kIsoSinkFailed);
  }

  ITree* tree_;
  const IsoLayout& layout_;
  SectorStream out_;
  // May be null. Faults are then shown only by the false return.
  IsoStreamFailure* failure_;
};

}  // namespace
}  // namespace detail

// Gives the image size in bytes for a layout at sector 0. A null tree returns 0xFFFFFFFF and a
// layout failure returns 0, so the two cases stay distinct.
uint32_t CountISOLength(ITree* tree) {
  if (tree == nullptr) return 0xFFFFFFFFu;
  detail::IsoLayout layout;
  if (!detail::ComputeIsoLayout(tree, 0, &layout)) return 0;
  return layout.totalSectors * kIsoSectorBytes;
}

int32_t StreamISOImage(ITree* tree, IImageSink* sink, IsoStreamFailure* failure, uint32_t startSector) {
  // Resetting the failure first means the streamer's first-fault rule sees no stale fault.
  if (failure != nullptr) *failure = IsoStreamFailure{};
  if (tree == nullptr || sink == nullptr) {
    if (failure != nullptr) failure->fault = kIsoTreeUnusable;
    return 0;
  }
  detail::IsoLayout layout;
  // The layout is computed at startSector, so every extent and path table address written is a
  // disc address.
  if (!detail::ComputeIsoLayout(tree, startSector, &layout)) {
    if (failure != nullptr) failure->fault = kIsoLayoutFailed;
    return 0;
  }
  detail::ImageStreamer streamer(tree, layout, sink, failure);
  return streamer.Run() ? 1 : 0;
}

}  // namespace tonecast::burnkit
