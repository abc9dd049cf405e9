// Exact CDB bytes, data direction, length and time-out of every MMC command, seen
// through a recording transport; and the transport rules of CBurnerScsi.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "burnkit/ByteOrder.h"
#include "tests/burnkit/ScriptedTransport.h"

namespace tonecast::burnkit {
namespace {

using testing::ScriptedDrive;
using testing::ScriptedReply;

// One table row. The call under test gets a shared scratch buffer, and the other fields are what
// the recording transport must see for the single command that call sends.
struct CdbCase {
  const char* name;
  // Returns the call's status. The BLANK row turns Erase_Disc's 1-for-success into 0, so every row
  // is checked against S_OK.
  std::function<int32_t(CBurnerScsi&, uint8_t*)> call;
  std::vector<uint8_t> cdb;
  ScsiDirection direction;
  int32_t length;
  int32_t timeoutSeconds;
};

// Covers each wrapper's byte layout, with multi-byte fields sent big-endian. WRITE(10) at LBA -150
// puts FF FF FF 6A in bytes 2-5. READ TOC's 804 becomes 03 24. SET CD SPEED's 7056 and 16*177 =
// 2832 become 1B 90 and 0B 10. MODE SENSE(6) with page 0x6A and control 2 sends 0xAA: the page
// code is cut to six bits (0x2A) under control bits 10.
TEST(MmcCommands, EachCommandSendsItsExactCdb) {
  // LUN 1 puts 0x20 into CDB byte 1 of the commands that carry the LUN bits.
  const std::vector<CdbCase> cases = {
      {"TEST UNIT READY", [](CBurnerScsi& s, uint8_t*) { return s.TestUnitReady(); },
       {0x00, 0x20, 0, 0, 0, 0}, ScsiDirection::kNone, 0, 40},
      {"REZERO UNIT", [](CBurnerScsi& s, uint8_t*) { return s.ReZero(); },
       {0x01, 0x20, 0, 0, 0, 0}, ScsiDirection::kNone, 0, 40},
      {"INQUIRY", [](CBurnerScsi& s, uint8_t* b) { return s.Inquiry(b, 56); },
       {0x12, 0x20, 0, 0, 56, 0}, ScsiDirection::kIn, 56, 40},
      {"MODE SELECT(6) sp", [](CBurnerScsi& s, uint8_t* b) { return s.ModeSelectG0(b, 20, 1, 1); },
       {0x15, 0x21, 0, 0, 20, 0}, ScsiDirection::kOut, 20, 40},
      {"MODE SELECT(6) pf", [](CBurnerScsi& s, uint8_t* b) { return s.ModeSelectG0(b, 20, 0, 1); },
       {0x15, 0x30, 0, 0, 20, 0}, ScsiDirection::kOut, 20, 40},
      {"RELEASE(6)", [](CBurnerScsi& s, uint8_t*) { return s.Release(); },
       {0x17, 0x20, 0, 0, 0, 0}, ScsiDirection::kNone, 0, 40},
      {"MODE SENSE(6)", [](CBurnerScsi& s, uint8_t* b) { return s.ModeSenseG0(b, 40, 0x6A, 2); },
       {0x1A, 0x20, 0xAA, 0, 40, 0}, ScsiDirection::kIn, 40, 40},
      {"START STOP UNIT eject", [](CBurnerScsi& s, uint8_t*) { return s.StartStopUnit(0, 1); },
       {0x1B, 0x20, 0, 0, 0x02, 0}, ScsiDirection::kNone, 0, 120},
      {"START STOP UNIT load", [](CBurnerScsi& s, uint8_t*) { return s.StartStopUnit(1, 1); },
       {0x1B, 0x20, 0, 0, 0x03, 0}, ScsiDirection::kNone, 0, 120},
      {"PREVENT", [](CBurnerScsi& s, uint8_t*) { return s.PreventRemoval(); },
       {0x1E, 0x20, 0, 0, 1, 0}, ScsiDirection::kNone, 0, 40},
      {"ALLOW", [](CBurnerScsi& s, uint8_t*) { return s.AllowRemoval(); },
       {0x1E, 0x20, 0, 0, 0, 0}, ScsiDirection::kNone, 0, 40},
      {"READ CAPACITY", [](CBurnerScsi& s, uint8_t* b) { return s.ReadCapaCity(b, 8); },
       {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ScsiDirection::kIn, 8, 120},
      {"WRITE(10) fua", [](CBurnerScsi& s, uint8_t* b) { return s.WriteXg1(b, 2352, -150, 1, 1); },
       {0x2A, 0x08, 0xFF, 0xFF, 0xFF, 0x6A, 0, 0x00, 0x01, 0}, ScsiDirection::kOut, 2352, 200},
      {"SYNCHRONIZE CACHE", [](CBurnerScsi& s, uint8_t*) { return s.FlushCache(); },
       {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ScsiDirection::kNone, 0, 600},
      {"READ TOC msf", [](CBurnerScsi& s, uint8_t* b) { return s.ReadToc(b, 804, 2, 1, 0x12); },
       {0x43, 0x22, 0x02, 0, 0, 0, 2, 0x03, 0x24, 0}, ScsiDirection::kIn, 804, 10},
      {"GET CONFIGURATION", [](CBurnerScsi& s, uint8_t* b) { return s.GetConfiguration(b, 100, 0x2E, 0x22); },
       {0x46, 0x02, 0x00, 0x2E, 0, 0, 0, 0, 100, 0}, ScsiDirection::kIn, 100, 40},
      {"GET EVENT STATUS", [](CBurnerScsi& s, uint8_t* b) { return s.GetEvent(b, 8, 0x10, 1); },
       {0x4A, 0x01, 0, 0, 0x10, 0, 0, 0, 8, 0}, ScsiDirection::kIn, 8, 60},
      {"READ DISC INFORMATION", [](CBurnerScsi& s, uint8_t* b) { return s.ReadDiskInfo(b, 34); },
       {0x51, 0x20, 0, 0, 0, 0, 0, 0, 34, 0}, ScsiDirection::kIn, 34, 40},
      {"READ TRACK INFORMATION", [](CBurnerScsi& s, uint8_t* b) { return s.ReadTrackInfo(b, 255, 28); },
       {0x52, 0x21, 0, 0, 0, 0xFF, 0, 0, 28, 0}, ScsiDirection::kIn, 28, 40},
      {"RESERVE TRACK", [](CBurnerScsi& s, uint8_t*) { return s.ReserveTrack(0x012345); },
       {0x53, 0, 0, 0, 0, 0x00, 0x01, 0x23, 0x45, 0}, ScsiDirection::kNone, 0, 40},
      {"SEND OPC no data", [](CBurnerScsi& s, uint8_t*) { return s.SendOpcInfo(nullptr, 0, 1); },
       {0x54, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}, ScsiDirection::kNone, 0, 60},
      {"MODE SELECT(10)", [](CBurnerScsi& s, uint8_t* b) { return s.ModeSelectG1(b, 60, 1, 1); },
       {0x55, 0x11, 0, 0, 0, 0, 0, 0, 60, 0}, ScsiDirection::kOut, 60, 40},
      {"MODE SENSE(10)", [](CBurnerScsi& s, uint8_t* b) { return s.ModeSenseG1(b, 256, 0x2A, 2); },
       {0x5A, 0, 0xAA, 0, 0, 0, 0, 0x01, 0x00, 0}, ScsiDirection::kIn, 256, 40},
      {"CLOSE SESSION", [](CBurnerScsi& s, uint8_t*) { return s.CloseTrackSession(2, 0, 1); },
       {0x5B, 0x21, 0x02, 0, 0, 0, 0, 0, 0, 0}, ScsiDirection::kNone, 0, 1200},
      {"CLOSE TRACK", [](CBurnerScsi& s, uint8_t*) { return s.CloseTrackSession(1, 7, 0); },
       {0x5B, 0x20, 0x01, 0, 0, 7, 0, 0, 0, 0}, ScsiDirection::kNone, 0, 1200},
      {"READ BUFFER CAPACITY", [](CBurnerScsi& s, uint8_t* b) { return s.ReadBufferCapacity(b, 12); },
       {0x5C, 0, 0, 0, 0, 0, 0, 0, 12, 0}, ScsiDirection::kIn, 12, 40},
      {"SEND CUE SHEET 3-byte length", [](CBurnerScsi& s, uint8_t* b) { return s.SendCUESheet(b, 0x010208); },
       {0x5D, 0, 0, 0, 0, 0, 0x01, 0x02, 0x08, 0}, ScsiDirection::kOut, 0x010208, 40},
      {"BLANK minimal immed", [](CBurnerScsi& s, uint8_t*) { return s.Erase_Disc(0x10, 1, 1) == 1 ? 0 : E_FAIL; },
       {0xA1, 0x31, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0}, ScsiDirection::kNone, 0, 9600},
      {"WRITE(12)", [](CBurnerScsi& s, uint8_t* b) { return s.WriteXg5(b, 4096, 0x1000, 2); },
       {0xAA, 0x20, 0, 0, 0x10, 0x00, 0, 0, 0, 2, 0, 0}, ScsiDirection::kOut, 4096, 120},
      {"GET PERFORMANCE", [](CBurnerScsi& s, uint8_t* b) { return s.GetPerformace(b, 24, 0, 0x0102, 3); },
       {0xAC, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0x03, 0}, ScsiDirection::kIn, 24, 40},
      {"SET CD SPEED maximum", [](CBurnerScsi& s, uint8_t*) { return s.SetSpeed(-1, -1); },
       {0xBB, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, ScsiDirection::kNone, 0, 40},
      {"SET CD SPEED", [](CBurnerScsi& s, uint8_t*) { return s.SetSpeed(7056, 16 * 177); },
       {0xBB, 0, 0x1B, 0x90, 0x0B, 0x10, 0, 0, 0, 0, 0, 0}, ScsiDirection::kNone, 0, 40},
      {"MECHANISM STATUS", [](CBurnerScsi& s, uint8_t* b) { return s.GetMechStatus(b, 136); },
       {0xBD, 0, 0, 0, 0, 0, 0, 0, 0, 136, 0, 0}, ScsiDirection::kIn, 136, 20},
      {"READ CD", [](CBurnerScsi& s, uint8_t* b) { return s.Read(b, 2352, 16, 1, 0xF8); },
       {0xBE, 0, 0, 0, 0, 16, 0, 0, 1, 0xF8, 0, 0}, ScsiDirection::kIn, 2352, 15},
  };
  // Each case gets a fresh drive, so exactly one recorded command belongs to it. The scratch
  // buffer is as large as the biggest length in the table, the 0x010208-byte cue sheet.
  for (const CdbCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDrive drive(1);
    std::vector<uint8_t> buffer(0x010208, 0);
    // No replies are scripted here, and every command is still expected to succeed.
    ASSERT_EQ(c.call(drive.scsi, buffer.data()), S_OK);
    ASSERT_EQ(drive.log->commands.size(), 1u);
    const testing::RecordedCommand& sent = drive.log->commands[0];
    EXPECT_EQ(sent.cdb, c.cdb);
    EXPECT_EQ(sent.direction, c.direction);
    EXPECT_EQ(sent.length, c.length);
    EXPECT_EQ(sent.timeoutSeconds, c.timeoutSeconds);
  }
}

// ModeSense and ModeSelect without a suffix go out as the 10-byte forms, 0x5A and 0x55, not the
// 6-byte 0x1A and 0x15.
TEST(MmcCommands, ModeSenseAndSelectUseTheTenByteForms) {
  ScriptedDrive drive;
  uint8_t buffer[32] = {};
  drive.scsi.ModeSense(buffer, 32, 0x05, 0);
  drive.scsi.ModeSelect(buffer, 32, 0, 1);
  ASSERT_EQ(drive.log->commands.size(), 2u);
  EXPECT_EQ(drive.log->commands[0].cdb[0], 0x5A);
  EXPECT_EQ(drive.log->commands[1].cdb[0], 0x55);
}

// The first reply is a TOC header whose bytes 2 and 3 hold the first and last track numbers. The
// second call gets a sense reply, so GetLastTrack fails and writes -1 to its output instead of
// leaving the preset 0. Both calls request 804 bytes.
TEST(MmcCommands, FirstAndLastTrackComeFromTheTocHeader) {
  ScriptedDrive drive;
  drive.log->replies.push_back(ScriptedReply::Data({0, 0x1A, 1, 3}));
  drive.log->replies.push_back(ScriptedReply::Sense(2, 0x3A, 0));
  int32_t first = 0;
  int32_t last = 0;
  EXPECT_EQ(drive.scsi.GetFirstTrack(&first), S_OK);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(drive.scsi.GetLastTrack(&last), E_FAIL);
  EXPECT_EQ(last, -1);
  EXPECT_EQ(drive.log->commands[0].length, 804);
}

// SetGetTimeOuts with 1 stores a time-out given in half-seconds, and with 0 reads it back in
// half-seconds. So 3 half-seconds store 1 second and read back as 2. Only the next command uses
// the stored value; the one after it returns to its 40-second default.
TEST(ScsiTransport, TimeoutAppliesToTheNextCommandOnly) {
  ScriptedDrive drive;
  int32_t halfSeconds = 3;
  drive.scsi.SetGetTimeOuts(halfSeconds, 1);
  int32_t readBack = 0;
  drive.scsi.SetGetTimeOuts(readBack, 0);
  EXPECT_EQ(readBack, 2);  // 3 half-seconds are stored as 1 second
  drive.scsi.TestUnitReady();
  drive.scsi.TestUnitReady();
  EXPECT_EQ(drive.log->commands[0].timeoutSeconds, 1);
  EXPECT_EQ(drive.log->commands[1].timeoutSeconds, 40);
  // A command with its own time-out ignores (and clears) the stored one.
  halfSeconds = 20;
  // 20 half-seconds would be 10 seconds, but neither of the next two commands sees that value.
  drive.scsi.SetGetTimeOuts(halfSeconds, 1);
  drive.scsi.FlushCache();
  drive.scsi.TestUnitReady();
  EXPECT_EQ(drive.log->commands[2].timeoutSeconds, 600);
  EXPECT_EQ(drive.log->commands[3].timeoutSeconds, 40);
}

// Replies are used one per command, in the order they were pushed. The test appends more replies
// later, each just before the command meant to consume it.
TEST(ScsiTransport, SenseIsKeptFromTheLastFailureOnly) {
  ScriptedDrive drive;
  drive.log->replies.push_back(ScriptedReply::Sense(0x02, 0x3A, 0x01));
  drive.log->replies.push_back(ScriptedReply::Data({}));
  drive.log->replies.push_back(ScriptedReply::Sense(0x05, 0x24, 0x00));
  uint8_t key = 0, asc = 0, ascq = 0;
  EXPECT_EQ(drive.scsi.TestUnitReady(), E_FAIL);
  drive.scsi.GetLastErrorInfo(&key, &asc, &ascq);
  EXPECT_EQ(key, 0x02);
  EXPECT_EQ(asc, 0x3A);
  EXPECT_EQ(ascq, 0x01);
  EXPECT_EQ(drive.scsi.TestUnitReady(), S_OK);
  drive.scsi.GetLastErrorInfo(&key, &asc, &ascq);
  EXPECT_EQ(key, 0x02);  // a success leaves the sense alone
  EXPECT_EQ(drive.scsi.TestUnitReady(), E_FAIL);
  int32_t length = 0;
  const SENSE_DATA_FMT* sense = drive.scsi.GetLastErrSense(&length);
  // The recorded sense reports 18 bytes. Byte 2 holds the key and byte 12 the ASC, the same values
  // GetLastErrorInfo returns.
  EXPECT_EQ(length, 18);
  EXPECT_EQ(sense->bytes[2], 0x05);
  EXPECT_EQ(sense->bytes[12], 0x24);
  // Any output pointer may be null; only the non-null ones are filled.
  drive.scsi.GetLastErrorInfo(nullptr, &asc, nullptr);
  EXPECT_EQ(asc, 0x24);

  // A failure without sense leaves none behind: callers that test the sense
  // ("long write in progress", "not ready") must not act on an older failure's.
  drive.log->replies.push_back(ScriptedReply::NoSense());
  EXPECT_EQ(drive.scsi.TestUnitReady(), E_FAIL);
  drive.scsi.GetLastErrorInfo(&key, &asc, &ascq);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(asc, 0);
  drive.scsi.GetLastErrSense(&length);
  EXPECT_EQ(length, 0);
  // A length beyond the 32-byte record is never reported: a caller copies that many.
  drive.log->replies.push_back(ScriptedReply::Sense(0x03, 0x0C, 0x00, 64));
  EXPECT_EQ(drive.scsi.TestUnitReady(), E_FAIL);
  drive.scsi.GetLastErrSense(&length);
  EXPECT_EQ(length, static_cast<int32_t>(sizeof(SENSE_DATA_FMT)));
}

// When the transport refuses to open, Init reports E_FAIL. Later commands then fail before
// reaching the transport, so nothing is recorded, and the sense key reads 0, overwriting the 0xEE
// preset.
TEST(ScsiTransport, UnopenableDriveFailsWithoutTouchingSense) {
  auto log = std::make_shared<testing::TransportLog>();
  log->refuseOpen = true;
  CBurnerScsi scsi;
  EXPECT_EQ(scsi.InitWithTransport('E', std::make_unique<testing::ScriptedTransport>(log)), E_FAIL);
  EXPECT_EQ(scsi.TestUnitReady(), E_FAIL);
  EXPECT_TRUE(log->commands.empty());
  uint8_t key = 0xEE;
  scsi.GetLastErrorInfo(&key, nullptr, nullptr);
  EXPECT_EQ(key, 0);
  // Status codes are COM-style: E_FAIL is 0x80004005 and every error is negative, so a caller can
  // test for failure with < 0.
  EXPECT_EQ(E_FAIL, static_cast<int32_t>(0x80004005u));
  EXPECT_LT(E_FAIL, 0);
  EXPECT_LT(E_INVALIDARG, 0);
  EXPECT_LT(E_OUTOFMEMORY, 0);
}

// Without the lock, every command opens and closes the device itself. The handle opened by Init
// serves the first command, so two commands give two opens and two closes. LockDrive opens once
// and keeps that handle for all later commands until UnLockDrive closes it.
TEST(ScsiTransport, UnlockedCommandsOpenAndCloseLockKeepsOneOpen) {
  ScriptedDrive drive;  // Init opened it once
  drive.scsi.TestUnitReady();
  drive.scsi.TestUnitReady();
  EXPECT_EQ(drive.log->opens, 2);  // Init's open served the first command
  EXPECT_EQ(drive.log->closes, 2);
  ASSERT_EQ(drive.scsi.LockDrive(), S_OK);
  drive.scsi.TestUnitReady();
  drive.scsi.TestUnitReady();
  EXPECT_EQ(drive.log->opens, 3);
  EXPECT_EQ(drive.log->closes, 2);
  drive.scsi.UnLockDrive();
  EXPECT_EQ(drive.log->closes, 3);
}

// 200 BLANK commands race 200 TEST UNIT READY commands on one drive. Each must still carry its own
// time-out, 9600 or 40 seconds, so a value meant for one thread never shows up in the other's
// commands.
TEST(ScsiTransport, TwoThreadsKeepTheirOwnTimeouts) {
  ScriptedDrive drive;
  std::thread blanker([&] {
    for (int i = 0; i < 200; ++i) drive.scsi.Erase_Disc(0, 1, 0);
  });
  for (int i = 0; i < 200; ++i) drive.scsi.TestUnitReady();
  blanker.join();
  for (const testing::RecordedCommand& command : drive.log->commands) {
    EXPECT_EQ(command.timeoutSeconds, command.cdb[0] == 0xA1 ? 9600 : 40);
  }
}

TEST(ByteOrder, BigEndianHelpersAndMsf) {
  uint8_t out[4] = {};
  // IntTo4Byte returns its input. -150 is written as FF FF FF 6A, which reads back unsigned as
  // 0xFFFFFF6A.
  EXPECT_EQ(IntTo4Byte(-150, out), -150);
  EXPECT_EQ(Byte4ToLong(out), 0xFFFFFF6Au);
  IntTo3Byte(0x123456, out);
  EXPECT_EQ(out[0], 0x12);
  EXPECT_EQ(out[2], 0x56);
  IntTo2Byte(0xABCD, out);
  EXPECT_EQ(Byte2ToWord(out), 0xABCDu);
  struct MsfCase { int32_t lba; uint8_t m, s, f; int32_t result; };
  // LbaToMsf adds a 150-frame offset: 0 gives 00:02:00 and -150 gives 00:00:00. -151 wraps to
  // 99:59:74 and still returns 1. -45151 fills FF FF FF and returns 0. 404850 gives 405000 frames,
  // 5400 s, so it fills 90:00:00 but also returns 0.
  const MsfCase cases[] = {{-150, 0, 0, 0, 1}, {0, 0, 2, 0, 1}, {-151, 99, 59, 74, 1},
                           {-45151, 0xFF, 0xFF, 0xFF, 0}, {404850, 90, 0, 0, 0}};
  for (const MsfCase& c : cases) {
    uint8_t msf[3] = {};
    EXPECT_EQ(LbaToMsf(c.lba, msf), c.result) << c.lba;
    EXPECT_EQ(msf[0], c.m) << c.lba;
    EXPECT_EQ(msf[1], c.s) << c.lba;
    EXPECT_EQ(msf[2], c.f) << c.lba;
  }
  // The last argument decides how high minutes are read. 99:59:74 is 445500 + 4425 + 74 - 150 =
  // 449849. With 0 that is read as 449849 - 450000 = -151; with 1 it stays 449849.
  EXPECT_EQ(MsfToLba(0, 2, 0, 0), 0);
  EXPECT_EQ(MsfToLba(99, 59, 74, 0), -151);
  EXPECT_EQ(MsfToLba(99, 59, 74, 1), 449849);
}

}  // namespace
}  // namespace tonecast::burnkit
