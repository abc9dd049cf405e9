// The composite MMC operations against scripted drive replies: the mode page walk,
// capabilities rejection, write speed lists and polling.
#include <gtest/gtest.h>

#include "burnkit/ByteOrder.h"
#include "tests/burnkit/ScriptedTransport.h"

namespace tonecast::burnkit {
namespace {

using testing::ScriptedDrive;
using testing::ScriptedReply;

// MODE SENSE(10) data: 8-byte header, `blockDescriptors` bytes, then the page.
std::vector<uint8_t> ModeData(std::vector<uint8_t> page, int blockDescriptors = 0) {
  // The first two bytes hold the length of everything after them (total minus 2). Bytes 6-7 hold
  // the block descriptor length, and the page follows the descriptors.
  std::vector<uint8_t> data(8 + static_cast<size_t>(blockDescriptors), 0);
  data.insert(data.end(), page.begin(), page.end());
  IntTo2Byte(static_cast<int32_t>(data.size() - 2), data.data());
  IntTo2Byte(blockDescriptors, data.data() + 6);
  return data;
}

// Builds a page of pageLength + 2 bytes. Max read speed is at byte 8 and current read at byte 14.
// Two fixed values sit at bytes 18 and 20, which later tests read back as 4234 and 2822.
std::vector<uint8_t> CapabilitiesPage(int maxRead, int currentRead, int pageLength = 0x1C) {
  std::vector<uint8_t> page(static_cast<size_t>(pageLength) + 2, 0);
  page[0] = 0x2A;
  page[1] = static_cast<uint8_t>(pageLength);
  page[3] = 0x03;
  IntTo2Byte(maxRead, &page[8]);
  IntTo2Byte(currentRead, &page[14]);
  IntTo2Byte(4234, &page[18]);
  IntTo2Byte(2822, &page[20]);
  return page;
}

// The four replies of one HasModePage pass: TUR, MODE SENSE, TUR, MODE SENSE.
void ScriptModePage(ScriptedDrive& drive, const std::vector<uint8_t>& data) {
  // HasModePage sends TEST UNIT READY before each MODE SENSE, so one pass uses four replies in
  // that order.
  for (int i = 0; i < 2; ++i) {
    drive.log->replies.push_back(ScriptedReply::Data({}));
    drive.log->replies.push_back(ScriptedReply::Data(data));
  }
}

// The first MODE SENSE asks for 256 bytes. The second asks for the reported length plus two, here
// 8 + 8 + 30 = 46, and the same value is returned through length.
TEST(MmcComposite, ModePageWalkAsksTwiceWithTheReportedLength) {
  ScriptedDrive drive;
  const std::vector<uint8_t> data = ModeData(CapabilitiesPage(7056, 7056), 8);
  ScriptModePage(drive, data);
  int32_t length = 0;
  EXPECT_EQ(drive.scsi.HasModePage(0x2A, "CD capabilities", &length), 1);
  const auto& commands = drive.log->commands;
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(commands[0].cdb[0], 0x00);
  EXPECT_EQ(commands[1].cdb[0], 0x5A);
  EXPECT_EQ(commands[1].cdb[2], 0x2A);
  EXPECT_EQ(commands[1].length, 256);
  EXPECT_EQ(commands[3].length, static_cast<int32_t>(data.size()));  // L + 2
  EXPECT_EQ(length, static_cast<int32_t>(data.size()));
}

// A page whose length byte is 0 makes the walk repeat its whole pass once and then give up, eight
// commands in all. In the repeat, the first MODE SENSE asks for the block descriptor length plus
// 10, which is 10 with no descriptors.
TEST(MmcComposite, ModePageWalkRetriesOnceWhenThePageLengthIsZero) {
  ScriptedDrive drive;
  std::vector<uint8_t> empty = ModeData({0x05, 0x00});
  ScriptModePage(drive, empty);
  ScriptModePage(drive, empty);
  int32_t length = 0;
  EXPECT_EQ(drive.scsi.HasModePage(0x05, "CD write parameter", &length), 0);
  ASSERT_EQ(drive.log->commands.size(), 8u);
  EXPECT_EQ(drive.log->commands[5].length, 10);  // B + 10
}

// The walk returns 0 when the page code read back is not the one asked for. It also returns 0 when
// MODE SENSE fails, and then sets length to 0.
TEST(MmcComposite, ModePageWalkRejectsAnotherPageOrAFailure) {
  ScriptedDrive drive;
  ScriptModePage(drive, ModeData(CapabilitiesPage(7056, 7056)));
  int32_t length = 0;
  EXPECT_EQ(drive.scsi.HasModePage(0x05, "CD write parameter", &length), 0);
  ScriptedDrive failing;
  failing.log->replies.push_back(ScriptedReply::Data({}));
  failing.log->replies.push_back(ScriptedReply::Sense(5, 0x24, 0));
  EXPECT_EQ(failing.scsi.HasModePage(0x2A, "CD capabilities", &length), 0);
  EXPECT_EQ(length, 0);
}

// A claimed length of 0xFFF0 is capped. Neither the second request nor the reported length may
// exceed the 256 bytes of the first read.
TEST(MmcComposite, ClaimedModeLengthBeyondTheBufferIsCut) {
  ScriptedDrive drive;
  std::vector<uint8_t> data = ModeData(CapabilitiesPage(7056, 7056));
  IntTo2Byte(0xFFF0, data.data());  // a drive claiming 64 KiB of mode data
  ScriptModePage(drive, data);
  int32_t length = 0;
  drive.scsi.HasModePage(0x2A, "CD capabilities", &length);
  EXPECT_LE(drive.log->commands[3].length, 256);
  EXPECT_LE(length, 256);
}

// GetCapabilities walks for page 0x2A, then reads it once more with page control 2 into dst. A
// read speed of 100 kB/s or a page length of 15 makes it return null. Zero speeds pass.
TEST(MmcComposite, CapabilitiesAreCheckedAndCopied) {
  struct Case {
    const char* name;
    std::vector<uint8_t> page;
    bool accepted;
  };
  const Case cases[] = {
      {"plausible", CapabilitiesPage(7056, 1764), true},
      {"unknown speeds", CapabilitiesPage(0, 0), true},
      {"max read 100 kB/s", CapabilitiesPage(100, 7056), false},
      {"current read 100 kB/s", CapabilitiesPage(7056, 100), false},
      {"page too short", CapabilitiesPage(7056, 7056, 15), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDrive drive;
    ScriptModePage(drive, ModeData(c.page));
    // This extra pair of replies answers the final read that fills dst.
    drive.log->replies.push_back(ScriptedReply::Data({}));
    drive.log->replies.push_back(ScriptedReply::Data(ModeData(c.page)));
    uint8_t dst[256] = {};
    CDMODEPAGE2A* result = drive.scsi.GetCapabilities(dst, 2);
    EXPECT_EQ(result != nullptr, c.accepted);
    if (result != nullptr) {
      EXPECT_EQ(dst[0], 0x2A);
      EXPECT_EQ(Byte2ToWord(dst + 18), 4234u);
      EXPECT_EQ(drive.log->commands.back().cdb[2], 0x80 | 0x2A);  // page control 2
    }
  }
}

// Bytes 0-3 hold the length of the data after them. Each 16-byte descriptor carries its speed in
// bytes 12-15.
std::vector<uint8_t> PerformanceReply(uint32_t headerLength, const std::vector<uint32_t>& speeds) {
  std::vector<uint8_t> data(8, 0);
  IntTo4Byte(static_cast<int32_t>(headerLength), data.data());
  for (uint32_t speed : speeds) {
    std::vector<uint8_t> descriptor(16, 0);
    IntTo4Byte(static_cast<int32_t>(speed), &descriptor[12]);
    data.insert(data.end(), descriptor.begin(), descriptor.end());
  }
  return data;
}

// The first request asks for 24 bytes, room for the 8-byte header and one descriptor. The header's
// 4 + 80 means five descriptors, so the second request asks for 8 + 80 = 88 bytes. All five count
// toward the result, but only max = 3 speeds are stored.
TEST(MmcComposite, WriteSpeedsCountEveryDescriptorButStoreAtMostMax) {
  ScriptedDrive drive;
  const std::vector<uint32_t> speeds = {8467, 7056, 5645, 4234, 2822};
  drive.log->replies.push_back(ScriptedReply::Data(PerformanceReply(4 + 16 * 5, {8467})));
  drive.log->replies.push_back(ScriptedReply::Data(PerformanceReply(4 + 16 * 5, speeds)));
  uint32_t stored[3] = {};
  EXPECT_EQ(drive.scsi.GetWriteSpeeds(stored, 3), 5);
  EXPECT_EQ(stored[0], 8467u);
  EXPECT_EQ(stored[2], 5645u);
  ASSERT_EQ(drive.log->commands.size(), 2u);
  EXPECT_EQ(drive.log->commands[0].length, 24);
  EXPECT_EQ(drive.log->commands[1].length, 88);
  EXPECT_EQ(drive.log->commands[1].cdb[9], 5);  // descriptors asked for
  EXPECT_EQ(drive.log->commands[1].cdb[10], 3);  // write speed descriptors
}

TEST(MmcComposite, WriteSpeedsRejectMalformedHeaders) {
  // Each header here leads to 0. 0 and 4 leave no descriptor, 4 + 15 is not a whole number of
  // 16-byte descriptors, and 4 + 32000 claims 2000 descriptors.
  for (uint32_t length : {0u, 4u, 4u + 15u, 4u + 16u * 2000u}) {
    SCOPED_TRACE(length);
    ScriptedDrive drive;
    drive.log->replies.push_back(ScriptedReply::Data(PerformanceReply(length, {})));
    uint32_t stored[4] = {};
    EXPECT_EQ(drive.scsi.GetWriteSpeeds(stored, 4), 0);
  }
  ScriptedDrive single;
  // A header of 20 = 4 + 16 means one descriptor, which the first 24-byte reply already holds.
  single.log->replies.push_back(ScriptedReply::Data(PerformanceReply(20, {1411})));
  uint32_t stored[4] = {};
  EXPECT_EQ(single.scsi.GetWriteSpeeds(stored, 4), 1);
  EXPECT_EQ(single.log->commands.size(), 1u);  // 24 bytes held everything
  EXPECT_EQ(stored[0], 1411u);
}

// Every reply is the same sense. With no time the wait still polls twice before failing. With 1000
// it keeps polling until the fourth command succeeds.
TEST(MmcComposite, WaitUnitReadyTriesTwiceEvenWithNoTime) {
  ScriptedDrive drive;
  drive.log->replies.assign(5, ScriptedReply::Sense(2, 4, 1));
  EXPECT_EQ(drive.scsi.WaitUnitReady(0), E_FAIL);
  EXPECT_EQ(drive.log->commands.size(), 2u);
  ScriptedDrive later;
  later.log->replies = {ScriptedReply::Sense(2, 4, 1), ScriptedReply::Sense(2, 4, 1),
                        ScriptedReply::Sense(2, 4, 1), ScriptedReply::Data({})};
  EXPECT_EQ(later.scsi.WaitUnitReady(1000), S_OK);
  EXPECT_EQ(later.log->commands.size(), 4u);
}

// WaitFix first polls TEST UNIT READY up to the given count, then switches to READ DISC
// INFORMATION, asking for 42 bytes. Here the sixth command succeeds. When every reply fails, six
// commands are sent before E_FAIL.
TEST(MmcComposite, WaitFixPollsUnitThenDiscInformation) {
  ScriptedDrive drive;
  drive.log->replies.assign(4, ScriptedReply::Sense(2, 4, 8));
  drive.log->replies.push_back(ScriptedReply::Sense(2, 4, 8));
  drive.log->replies.push_back(ScriptedReply::Data({0, 32}));
  EXPECT_EQ(drive.scsi.WaitFix(4), S_OK);
  ASSERT_EQ(drive.log->commands.size(), 6u);
  EXPECT_EQ(drive.log->commands[4].cdb[0], 0x51);
  EXPECT_EQ(drive.log->commands[4].length, 42);
  ScriptedDrive never;
  never.log->replies.assign(10, ScriptedReply::Sense(2, 4, 8));
  EXPECT_EQ(never.scsi.WaitFix(4), E_FAIL);
  EXPECT_EQ(never.log->commands.size(), 6u);
}

// With no scripted replies IsAtapi returns 1. Nothing is cached, so the second call sends TEST
// UNIT READY and an 8-byte MODE SENSE for page 0x3F again. Its failing sense gives 0.
TEST(MmcComposite, IsAtapiProbesOnEveryCall) {
  ScriptedDrive drive;
  EXPECT_EQ(drive.scsi.IsAtapi(), 1);
  drive.log->replies = {ScriptedReply::Data({}), ScriptedReply::Sense(5, 0x20, 0)};
  EXPECT_EQ(drive.scsi.IsAtapi(), 0);
  ASSERT_EQ(drive.log->commands.size(), 4u);
  EXPECT_EQ(drive.log->commands[1].cdb[2], 0x3F);
  EXPECT_EQ(drive.log->commands[1].length, 8);
}

// The first MODE SELECT sets page format and save pages (0x11). After the failure with sense
// 5/0x39 it is retried with page format only (0x10), which succeeds and returns 1. A refusal with
// another sense returns 0.
TEST(MmcComposite, SetModeParamsFallsBackToPageFormatOnly) {
  ScriptedDrive drive;
  drive.log->replies = {ScriptedReply::Data({}), ScriptedReply::Sense(5, 0x39, 0),
                        ScriptedReply::Data({}), ScriptedReply::Data({})};
  uint8_t data[60] = {};
  EXPECT_EQ(drive.scsi.SetModeParams("CD write parameter", data, 60, 1, 0), 1);
  ASSERT_EQ(drive.log->commands.size(), 4u);
  EXPECT_EQ(drive.log->commands[1].cdb[1], 0x11);
  EXPECT_EQ(drive.log->commands[3].cdb[1], 0x10);
  ScriptedDrive refused;
  refused.log->replies = {ScriptedReply::Data({}), ScriptedReply::Data({}),
                          ScriptedReply::Sense(5, 0x26, 0)};
  EXPECT_EQ(refused.scsi.SetModeParams("CD write parameter", data, 60, 0, 0), 0);
}

// After the walk and one more read, GetSpeed reports the current read speed from byte 14 (5645)
// and the write speed from byte 20 (2822).
TEST(MmcComposite, GetSpeedReadsTheCurrentSpeeds) {
  ScriptedDrive drive;
  const std::vector<uint8_t> data = ModeData(CapabilitiesPage(7056, 5645));
  ScriptModePage(drive, data);
  drive.log->replies.push_back(ScriptedReply::Data({}));
  drive.log->replies.push_back(ScriptedReply::Data(data));
  int32_t read = 0;
  int32_t write = 0;
  EXPECT_EQ(drive.scsi.GetSpeed(&read, &write), S_OK);
  EXPECT_EQ(read, 5645);
  EXPECT_EQ(write, 2822);
}

}  // namespace
}  // namespace tonecast::burnkit
