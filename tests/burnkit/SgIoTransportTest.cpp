// The SG_IO transport without a drive: open errors, a descriptor that is no SCSI
// device, and the conversion of descriptor-format sense to the fixed layout.
#include <gtest/gtest.h>

#include <fstream>

#include "burnkit/src/SgIoTransport.h"
#include "tests/burnkit/VirtualDiscHelpers.h"

namespace tonecast::burnkit::detail {
namespace {

TEST(SgIoTransport, MissingDeviceFailsWithAReason) {
  SgIoTransport transport("/dev/sr-does-not-exist");
  EXPECT_EQ(transport.Open(), E_FAIL);
  EXPECT_FALSE(transport.IsOpen());
  EXPECT_NE(transport.OpenError().find("cannot open /dev/sr-does-not-exist"), std::string::npos);
}

TEST(SgIoTransport, PassThroughFailureKeepsNoSense) {
  testing::TempFolder folder;
  const std::string path = folder.File("not-a-drive");
  std::ofstream(path) << "x";
  auto transport = std::make_unique<SgIoTransport>(path);
  CBurnerScsi scsi;
  ASSERT_EQ(scsi.InitWithTransport('D', std::move(transport)), S_OK);
  EXPECT_EQ(scsi.TestUnitReady(), E_FAIL);  // SG_IO on a plain file is refused
  int32_t length = -1;
  scsi.GetLastErrSense(&length);
  EXPECT_EQ(length, 0);
}

TEST(SgIoTransport, DescriptorSenseBecomesFixedFormat) {
  const uint8_t descriptor[8] = {0x72, 0x05, 0x24, 0x01, 0, 0, 0, 0};
  const SENSE_DATA_FMT fixed = ToFixedSense(descriptor, sizeof descriptor);
  EXPECT_EQ(fixed.bytes[0], 0x70);
  EXPECT_EQ(fixed.bytes[2], 0x05);
  EXPECT_EQ(fixed.bytes[12], 0x24);
  EXPECT_EQ(fixed.bytes[13], 0x01);
  EXPECT_GE(fixed.bytes[7], 6);
  const uint8_t deferred[4] = {0x73, 0x03, 0x0C, 0x00};
  EXPECT_EQ(ToFixedSense(deferred, 4).bytes[0], 0x71);
  uint8_t fixedIn[18] = {0xF0, 0, 0x02, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x3A, 0x01};
  const SENSE_DATA_FMT copied = ToFixedSense(fixedIn, sizeof fixedIn);
  EXPECT_EQ(copied.bytes[2], 0x02);
  EXPECT_EQ(copied.bytes[12], 0x3A);
  EXPECT_EQ(copied.bytes[13], 0x01);
  EXPECT_EQ(ToFixedSense(descriptor, 0).bytes[2], 0);
}

}  // namespace
}  // namespace tonecast::burnkit::detail
