// Discovery: the enumerator/device/recorder chain, writers and readers, device
// change broadcasts, device names and the optical drive walk over sysfs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/burnkit/VirtualDiscHelpers.h"

namespace tonecast::burnkit {
namespace {

using namespace testing;

// Every test starts with the system drive scan off and no image recorders, and removes them again
// afterwards, so letters are handed out from scratch in each test.
class Discovery : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSystemDriveScan(0);  // the machine's own drives must not change the results
    RemoveImageRecorders();
  }
  void TearDown() override { RemoveImageRecorders(); }
  // Fails the test, printing the refusal's subject, when AddImageRecorder rejects the spec.
  void Add(const std::string& spec) {
    ImageRecorderRefusal refusal;
    ASSERT_EQ(AddImageRecorder(spec.c_str(), &refusal), S_OK) << refusal.subject;
  }
  TempFolder folder_;
};

TEST_F(Discovery, NoDriveGivesNoRecorder) {
  RecorderArray_t array{};
  // The stale count shows that RetryRecorder resets it to 0.
  array.count = 7;
  EXPECT_EQ(RetryRecorder(&array), 0);
  EXPECT_EQ(array.count, 0);
  // The preset "x" shows that GetCdRecorder writes an empty string.
  char letters[27] = "x";
  EXPECT_EQ(GetCdRecorder(letters, 26), 0);
  EXPECT_STREQ(letters, "");
  ICdEnumerator* enumerator = nullptr;
  EXPECT_EQ(CreateInstance(nullptr), E_INVALIDARG);
  ASSERT_EQ(CreateInstance(&enumerator), S_OK);
  int32_t count = -1;
  enumerator->GetDriveList(letters, 26, &count);
  EXPECT_EQ(count, 0);
  enumerator->Release();
}

TEST_F(Discovery, WritersAreKeptReadersAreNot) {
  Add("image:" + folder_.File("reader.cue") + "?reader");
  Add("image:" + folder_.File("writer.cue"));
  Add("image:" + folder_.File("writer.cue"));  // the same spec twice stays one drive

  ICdEnumerator* enumerator = nullptr;
  ASSERT_EQ(CreateInstance(&enumerator), S_OK);
  char letters[26] = {};
  int32_t count = 0;
  enumerator->GetDriveList(letters, 26, &count);
  ASSERT_EQ(count, 2);
  // Letters start at D and follow the order in which the recorders were added: the reader is D and
  // the writer is E.
  EXPECT_EQ(letters[0], 'D');
  EXPECT_EQ(letters[1], 'E');
  ICdDevice* device = nullptr;
  // A letter below the first drive letter, or a lower-case one, is invalid; F is a valid letter
  // with no drive behind it, so the call fails with E_FAIL.
  EXPECT_EQ(enumerator->OpenDevice('C', &device), E_INVALIDARG);
  EXPECT_EQ(enumerator->OpenDevice('d', &device), E_INVALIDARG);
  EXPECT_EQ(enumerator->OpenDevice('F', &device), E_FAIL);
  ASSERT_EQ(enumerator->OpenDevice('D', &device), S_OK);
  ICdRecorder* recorder = nullptr;
  int32_t canWrite = -1;
  ASSERT_EQ(device->CreateRecorder(&recorder, &canWrite), S_OK);
  EXPECT_EQ(canWrite, 0);  // the reader is found, and cannot write
  CBurnerScsi* scsi = nullptr;
  recorder->GetScsi(&scsi);
  // The name is 24 characters: the vendor, one space, then the product (see the DeviceName cases).
  EXPECT_STREQ(scsi->deviceName, "TONECAST IMAGE READER   ");
  recorder->Release();
  device->Release();
  enumerator->Release();

  RecorderArray_t array{};
  // Only the writer survives; the array holds a reference, which is released here.
  ASSERT_EQ(RetryRecorder(&array), 1);
  EXPECT_EQ(array.recorders[0]->GetDriveLetter(), 'E');
  array.recorders[0]->Release();
  char writers[27] = {};
  EXPECT_EQ(GetCdRecorder(writers, 26), 1);
  EXPECT_STREQ(writers, "E");
}

