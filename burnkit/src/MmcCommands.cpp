// The MMC command builders of CBurnerScsi: one zeroed SCSICMD per command, CDB
// fields big-endian as MMC lays them out.
#include <cstring>

#include "burnkit/BurnerScsi.h"
#include "burnkit/ByteOrder.h"

namespace tonecast::burnkit {
namespace {

// Per-command time-outs in seconds.
constexpr int32_t kStartStopTimeout = 120;
// A command given no time-out here leaves the choice to ExecScsiCmd.
constexpr int32_t kReadCapacityTimeout = 120;
constexpr int32_t kWrite10Timeout = 200;
constexpr int32_t kSyncCacheTimeout = 600;
constexpr int32_t kReadTocTimeout = 10;
constexpr int32_t kEventTimeout = 60;
constexpr int32_t kOpcTimeout = 60;
constexpr int32_t kCloseTimeout = 1200;
constexpr int32_t kBlankTimeout = 9600;
constexpr int32_t kWrite12Timeout = 120;
constexpr int32_t kMechStatusTimeout = 20;
constexpr int32_t kReadCdTimeout = 15;

// Value-initialised, so every CDB byte, the buffer, the length and the flags start at zero. Only
// the opcode and CDB length are set.
SCSICMD NoData(uint8_t opcode, uint32_t cdbLength) {
  SCSICMD command{};
  command.cdbLength = cdbLength;
  command.cdb[0] = opcode;
  return command;
}

// kScsiDataIn marks a drive-to-host transfer. The buffer must hold length bytes.
SCSICMD DataIn(uint8_t opcode, uint32_t cdbLength, uint8_t* buffer, int32_t length) {
  SCSICMD command = NoData(opcode, cdbLength);
  command.buffer = buffer;
  command.length = length;
  command.flags = kScsiDataIn;
  return command;
}

// Flags stay zero, which is how these builders mark host-to-drive transfers.
SCSICMD DataOut(uint8_t opcode, uint32_t cdbLength, uint8_t* buffer, int32_t length) {
  SCSICMD command = NoData(opcode, cdbLength);
  command.buffer = buffer;
  command.length = length;
  return command;
}

}  // namespace

int32_t CBurnerScsi::TestUnitReady() {
  SCSICMD command = NoData(0x00, 6);
  command.cdb[1] = LunBits();
  return ExecScsiCmd(&command);
}

int32_t CBurnerScsi::ReZero() {
  SCSICMD command = NoData(0x01, 6);
  command.cdb[1] = LunBits();
  return ExecScsiCmd(&command);
}

int32_t CBurnerScsi::Inquiry(uint8_t* buf, int32_t len) {
  // The buffer is cleared first, so bytes the drive does not return read as zero.
  std::memset(buf, 0, static_cast<size_t>(len));
  SCSICMD command = DataIn(0x12, 6, buf, len);
  command.cdb[1] = LunBits();
  // The allocation length is one byte, so len must be 255 or less. A len of 256 would be sent as
  // 0.
  command.cdb[4] = static_cast<uint8_t>(len);
  return ExecScsiCmd(&command);
}

int32_t CBurnerScsi::ModeSelectG0(uint8_t* data, int32_t len, int32_t sp, int32_t pf) {
  SCSICMD command = DataOut(0x15, 6, data, len);
  // Unlike the 10-byte form, SP (0x01) and PF (0x10) are never set together. A nonzero sp takes
  // the SP bit and pf is then ignored.
  command.cdb[1] = static_cast<uint8_t>(LunBits() | (sp != 0 ? 0x01 : (pf != 0 ? 0x10 : 0)));
  command.cdb[4] = static_cast<uint8_t>(len);
  return ExecScsiCmd(&command);
}

int32_t CBurnerScsi::Release() {
  SCSICMD command = NoData(0x17, 6);
  command.cdb[1] = LunBits();
  return ExecScsiCmd(&command);
}

int32_t CBurnerScsi::ModeSenseG0(uint8_t* data, int32_t len, int32_t page, int32_t pc) {
  SCSICMD command = DataIn(0x1A, 6, data, len);
  command.cdb[1] = LunBits();
  // The page code goes in the low 6 bits and the page control in the top two, so page 0x2A with pc
  // 1 gives 0x6A.
  command.cdb[2] = static_cast<uint8_t>((page & 0x3F) | (pc << 6));
  command.cdb[4] = static_cast<uint8_t>(len);
  return ExecScsiCmd(&command);
}

int32_t CBurnerScsi::StartStopUnit(int32_t start, int32_t loej) {
  SCSICMD command = NoData(0x1B, 6);
  command.cdb[1] = LunBits();
  // Start is bit 0 and LoEj bit 1. Start 0 with loej 1 ejects the medium, and start 1 with loej 1
  // loads it.
  command.cdb[4] = static_cast<uint8_t>((start != 0 ? 0x01 : 0) | (loej != 0 ? 0x02 : 0));
  return ExecScsiCmd(&command, kStartStopTimeout);
}

int32_t CBurnerScsi::PreventAllowRemoval(int32_t prevent) {
  SCSICMD command = NoData(0x1E, 6);
  command.cdb[1] = LunBits();
  // Only bit 0 of prevent is sent, so a value of 2 allows removal.
  command.cdb[4] = static_cast<uint8_t>(prevent & 0x01);
  return ExecScsiCmd(&command);
}

int32_t CBurnerScsi::PreventRemoval() { return PreventAllowRemoval(1); }
int32_t CBurnerScsi::AllowRemoval() { return PreventAllowRemoval(0); }

int32_t CBurnerScsi::ReadCapaCity(uint8_t* data, int32_t len) {
  // Only the opcode is set. len sizes the transfer alone.
  SCSICMD command = DataIn(0x25, 10, data, len);
  return ExecScsiCmd(&command, kReadCapacityTimeout);
}

int32_t CBurnerScsi::WriteXg1(uint8_t* data, int32_t len, int32_t lba, int32_t blocks,
                              int32_t fua) {
  SCSICMD command = DataOut(0x2A, 10, data, len);
  // FUA is bit 3 of byte 1. The LBA takes bytes 2-5 and the block count bytes 7-8.
  command.cdb[1] = fua != 0 ? 0x08 : 0;
  IntTo4Byte(lba, &command.cdb[2]);
  IntTo2Byte(blocks, &command.cdb[7]);
  return ExecScsiCmd(&command, kWrite10Timeout);
}

int32_t CBurnerScsi::FlushCache() {
  SCSICMD command = NoData(0x35, 10);
  // All CDB fields stay zero, and the long time-out gives the drive time to write out its cache.
  return ExecScsiCmd(&command, kSyncCacheTimeout);
}

int32_t CBurnerScsi::ReadToc(uint8_t* data, int32_t len, int32_t track, int32_t msf,
                             int32_t format) {
  SCSICMD command = DataIn(0x43, 10, data, len);
  // MSF is bit 1 of byte 1. The format is the low 4 bits of byte 2, the starting track is byte 6
  // and the allocation length is bytes 7-8.
  command.cdb[1] = static_cast<uint8_t>(LunBits() | (msf != 0 ? 0x02 : 0));
  command.cdb[2] = static_cast<uint8_t>(format & 0x0F);
  command.cdb[6] = static_cast<uint8_t>(track);
  IntTo2Byte(len, &command.cdb[7]);
  return ExecScsiCmd(&command, kReadTocTimeout);
}

int32_t CBurnerScsi::GetFirstTrack(int32_t* out) {
  *out = -1;
  uint8_t toc[804] = {};
  // Format 0 from track 0 in LBA form. Bytes 2 and 3 of the reply header hold the first and last
  // track numbers.
  const int32_t result = ReadToc(toc, sizeof toc, 0, 0, 0);
  if (result == S_OK) {
    *out = toc[2];
  }
  return result;
}

int32_t CBurnerScsi::GetLastTrack(int32_t* out) {
  *out = -1;
  uint8_t toc[804] = {};
  const int32_t result = ReadToc(toc, sizeof toc, 0, 0, 0);
  if (result == S_OK) {
    *out = toc[3];
  }
  return result;
}

int32_t CBurnerScsi::GetConfiguration(uint8_t* data, int32_t len, int32_t feature, uint8_t rt) {
  SCSICMD command = DataIn(0x46, 10, data, len);
  // Only the low 5 bits of rt are sent. The starting feature number takes bytes 2-3.
  command.cdb[1] = static_cast<uint8_t>(rt & 0x1F);
  IntTo2Byte(feature, &command.cdb[2]);
  IntTo2Byte(len, &command.cdb[7]);
  return ExecScsiCmd(&command);
}

int32_t CBurnerScsi::GetEvent(uint8_t* data, int32_t len, uint8_t classes, int32_t immed) {
  SCSICMD command = DataIn(0x4A, 10, data, len);
  // Immed is bit 0 of byte 1. classes is the notification class mask in byte 4.
  command.cdb[1] = immed != 0 ? 0x01 : 0;
  command.cdb[4] = classes;
  IntTo2Byte(len, &command.cdb[7]);
  return ExecScsiCmd(&command, kEventTimeout);
}

int32_t CBurnerScsi::ReadDiskInfo(uint8_t* data, int32_t len) {
  SCSICMD command = DataIn(0x51, 10, data, len);
  command.cdb[1] = LunBits();
  IntTo2Byte(len, &command.cdb[7]);
  return ExecScsiCmd(&command);
}

int32_t CBurnerScsi::ReadTrackInfo(uint8_t* data, int32_t track, int32_t len) {
  SCSICMD command = DataIn(0x52, 10, data, len);
  command.cdb[1] = static_cast<uint8_t>(LunBits() | 0x01);  // address is a track number
  // Bytes 2-5 hold a track number, as bit 0 of byte 1 selects.
  IntTo4Byte(track, &command.cdb[2]);
  IntTo2Byte(len, &command.cdb[7]);
  return ExecScsiCmd(&command);
}

int32_t CBurnerScsi::ReserveTrack(int32_t size) {
  SCSICMD command = NoData(0x53, 10);
  // The reservation size fills bytes 5-8.
  IntTo4Byte(size, &command.cdb[5]);
  return ExecScsiCmd(&command);
}

int32_t CBurnerScsi::SendOpcInfo(uint8_t* data, int32_t len, int32_t doOpc) {
  SCSICMD command = DataOut(0x54, 10, data, len);
  // DoOPC is bit 0 of byte 1.
  command.cdb[1] = doOpc != 0 ? 0x01 : 0;
  IntTo2Byte(len, &command.cdb[7]);
  return ExecScsiCmd(&command, kOpcTimeout);
}

int32_t CBurnerScsi::ModeSelectG1(uint8_t* data, int32_t len, int32_t sp, int32_t pf) {
  SCSICMD command = DataOut(0x55, 10, data, len);
  // Here SP and PF are independent bits, so SetModeParams can send both at once.
  command.cdb[1] = static_cast<uint8_t>((sp != 0 ? 0x01 : 0) | (pf != 0 ? 0x10 : 0));
  IntTo2Byte(len, &command.cdb[7]);
  return ExecScsiCmd(&command);
}

int32_t CBurnerScsi::ModeSenseG1(uint8_t* data, int32_t len, int32_t page, int32_t pc) {
  SCSICMD command = DataIn(0x5A, 10, data, len);
  command.cdb[2] = static_cast<uint8_t>((page & 0x3F) | (pc << 6));
  IntTo2Byte(len, &command.cdb[7]);
  return ExecScsiCmd(&command);
}

// Always sends the 10-byte MODE SENSE.
int32_t CBurnerScsi::ModeSense(uint8_t* data, int32_t len, int32_t page, int32_t pc) {
  return ModeSenseG1(data, len, page, pc);
}

// Always sends the 10-byte MODE SELECT.
int32_t CBurnerScsi::ModeSelect(uint8_t* data, int32_t len, int32_t sp, int32_t pf) {
  return ModeSelectG1(data, len, sp, pf);
}

int32_t CBurnerScsi::CloseTrackSession(int32_t function, int32_t track, int32_t immed) {
  SCSICMD command = NoData(0x5B, 10);
  // Immed is bit 0 of byte 1, the close function is byte 2 and the track is byte 5, so only track
  // numbers up to 255 fit.
  command.cdb[1] = static_cast<uint8_t>(LunBits() | (immed != 0 ? 0x01 : 0));
  command.cdb[2] = static_cast<uint8_t>(function);
  command.cdb[5] = static_cast<uint8_t>(track);
  return ExecScsiCmd(&command, kCloseTimeout);
}

int32_t CBurnerScsi::ReadBufferCapacity(uint8_t* data, int32_t len) {
  SCSICMD command = DataIn(0x5C, 10, data, len);
  IntTo2Byte(len, &command.cdb[7]);
  return ExecScsiCmd(&command);
}

int32_t CBurnerScsi::SendCUESheet(uint8_t* data, int32_t len) {
  SCSICMD command = DataOut(0x5D, 10, data, len);
  IntTo3Byte(len, &command.cdb[6]);  // the cue sheet size has three bytes
  return ExecScsiCmd(&command);
}

int32_t CBurnerScsi::Erase_Disc(int32_t address, int32_t type, int32_t immed) {
  SCSICMD command = NoData(0xA1, 12);
  // The blanking type goes in the low bits of byte 1 with Immed at 0x10. The start address fills
  // bytes 2-5.
  command.cdb[1] = static_cast<uint8_t>(LunBits() | (type & 0x1F) | (immed != 0 ? 0x10 : 0));
  IntTo4Byte(address, &command.cdb[2]);
  // Unlike the other builders, this returns 1 on S_OK and 0 otherwise, so callers must test for
  // nonzero rather than for S_OK.
  return ExecScsiCmd(&command, kBlankTimeout) == S_OK ? 1 : 0;
}

int32_t CBurnerScsi::WriteXg5(uint8_t* data, int32_t len, int32_t lba, int32_t blocks) {
  SCSICMD command = DataOut(0xAA, 12, data, len);
  command.cdb[1] = LunBits();
  IntTo4Byte(lba, &command.cdb[2]);
  // WRITE(12) carries a four-byte block count in bytes 6-9.
  IntTo4Byte(blocks, &command.cdb[6]);
  return ExecScsiCmd(&command, kWrite12Timeout);
}

int32_t CBurnerScsi::GetPerformace(uint8_t* data, int32_t len, uint8_t dataType,
                                   uint16_t maxDescriptors, uint16_t type) {
  SCSICMD command = DataIn(0xAC, 12, data, len);
  // Byte 1 is the data type, bytes 8-9 the maximum descriptor count and byte 10 the type. The
  // starting LBA stays 0.
  command.cdb[1] = dataType;
  IntTo2Byte(maxDescriptors, &command.cdb[8]);
  command.cdb[10] = static_cast<uint8_t>(type);
  return ExecScsiCmd(&command);
}

int32_t CBurnerScsi::SetSpeed(int32_t read, int32_t write) {
  SCSICMD command = NoData(0xBB, 12);
  // -1 becomes 0xFFFF, which MMC reads as the drive's highest speed. Other values go into bytes
  // 2-3 and 4-5 as given.
  IntTo2Byte(read == -1 ? 0xFFFF : read, &command.cdb[2]);
  IntTo2Byte(write == -1 ? 0xFFFF : write, &command.cdb[4]);
  return ExecScsiCmd(&command);
}

int32_t CBurnerScsi::GetMechStatus(uint8_t* data, int32_t len) {
  SCSICMD command = DataIn(0xBD, 12, data, len);
  IntTo2Byte(len, &command.cdb[8]);
  return ExecScsiCmd(&command, kMechStatusTimeout);
}

int32_t CBurnerScsi::Read(uint8_t* data, int32_t len, int32_t lba, int32_t blocks,
                          uint8_t fields) {
  SCSICMD command = DataIn(0xBE, 12, data, len);
  // Starting LBA in bytes 2-5, a three-byte block count in bytes 6-8 and the field selection in
  // byte 9.
  IntTo4Byte(lba, &command.cdb[2]);
  IntTo3Byte(blocks, &command.cdb[6]);
  command.cdb[9] = fields;
  return ExecScsiCmd(&command, kReadCdTimeout);
}

int32_t CBurnerScsi::ReadData(uint8_t* data, int32_t len, int32_t lba, int32_t blocks) {
  SCSICMD command = DataIn(0x28, 10, data, len);
  command.cdb[1] = LunBits();
  IntTo4Byte(lba, &command.cdb[2]);
  // READ(10) carries a two-byte block count in bytes 7-8.
  IntTo2Byte(blocks, &command.cdb[7]);
  return ExecScsiCmd(&command, kReadCdTimeout);
}

}  // namespace tonecast::burnkit
