// The virtual recorder's drive side: dispatch, identity, mode pages, tray and
// speeds, configuration, events. Writing and reading the medium live in
// VirtualRecorderWriting.cpp and VirtualRecorderReading.cpp.
#include "burnkit/src/VirtualRecorder.h"

#include <exception>

#include "burnkit/src/VirtualReplies.h"

namespace tonecast::burnkit::detail {
namespace {

// Emulates an optical drive that answers SCSI/MMC commands against a VirtualDisc. Execute takes
// the mutex and lets Dispatch route by opcode. It turns any std::exception into an
// internal-failure sense and keeps each check condition's sense for REQUEST SENSE, which then
// clears it. Tray, removal lock, pending media event, speeds and the write parameters page persist
// between commands. MODE SELECT, SET CD SPEED and START STOP UNIT change them, while sense,
// configuration and performance replies report them.
constexpr uint32_t kMaxReadSpeed = 7056;       // 40x
// Reported as total and free buffer, and in kB in the capabilities page.
constexpr uint32_t kBufferBytes = 2 * 1024 * 1024;
// In kB/s, where 1x is 176.4, so 24x is 4234. The list runs fastest first, which the constructor,
// SetCdSpeed and the capabilities page rely on.
constexpr uint32_t kDriveWriteSpeeds[] = {4234, 2822, 1411, 706};  // 24x 16x 8x 4x
constexpr uint32_t kRewritableWriteSpeeds[] = {1764, 706};         // 10x 4x

// Unlike the image file's helper, a path directly under the root gives "/".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Nonzero for block types 0 and 8 through 13, the only ones MODE SELECT accepts.
uint8_t BlockTypeValid(int type) {
  return type == 0 || (type >= 8 && type <= 13);
}

}  // namespace

// Returns null with *error filled when options.load is set and the image cannot be loaded.
std::shared_ptr<VirtualRecorder> VirtualRecorder::Create(const VirtualOptions& options,
                                                         ImageLoadError* error) {
  auto recorder = std::make_shared<VirtualRecorder>(options);
  if (options.load) {
    if (!recorder->disc_.LoadImage(options.cuePath, options.medium, error)) {
      return nullptr;
    }
  }
  return recorder;
}

// disc_ is built before the body runs, so WriteSpeeds below already sees the medium kind.
VirtualRecorder::VirtualRecorder(const VirtualOptions& options)
    : options_(options), disc_(options.medium, FolderOf(options.cuePath)) {
  // The first media-class event poll then reports a new medium when one is present.
  mediaEventPending_ = disc_.present();
  // Mode page 05h defaults: track-at-once, data track, Mode 1, 2-second pause.
  writeParameters_[0] = 0x05;
  // Page length 0x32 counts the bytes after these two header bytes.
  writeParameters_[1] = 0x32;
  writeParameters_[2] = 0x01;
  writeParameters_[3] = 0x04;
  writeParameters_[4] = 0x08;
  writeParameters_[15] = 150;
  readSpeed_ = kMaxReadSpeed;
  busyWritesLeft_ = options_.busyWrites;
  // A writer starts at its fastest speed; a reader has none and reports 0.
  writeSpeed_ = options_.reader ? 0 : WriteSpeeds().front();
}

std::string VirtualRecorder::SaveError() const {
  std::lock_guard guard(mutex_);
  return saveError_;
}

ScsiReply VirtualRecorder::Execute(const SCSICMD& command) {
  std::lock_guard guard(mutex_);
  ScsiReply reply;
  try {
    reply = Dispatch(command);
  } catch (const std::exception&) {
    // Out of memory for the disc's sectors: the drive reports an internal failure
    // rather than letting an exception leave the library.
    reply = Check(0x04, 0x44, 0x00);
  }
  // Only failures replace the saved sense, so a later successful command keeps it for REQUEST
  // SENSE.
  if (reply.checkCondition) {
    lastSense_ = reply.sense;
  }
  return reply;
}

// The same three conditions as CheckReady, as a boolean for replies that only report state.
bool VirtualRecorder::MediumReady() const {
  return !options_.notReady && !trayOpen_ && disc_.present();
}

// Checked in this order, so the notReady option hides an open tray or an empty drive.
ScsiReply VirtualRecorder::CheckReady() const {
  if (options_.notReady) {
    return Check(kNotReady, 0x04, 0x01);  // becoming ready, for ever
  }
  if (trayOpen_) {
    return Check(kNotReady, 0x3A, 0x02);  // medium not present, tray open
  }
  if (!disc_.present()) {
    return Check(kNotReady, 0x3A, 0x00);
  }
  return Good();
}

// A reader refuses writing commands as unknown. A writer needs a ready medium of a recordable
// kind; finalization is checked by the callers.
ScsiReply VirtualRecorder::CheckWritable() const {
  if (options_.reader) {
    return InvalidOpcode();
  }
  ScsiReply ready = CheckReady();
  if (ready.result != S_OK) {
    return ready;
  }
  if (!disc_.recordable()) {
    return IncompatibleFormat();
  }
  return Good();
}

ScsiReply VirtualRecorder::Dispatch(const SCSICMD& command) {
  const uint8_t* cdb = command.cdb;
  switch (cdb[0]) {
    case 0x00:  // TEST UNIT READY
    case 0x01:  // REZERO UNIT
      return CheckReady();
    case 0x03: {  // REQUEST SENSE
      // Copies the 18 bytes of the last check condition. With none saved, byte 0 is 0 and a
      // fixed-format no-sense reply with additional length 10 is built instead.
      std::vector<uint8_t> sense(lastSense_.bytes, lastSense_.bytes + 18);
      if (sense[0] == 0) {
        sense[0] = 0x70;
        sense[7] = 10;
      }
      lastSense_ = {};
      return DataReply(command, sense);
    }
    case 0x12:
      return Inquiry(command);
    case 0x15:
      return ModeSelect(command, false);
    case 0x55:
      return ModeSelect(command, true);
    case 0x17:  // RELEASE(6)
      return Good();
    case 0x1A:
      return ModeSense(command, false);
    case 0x5A:
      return ModeSense(command, true);
    case 0x1B:
      return StartStop(command);
    case 0x1E:  // PREVENT ALLOW MEDIUM REMOVAL
      preventRemoval_ = (cdb[4] & 0x01) != 0;
      return Good();
    case 0x25:
      return ReadCapacity(command);
    case 0x2A:
      // Both take the LBA from bytes 2–5. WRITE(10) has a 16-bit length at bytes 7–8, and
      // WRITE(12) a 32-bit one at bytes 6–9.
      return Write(command, static_cast<int32_t>(Be32(cdb + 2)), static_cast<int32_t>(Be16(cdb + 7)));
    case 0xAA:
      return Write(command, static_cast<int32_t>(Be32(cdb + 2)), static_cast<int32_t>(Be32(cdb + 6)));
    case 0x35:
      return SynchronizeCache();
    case 0x43:
      return ReadToc(command);
    case 0x28:
      return ReadData(command);
    case 0x46:
      return GetConfiguration(command);
    case 0x4A:
      return GetEventStatus(command);
    case 0x51:
      return ReadDiscInformation(command);
    case 0x52:
      return ReadTrackInformation(command);
    case 0x53: {  // RESERVE TRACK: accepted where a track could be written
      ScsiReply writable = CheckWritable();
      if (writable.result != S_OK) return writable;
      // Refused on a finalized disc, or while a track-at-once track is open or a session-at-once
      // cue sheet is armed.
      if (disc_.finalized() || taoTrackOpen_ || saoArmed_) return CommandSequenceError();
      return Good();
    }
    case 0x54: {  // SEND OPC INFORMATION
      ScsiReply writable = CheckWritable();
      return writable.result != S_OK ? writable : Good();
    }
    case 0x5B:
      return CloseTrackSession(command);
    case 0x5C:
      return ReadBufferCapacity(command);
    case 0x5D:
      return SendCueSheet(command);
    case 0xA1:
      return Blank(command);
    case 0xAC:
      return GetPerformance(command);
    case 0xBB:
      return SetCdSpeed(command);
    case 0xBD:
      return MechanismStatus(command);
    case 0xBE:
      return ReadCd(command);
    default:
      return InvalidOpcode();
  }
}

ScsiReply VirtualRecorder::Inquiry(const SCSICMD& command) {
  // EVPD bit set.
  if ((command.cdb[1] & 0x01) != 0) {
    return InvalidCdbField();  // no vital product data pages
  }
  // Additional length 31 counts the bytes after byte 4, giving 36. Vendor is at 8, the 16-byte
  // blank-padded product at 16, and revision at 32.
  std::vector<uint8_t> data(36, 0);
  data[0] = 0x05;  // CD/DVD device
  data[1] = 0x80;  // removable medium
  data[2] = 0x05;
  data[3] = 0x32;  // response data format 2
  data[4] = 31;
  std::memcpy(&data[8], "TONECAST", 8);
  std::memcpy(&data[16], options_.reader ? "IMAGE READER    " : "IMAGE RECORDER  ", 16);
  std::memcpy(&data[32], "1.00", 4);
  return DataReply(command, data);
}

// Empty for a reader, so its speed fields report 0.
std::vector<uint32_t> VirtualRecorder::WriteSpeeds() const {
  if (options_.reader) {
    return {};
  }
  if (disc_.kind() == MediumKind::kCdrw) {
    return {std::begin(kRewritableWriteSpeeds), std::end(kRewritableWriteSpeeds)};
  }
  return {std::begin(kDriveWriteSpeeds), std::end(kDriveWriteSpeeds)};
}

std::vector<uint8_t> VirtualRecorder::CapabilitiesPage(int pageControl) const {
  const std::vector<uint32_t> speeds = WriteSpeeds();
  // 32 fixed bytes plus 4 per write speed. With four speeds the page is 48 bytes, and byte 1 holds
  // 46, the length after the header bytes.
  std::vector<uint8_t> page(32 + 4 * speeds.size(), 0);
  page[0] = 0x2A;
  page[1] = static_cast<uint8_t>(page.size() - 2);
  if (pageControl == 1) {
    return page;  // nothing is changeable through MODE SELECT
  }
  page[2] = 0x03;                            // reads CD-R and CD-RW
  page[3] = options_.reader ? 0x00 : 0x07;   // writes CD-R, CD-RW, test write
  page[4] = 0x71;                            // audio play, Mode 2 Form 1/2, multi-session
  page[5] = 0x63;                            // CD-DA commands, accurate stream, ISRC, UPC
  page[6] = static_cast<uint8_t>(0x29 | (preventRemoval_ ? 0x02 : 0));  // tray, eject, lock
  Put16(&page[8], kMaxReadSpeed);
  Put16(&page[10], 256);
  Put16(&page[12], kBufferBytes / 1024);
  // Page control 2 reports the maximum read and write speeds instead of the current ones.
  const bool defaults = pageControl == 2;
  Put16(&page[14], defaults ? kMaxReadSpeed : readSpeed_);
  const uint32_t maxWrite = speeds.empty() ? 0 : speeds.front();
  Put16(&page[18], maxWrite);
  Put16(&page[20], defaults ? maxWrite : writeSpeed_);
  Put16(&page[28], defaults ? maxWrite : writeSpeed_);
  Put16(&page[30], static_cast<uint32_t>(speeds.size()));
  for (size_t i = 0; i < speeds.size(); ++i) {
    // Each descriptor keeps its speed in its last two bytes.
    Put16(&page[32 + 4 * i + 2], speeds[i]);
  }
  return page;
}

std::vector<uint8_t> VirtualRecorder::WriteParametersPage(int pageControl) const {
  // Page control 0 returns the page as MODE SELECT last stored it.
  std::vector<uint8_t> page(writeParameters_, writeParameters_ + sizeof writeParameters_);
  if (pageControl == 1) {
    std::fill(page.begin() + 2, page.end(), 0xFF);  // every field may be changed
  } else if (pageControl == 2) {
    // Defaults come from a recorder constructed with the same options, so they match the
    // constructor's values.
    const VirtualRecorder defaults(options_);
    page.assign(defaults.writeParameters_, defaults.writeParameters_ + sizeof writeParameters_);
  }
  page[0] = 0x05;
  page[1] = 0x32;
  return page;
}

ScsiReply VirtualRecorder::ModeSense(const SCSICMD& command, bool tenByte) {
  const int page = command.cdb[2] & 0x3F;
  // Top two bits of byte 2: 0 current, 1 changeable, 2 default, 3 saved.
  const int pageControl = command.cdb[2] >> 6;
  if (pageControl == 3) {
    return Check(kIllegalRequest, 0x39, 0x00);  // saving parameters not supported
  }
  std::vector<uint8_t> pages;
  // Page 3Fh asks for all pages: a writer returns 05h then 2Ah, and a reader only 2Ah. A reader
  // asked for 05h alone gets an error.
  if (page == 0x05 || page == 0x3F) {
    if (options_.reader && page == 0x05) {
      return InvalidCdbField();
    }
    if (!options_.reader) {
      const std::vector<uint8_t> writeParameters = WriteParametersPage(pageControl);
      pages.insert(pages.end(), writeParameters.begin(), writeParameters.end());
    }
  }
  if (page == 0x2A || page == 0x3F) {
    const std::vector<uint8_t> capabilities = CapabilitiesPage(pageControl);
    pages.insert(pages.end(), capabilities.begin(), capabilities.end());
  }
  if (pages.empty()) {
    return InvalidCdbField();
  }
  // The six-byte form has a 4-byte header whose byte 0 counts what follows, capped at 255. The
  // ten-byte form has an 8-byte header with a 16-bit length after bytes 0–1. For example, MODE
  // SENSE(6) for 2Ah with four speeds gives 52 bytes and data[0] = 51.
  const size_t header = tenByte ? 8 : 4;
  std::vector<uint8_t> data(header, 0);
  data.insert(data.end(), pages.begin(), pages.end());
  if (tenByte) {
    Put16(&data[0], static_cast<uint32_t>(data.size() - 2));
  } else {
    data[0] = static_cast<uint8_t>(std::min<size_t>(data.size() - 1, 255));
  }
  return DataReply(command, data);
}

ScsiReply VirtualRecorder::ModeSelect(const SCSICMD& command, bool tenByte) {
  if ((command.cdb[1] & 0x01) != 0) {
    return Check(kIllegalRequest, 0x39, 0x00);  // saving parameters not supported
  }
  const size_t header = tenByte ? 8 : 4;
  // The list must hold the mode header plus a page's two header bytes.
  if (command.buffer == nullptr || command.length < static_cast<int32_t>(header) + 2) {
    return Check(kIllegalRequest, 0x1A, 0x00);  // parameter list length error
  }
  const uint8_t* data = command.buffer;
  const size_t length = static_cast<size_t>(command.length);
  // Pages start after the block descriptors, whose length is at bytes 6–7 or byte 3. Only the
  // first page is examined.
  const size_t blockDescriptors = tenByte ? Be16(data + 6) : data[3];
  const size_t pageOffset = header + blockDescriptors;
  if (pageOffset + 2 > length) {
    return Check(kIllegalRequest, 0x1A, 0x00);
  }
  const uint8_t* page = data + pageOffset;
  const int pageCode = page[0] & 0x3F;
  const size_t pageLength = size_t{page[1]} + 2;
  if (pageOffset + pageLength > length) {
    return Check(kIllegalRequest, 0x1A, 0x00);
  }
  if (pageCode == 0x2A) {
    return Good();  // nothing in it can be changed; a real drive accepts it as well
  }
  // Page 05h must be whole: a length byte of 0x32 or more, at least 52 bytes with its header.
  if (pageCode != 0x05 || options_.reader || pageLength < 52) {
    return InvalidParameterField();
  }
  // 1 is track-at-once, 2 session-at-once.
  const int writeType = page[2] & 0x0F;
  if (writeType != 1 && writeType != 2) {
    return InvalidParameterField();  // packet and raw writing are not offered
  }
  // The block type must pass BlockTypeValid and bit 0x20 of byte 3 must be clear; otherwise
  // nothing is stored.
  if (!BlockTypeValid(page[4] & 0x0F) || (page[3] & 0x20) != 0) {
    return InvalidParameterField();
  }
  // Stored as sent, except the header is forced back to code 05h and length 0x32.
  std::memcpy(writeParameters_, page, sizeof writeParameters_);
  writeParameters_[0] = 0x05;
  writeParameters_[1] = 0x32;
  return Good();
}

ScsiReply VirtualRecorder::StartStop(const SCSICMD& command) {
  // Byte 4 bit 0 is start, bit 1 load/eject. Without load/eject the command changes nothing.
  const bool start = (command.cdb[4] & 0x01) != 0;
  const bool loadEject = (command.cdb[4] & 0x02) != 0;
  if (!loadEject) {
    return Good();
  }
  // Loading closes the tray; with the tray already closed nothing changes.
  if (start) {
    if (trayOpen_) {
      trayOpen_ = false;
      // The user took the burned disc out and put a blank one in; with swap=KIND
      // whatever was in makes room for a blank of that kind (a bigger one, say).
      if (ejected_ && options_.swapMedium.has_value()) {
        disc_ = VirtualDisc(*options_.swapMedium, FolderOf(options_.cuePath));
      } else if (options_.swap && ejected_ && disc_.DiscStatus() != 0) {
        disc_ = VirtualDisc(options_.medium, FolderOf(options_.cuePath));
      }
      ejected_ = false;
      mediaEventPending_ = disc_.present();
    }
    return Good();
  }
  // Eject is refused while PREVENT ALLOW MEDIUM REMOVAL holds the lock, leaving the tray closed.
  if (preventRemoval_) {
    return Check(kIllegalRequest, 0x53, 0x02);  // medium removal prevented
  }
  trayOpen_ = true;
  ejected_ = true;
  // Writing state in progress is dropped when the tray opens.
  ResetWriting();
  return Good();
}

ScsiReply VirtualRecorder::GetConfiguration(const SCSICMD& command) {
  // Type 0 lists every feature from startingFeature on, 1 only the current ones, and 2 just the
  // one numbered startingFeature.
  const int requestType = command.cdb[1] & 0x03;
  const uint32_t startingFeature = Be16(command.cdb + 2);
  const bool writer = !options_.reader;
  const bool writable = MediumReady() && disc_.recordable() && !disc_.finalized() && writer;
  // The current profile is 0009h for CD-R and 000Ah for CD-RW. It is 0008h for a reader or other
  // kinds, and 0 with no ready medium.
  uint16_t profile = 0;
  if (MediumReady()) {
    switch (disc_.kind()) {
      case MediumKind::kCdr21:
      case MediumKind::kCdr74:
      case MediumKind::kCdr80:
        profile = writer ? 0x0009 : 0x0008;
        break;
      case MediumKind::kCdrw:
        profile = writer ? 0x000A : 0x0008;
        break;
      default:
        profile = 0x0008;
    }
  }
  struct Feature {
    uint16_t code;
    bool current;
    std::vector<uint8_t> body;
  };
  std::vector<Feature> features;
  std::vector<uint8_t> profiles;
  // Bit 0 of each entry's third byte marks the current profile.
  for (uint16_t number : writer ? std::vector<uint16_t>{0x000A, 0x0009, 0x0008}
                                : std::vector<uint16_t>{0x0008}) {
    profiles.push_back(static_cast<uint8_t>(number >> 8));
    profiles.push_back(static_cast<uint8_t>(number));
    profiles.push_back(number == profile ? 0x01 : 0x00);
    profiles.push_back(0);
  }
  features.push_back({0x0000, true, profiles});
  features.push_back({0x0001, true, {0, 0, 0, 2, 1, 0, 0, 0}});  // core: ATAPI
  features.push_back({0x0003, true, {0x29, 0, 0, 0}});           // removable medium: tray
  features.push_back({0x001E, MediumReady(), {0, 0, 0, 0}});     // CD read
  if (writer) {
    features.push_back({0x002D, writable, {0x46, 0, 0x00, 0x7F}});  // CD track at once
    features.push_back({0x002E, writable, {0x66, 0x00, 0x10, 0x00}});  // CD mastering, cue sheet up to 4096
  }
  std::vector<uint8_t> data(8, 0);
  Put16(&data[6], profile);
  for (const Feature& feature : features) {
    if (feature.code < startingFeature) continue;
    if (requestType == 1 && !feature.current) continue;
    if (requestType == 2 && feature.code != startingFeature) continue;
    data.push_back(static_cast<uint8_t>(feature.code >> 8));
    data.push_back(static_cast<uint8_t>(feature.code));
    // Byte 2 of each feature header: version 0, persistent bit 0x02, current bit 0x01.
    data.push_back(static_cast<uint8_t>(0x02 | (feature.current ? 0x01 : 0)));  // persistent
    data.push_back(static_cast<uint8_t>(feature.body.size()));
    data.insert(data.end(), feature.body.begin(), feature.body.end());
  }
  // The length counts everything after its own four bytes; the current profile sits at bytes 6–7.
  Put32(&data[0], static_cast<uint32_t>(data.size() - 4));
  return DataReply(command, data);
}

ScsiReply VirtualRecorder::GetEventStatus(const SCSICMD& command) {
  // Byte 1 bit 0 asks for polled operation, the only kind served.
  if ((command.cdb[1] & 0x01) == 0) {
    return InvalidCdbField();  // only polling is offered
  }
  const uint8_t classes = command.cdb[4];
  // Without the media class bit, the reply is the 4-byte header alone, with the no-event bit 0x80.
  if ((classes & 0x10) == 0) {
    std::vector<uint8_t> data = {0, 2, 0x80, 0x10};  // no event available; media class supported
    return DataReply(command, data);
  }
  std::vector<uint8_t> data(8, 0);
  Put16(&data[0], 6);
  data[2] = 0x04;  // media class
  data[3] = 0x10;
  data[4] = mediaEventPending_ ? 0x02 : 0x00;  // new media
  // Bit 1 reports a disc behind a closed tray, even under the notReady option; bit 0 reports an
  // open tray.
  data[5] = static_cast<uint8_t>((MediumReady() || (disc_.present() && !trayOpen_) ? 0x02 : 0) |
                                 (trayOpen_ ? 0x01 : 0));
  // A new-media event is reported once, then cleared.
  mediaEventPending_ = false;
  return DataReply(command, data);
}

ScsiReply VirtualRecorder::ReadBufferCapacity(const SCSICMD& command) {
  std::vector<uint8_t> data(12, 0);
  // 10 counts the bytes after the 2-byte length field.
  Put16(&data[0], 10);
  Put32(&data[4], kBufferBytes);
  Put32(&data[8], kBufferBytes);  // the image takes data as fast as it comes
  return DataReply(command, data);
}

ScsiReply VirtualRecorder::GetPerformance(const SCSICMD& command) {
  const uint32_t maxDescriptors = Be16(command.cdb + 8);
  const uint8_t type = command.cdb[10];
  // End address for the descriptors: the recordable medium's last lead-out, else a fixed 359849.
  const uint32_t capacity = disc_.recordable() ? static_cast<uint32_t>(disc_.geometry().lastLeadOut)
                                               : 359849;
  std::vector<uint8_t> data(8, 0);
  // Type 03h lists the write speeds, at most maxDescriptors of them. Each 16-byte descriptor has
  // the end address at 4, read speed at 8 and write speed at 12.
  if (type == 0x03) {
    const std::vector<uint32_t> speeds = WriteSpeeds();
    // The length covers every descriptor the drive has, whatever the host asked for.
    Put32(&data[0], static_cast<uint32_t>(4 + 16 * speeds.size()));
    for (size_t i = 0; i < speeds.size() && i < maxDescriptors; ++i) {
      std::vector<uint8_t> descriptor(16, 0);
      Put32(&descriptor[4], capacity);
      Put32(&descriptor[8], kMaxReadSpeed);
      Put32(&descriptor[12], speeds[i]);
      data.insert(data.end(), descriptor.begin(), descriptor.end());
    }
    return DataReply(command, data);
  }
  // Type 00h gives one descriptor for reads or, with bit 2 of byte 1, for writes. It holds the
  // current speed at start and end, with the end address between.
  if (type == 0x00) {
    const bool write = (command.cdb[1] & 0x04) != 0;
    const uint32_t speed = write ? writeSpeed_ : readSpeed_;
    Put32(&data[0], 4 + 16);
    data[4] = write ? 0x02 : 0x00;
    std::vector<uint8_t> descriptor(16, 0);
    Put32(&descriptor[4], speed);
    Put32(&descriptor[8], capacity);
    Put32(&descriptor[12], speed);
    if (maxDescriptors > 0) {
      data.insert(data.end(), descriptor.begin(), descriptor.end());
    }
    return DataReply(command, data);
  }
  return InvalidCdbField();
}

ScsiReply VirtualRecorder::SetCdSpeed(const SCSICMD& command) {
  const uint32_t read = Be16(command.cdb + 2);
  const uint32_t write = Be16(command.cdb + 4);
  // Held between 1x (176) and the maximum; 0xFFFF, the usual request for the fastest, gives 7056.
  readSpeed_ = std::clamp<uint32_t>(read, 176, kMaxReadSpeed);
  const std::vector<uint32_t> speeds = WriteSpeeds();
  if (!speeds.empty()) {
    // The fastest speed not above the request, else the slowest.
    uint32_t chosen = speeds.back();
    // The first listed speed not above the request wins: 3000 gives 2822, 500 gives 706, and
    // 0xFFFF gives 4234. A reader keeps its write speed.
    for (uint32_t speed : speeds) {
      if (speed <= write) {
        chosen = speed;
        break;
      }
    }
    writeSpeed_ = chosen;
  }
  return Good();
}

// Byte 1 bit 4 reports the open tray and byte 5 one slot. Bytes 6–7 give a 4-byte slot table whose
// first byte flags a present disc.
ScsiReply VirtualRecorder::MechanismStatus(const SCSICMD& command) {
  std::vector<uint8_t> data(12, 0);
  data[1] = static_cast<uint8_t>(trayOpen_ ? 0x10 : 0x00);
  data[5] = 1;  // one slot
  Put16(&data[6], 4);
  data[8] = static_cast<uint8_t>(disc_.present() ? 0x01 : 0x00);
  return DataReply(command, data);
}

}  // namespace tonecast::burnkit::detail