TEST_F(Discovery, ImageRecordersFollowEachOtherInLetterOrder) {
  Add("image:" + folder_.File("a.cue"));
  Add("image:" + folder_.File("b.cue") + "?cdrw");
  Add("image:" + folder_.File("c.cue") + "?none");
  char writers[27] = {};
  EXPECT_EQ(GetCdRecorder(writers, 2), 2);
  EXPECT_STREQ(writers, "DE");  // at most max letters, then the NUL
  EXPECT_EQ(GetCdRecorder(writers, 26), 3);  // a writer without a disc is still a writer
  EXPECT_STREQ(writers, "DEF");
  const std::string second = "image:" + folder_.File("b.cue") + "?cdrw";
  EXPECT_EQ(LetterForDevice(second.c_str()), 'E');
  EXPECT_EQ(LetterForDevice("/dev/sr9"), 0);
  // An image recorder's disc is its cue sheet, however the path is spelled.
  EXPECT_EQ(LetterForDevice(folder_.File("b.cue").c_str()), 'E');
  // The path is matched after normalization, so a "./" in it does not matter.
  EXPECT_EQ(LetterForDevice((folder_.File("") + "./b.cue").c_str()), 'E');
  EXPECT_EQ(LetterForDevice(folder_.File("d.cue").c_str()), 0);
  EXPECT_EQ(LetterForDevice(""), 0);
}

TEST(DeviceChange, OnlyMediaVolumeBroadcastsForTheLetterCount) {
  // 'E' - 'A' = 4, so bit 4 (0x10) of the unit mask stands for E.
  const uint32_t eBit = 1u << ('E' - 'A');
  struct Case {
    uint32_t event;
    DeviceBroadcast header;
    char letter;
    int32_t expected;
  };
  // Only an arrival (1) or a completed removal (2) of media on a volume whose mask bit matches the
  // upper-case letter counts. 0x8001 is neither of those two events, as the first two cases show.
  const Case cases[] = {
      {kDeviceArrival, {kDeviceTypeVolume, eBit, kVolumeFlagMedia}, 'E', 1},
      {kDeviceRemoveComplete, {kDeviceTypeVolume, eBit, kVolumeFlagMedia}, 'E', 2},
      {kDeviceArrival, {kDeviceTypeVolume, eBit, 0}, 'E', 0},           // not a medium
      {kDeviceArrival, {kDeviceTypeVolume, eBit, kVolumeFlagMedia}, 'e', 0},  // lower case
      {kDeviceArrival, {kDeviceTypeVolume, eBit, kVolumeFlagMedia}, 'D', 0},
      {kDeviceArrival, {5, eBit, kVolumeFlagMedia}, 'E', 0},
      {0x8001, {kDeviceTypeVolume, eBit, kVolumeFlagMedia}, 'E', 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsDeviceChange(c.event, &c.header, c.letter), c.expected) << c.letter << c.event;
  }
  // A null header counts as no change.
  EXPECT_EQ(IsDeviceChange(kDeviceArrival, nullptr, 'E'), 0);
}

TEST(DeviceName, VendorAndProductFromInquiry) {
  struct Case {
    const char* vendor;
    const char* product;
    const char* name;
  };
  const Case cases[] = {
      {"ACME    ", "CDRW 52X        ", "ACME CDRW 52X        "},
      {"PLEXTOR ", "DVDR   PX-716A  ", "PLEXTOR DVDR   PX-716A  "},
      {"TONECAST", "IMAGE RECORDER  ", "TONECAST IMAGE RECORDER "},
      {"AB CDEFG", "0123456789ABCDEF", "AB 0123456789ABCDEF"},
  };
  for (const Case& c : cases) {
    // Vendor in bytes 8 to 15, product in bytes 16 to 31.
    uint8_t inquiry[56] = {};
    std::memcpy(inquiry + 8, c.vendor, 8);
    std::memcpy(inquiry + 16, c.product, 16);
    char name[25];
    DeviceNameFromInquiry(inquiry, name);
    // The vendor stops at its first space and the product is kept with its spaces, but the name is
    // cut to 24 characters. "TONECAST" + " " + "IMAGE RECORDER  " loses its last space, and "AB
    // CDEFG" yields only "AB".
    EXPECT_STREQ(name, c.name);
  }
}

TEST(OpticalDrives, SysfsWalkListsSrDevicesInNumberOrder) {
  TempFolder folder;
  const std::string root = folder.File("block");
  // Only "sr" followed by digits counts: sda, loop0 and srx are skipped, and sr10 sorts after sr2
  // by number.
  for (const char* name : {"sr10", "sda", "sr2", "loop0", "sr0", "srx"}) {
    std::filesystem::create_directories(root + "/" + name);
  }
  char paths[4][64] = {};
  EXPECT_EQ(ListOpticalDrives(root.c_str(), paths, 4), 3);
  EXPECT_STREQ(paths[0], "/dev/sr0");
  EXPECT_STREQ(paths[1], "/dev/sr2");
  EXPECT_STREQ(paths[2], "/dev/sr10");
  // A missing sysfs root lists no drives.
  EXPECT_EQ(ListOpticalDrives(folder.File("missing").c_str(), paths, 4), 0);
}

}  // namespace
}  // namespace tonecast::burnkit
