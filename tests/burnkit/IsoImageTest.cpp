// The image builder: layout numbers (root-only image, file sectors, records kept
// inside sectors, name limits shared by tables and records), the descriptor and
// path table bytes, and the failures that must end the image.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "burnkit/IsoImage.h"
#include "tests/burnkit/IsoTestTree.h"

namespace tonecast::burnkit {
namespace {

using testing::IsoTestTree;
using testing::MemoryImageSink;

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint32_t Be32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

MemoryImageSink Stream(IsoTestTree& tree) {
  MemoryImageSink sink;
  IsoStreamFailure failure;
  EXPECT_EQ(StreamISOImage(&tree, &sink, &failure), 1) << failure.fault << " " << failure.path;
  EXPECT_FALSE(sink.badPiece);
  EXPECT_EQ(sink.bytes.size(), CountISOLength(&tree));
  return sink;
}

class IsoImageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "isoimage-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string MakeFile(const std::string& name, size_t size, char fill) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << std::string(size, fill);
    return path;
  }
  std::string folder_;
};

TEST(IsoImageLayout, RootOnlyTreeHasEveryTableAndBothRootExtents) {
  IsoTestTree tree("MYDISC");
  // 16 system + 3 descriptors + 4 path tables (ISO L, ISO M, Joliet L, Joliet M)
  // + the two root extents.
  EXPECT_EQ(CountISOLength(&tree), 25u * 2048u);
  const MemoryImageSink image = Stream(tree);
  ASSERT_EQ(image.bytes.size(), 25u * 2048u);
  for (size_t i = 0; i < 16 * 2048; ++i) ASSERT_EQ(image.bytes[i], 0) << i;

  const uint8_t* pvd = image.Sector(16);
  const uint8_t* svd = image.Sector(17);
  const uint8_t* end = image.Sector(18);
  EXPECT_EQ(pvd[0], 1);
  EXPECT_EQ(svd[0], 2);
  EXPECT_EQ(end[0], 255);
  for (const uint8_t* vd : {pvd, svd, end}) EXPECT_EQ(std::string(reinterpret_cast<const char*>(vd) + 1, 5), "CD001");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd) + 40, 32), "MYDISC" + std::string(26, ' '));
  EXPECT_EQ(Le32(pvd + 80), 25u);
  EXPECT_EQ(Be32(pvd + 84), 25u);
  EXPECT_EQ(Le16(pvd + 128), 2048);
  EXPECT_EQ(Le32(pvd + 132), 10u);
  EXPECT_EQ(Le32(pvd + 140), 19u);
  EXPECT_EQ(Be32(pvd + 148), 20u);
  EXPECT_EQ(Le32(pvd + 156 + 2), 23u);  // ISO root extent
  EXPECT_EQ(Le32(pvd + 156 + 10), 2048u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd) + 318, 10), "Kest Plorn");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd) + 446, 10), "Kest Plorn");
  EXPECT_EQ(pvd[881], 1);
  for (const int offset : {813, 830}) {
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isdigit(pvd[offset + i])) << offset;
  }

  EXPECT_EQ(std::string(reinterpret_cast<const char*>(svd) + 88, 3), "%/E");
  EXPECT_EQ(Be16(svd + 40), u'M');
  EXPECT_EQ(Be16(svd + 50), u'C');
  EXPECT_EQ(Be16(svd + 52), 0x0020);
  EXPECT_EQ(Le32(svd + 140), 21u);
  EXPECT_EQ(Be32(svd + 148), 22u);
  EXPECT_EQ(Le32(svd + 156 + 2), 24u);  // Joliet root extent
  EXPECT_EQ(Be16(svd + 318), u'K');

  // Path tables: the root record in both byte orders, for both namespaces.
  const uint8_t rootL[10] = {1, 0, 23, 0, 0, 0, 1, 0, 0, 0};
  const uint8_t rootM[10] = {1, 0, 0, 0, 0, 23, 0, 1, 0, 0};
  EXPECT_EQ(std::memcmp(image.Sector(19), rootL, 10), 0);
  EXPECT_EQ(std::memcmp(image.Sector(20), rootM, 10), 0);
  EXPECT_EQ(Le32(image.Sector(21) + 2), 24u);
  EXPECT_EQ(Be32(image.Sector(22) + 2), 24u);

  // "." and ".." of the root both point to the root.
  const uint8_t* root = image.Sector(23);
  EXPECT_EQ(root[0], 34);
  EXPECT_EQ(Le32(root + 2), 23u);
  EXPECT_EQ(root[33], 0);
  EXPECT_EQ(Le32(root + 34 + 2), 23u);
  EXPECT_EQ(root[34 + 33], 1);
  EXPECT_EQ(root[18], 121);  // 2021 - 1900
  EXPECT_EQ(root[25], 2);
  EXPECT_EQ(root[68], 0);
}

TEST_F(IsoImageFiles, ImageOfALaterSessionRecordsDiscAddresses) {
  // Written at address 11475 (a CD-Extra's data session): every recorded address
  // and the volume size count from the disc's start, the bytes stay the image's.
  IsoTestTree tree("EXTRA");
  IsoTestTree::Entry* folder = tree.AddDir(tree.root_entry(), "SUB");
  tree.AddFile(folder, "A.TXT;1", MakeFile("a.txt", 10, 'a'), 10);
  const uint32_t start = 11475;
  const uint32_t bytes = CountISOLength(&tree);  // lays out from 0; streaming lays out again
  MemoryImageSink image;
  ASSERT_EQ(StreamISOImage(&tree, &image, nullptr, start), 1);
  ASSERT_EQ(image.bytes.size(), bytes);
  const uint32_t sectors = static_cast<uint32_t>(image.bytes.size() / 2048);
  const uint8_t* pvd = image.Sector(16);
  EXPECT_EQ(Le32(pvd + 80), start + sectors);
  EXPECT_EQ(Le32(pvd + 140), start + 19);
  EXPECT_EQ(Be32(pvd + 148), start + 20);
  EXPECT_EQ(Le32(pvd + 156 + 2), tree.root_entry()->item->isoDirExtent);
  EXPECT_EQ(tree.root_entry()->item->isoDirExtent, start + 23);
  EXPECT_EQ(Le32(image.Sector(19) + 2), start + 23);
  const uint8_t* subExtent = image.Sector(folder->item->isoDirExtent - start);
  EXPECT_EQ(Le32(subExtent + 2), folder->item->isoDirExtent);
  EXPECT_EQ(Le32(subExtent + 34 + 2), start + 23);  // ".." is the root
  const CITEM* file = folder->first->item;
  EXPECT_EQ(Le32(subExtent + 68 + 2), file->fileExtent);
  EXPECT_EQ(image.Sector(file->fileExtent - start)[0], 'a');
}

TEST_F(IsoImageFiles, FilesTakeWholeSectorsAndEmptyFilesNone) {
  IsoTestTree tree("SIZES");
  struct Case {
    uint32_t size;
    uint32_t sectors;
  };
  const Case cases[] = {{2049, 2}, {0, 0}, {2047, 1}, {2048, 1}, {1, 1}};
  std::vector<IsoTestTree::Entry*> files;
  for (const Case& c : cases) {
    const std::string name = "F" + std::to_string(c.size) + ".BIN;1";
    files.push_back(tree.AddFile(tree.root_entry(), name, MakeFile(name, c.size, 'a' + c.size % 20), c.size));
  }
  const MemoryImageSink image = Stream(tree);
  uint32_t next = 25;  // after the root-only layout
  for (size_t i = 0; i < files.size(); ++i) {
    if (cases[i].size == 0) continue;
    EXPECT_EQ(files[i]->item->fileExtent, next) << cases[i].size;
    const uint8_t* data = image.Sector(next);
    const char fill = static_cast<char>('a' + cases[i].size % 20);
    for (uint32_t b = 0; b < cases[i].sectors * 2048; ++b) {
      ASSERT_EQ(data[b], b < cases[i].size ? fill : 0) << cases[i].size << " at " << b;
    }
    next += cases[i].sectors;
  }
  EXPECT_EQ(CountISOLength(&tree), next * 2048u);
}

TEST(IsoImageLayout, RecordReachingTheSectorEndStartsTheNextSector) {
  // 68 bytes of "." and "..", then 31 records of 62 bytes (29-byte names) end at
  // 1990. A 25-byte name gives a 58-byte record ending exactly at 2048: it moves to
  // the next sector. A 23-byte name (56 bytes) still fits.
  struct Case {
    size_t lastNameBytes;
    uint16_t sectors;
    size_t lastRecordOffset;
  };
  for (const Case& c : {Case{25, 2, 2048}, Case{23, 1, 1990}}) {
    IsoTestTree tree("EDGE");
    for (int i = 0; i < 31; ++i) {
      std::string name = "D" + std::to_string(100 + i);
      tree.AddDir(tree.root_entry(), name + std::string(29 - name.size(), 'X'));
    }
    tree.AddDir(tree.root_entry(), std::string(c.lastNameBytes, 'Z'));
    const MemoryImageSink image = Stream(tree);
    const CITEM* root = tree.root_entry()->item;
    EXPECT_EQ(root->isoDirSectors, c.sectors) << c.lastNameBytes;
    const uint8_t* extent = image.Sector(root->isoDirExtent);
    EXPECT_EQ(extent[1990 - 62], 62);
    EXPECT_EQ(extent[c.lastRecordOffset], 33 + c.lastNameBytes + 0) << c.lastNameBytes;
    EXPECT_EQ(extent[c.lastRecordOffset + 33], 'Z');
    if (c.sectors == 2) {
      EXPECT_EQ(extent[1990], 0);
    }
  }
}

TEST(IsoImageLayout, LongNamesAreCutTheSameInTablesAndRecords) {
  IsoTestTree tree("NAMES");
  // 31 bytes in ISO 9660: 30 are recorded. 70 UTF-16 units in Joliet, the 64th and
  // 65th being a surrogate pair: the pair is not split, 63 units are kept.
  std::string joliet(62, 'j');
  joliet += "\xC3\xA9";          // U+00E9, one unit (the 63rd)
  joliet += "\xF0\x9F\x8E\xB5";  // U+1F3B5, two units (64th and 65th)
  joliet += "tail";
  IsoTestTree::Entry* folder = tree.AddDir(tree.root_entry(), std::string(31, 'L'), joliet);
  const MemoryImageSink image = Stream(tree);

  const uint8_t* pvd = image.Sector(16);
  const uint8_t* svd = image.Sector(17);
  EXPECT_EQ(Le32(pvd + 132), 10u + 8u + 30u);
  EXPECT_EQ(Le32(svd + 132), 10u + 8u + 2u * 63u);
  const uint8_t* isoTable = image.Sector(Le32(pvd + 140));
  EXPECT_EQ(isoTable[10], 30);
  const uint8_t* jolietTable = image.Sector(Le32(svd + 140));
  EXPECT_EQ(jolietTable[10], 126);
  EXPECT_EQ(Be16(jolietTable + 10 + 8 + 124), 0x00E9);

  const uint8_t* isoRoot = image.Sector(tree.root_entry()->item->isoDirExtent);
  EXPECT_EQ(isoRoot[68], 33 + 30 + 1);
  EXPECT_EQ(isoRoot[68 + 32], 30);
  const uint8_t* jolietRoot = image.Sector(tree.root_entry()->item->jolietDirExtent);
  EXPECT_EQ(jolietRoot[68], 34 + 126);
  EXPECT_EQ(jolietRoot[68 + 32], 126);
  EXPECT_EQ(Le32(jolietRoot + 68 + 2), folder->item->jolietDirExtent);
  EXPECT_EQ(jolietRoot[68 + 25], 2);
}

// Each namespace is ordered by its own names: the Joliet records and path table
// follow the UCS-2 names (a file's name before its extension), not the ISO ones,
// and the Joliet path table numbers its folders in its own order.
TEST(IsoImageLayout, JolietRecordsAndPathTableFollowTheirOwnNames) {
  IsoTestTree tree("ORDER");
  IsoTestTree::Entry* root = tree.root_entry();
  tree.AddFile(root, "A_B.;1", "", 0, "a_b");
  tree.AddFile(root, "A_B_2.;1", "", 0, "a-b");
  tree.AddFile(root, "A_B_3.;1", "", 0, "A b");
  tree.AddFile(root, "A_B_4.;1", "", 0, "a.b");
  IsoTestTree::Entry* alpha = tree.AddDir(root, "ALPHA", "alpha");
  IsoTestTree::Entry* zeta = tree.AddDir(root, "ZETA", "Zeta");
  IsoTestTree::Entry* x = tree.AddDir(alpha, "X", "x");
  IsoTestTree::Entry* y = tree.AddDir(zeta, "Y", "y");
  const MemoryImageSink image = Stream(tree);

  const auto ucs2 = [](const uint8_t* bytes, size_t length) {
    std::string text;
    for (size_t i = 0; i + 1 < length; i += 2) text.push_back(static_cast<char>(Be16(bytes + i)));
    return text;
  };
  std::vector<std::string> records;
  const uint8_t* extent = image.Sector(root->item->jolietDirExtent);
  for (size_t at = 68; extent[at] != 0; at += extent[at]) records.push_back(ucs2(extent + at + 33, extent[at + 32]));
  EXPECT_EQ(records, (std::vector<std::string>{"A b", "Zeta", "a.b", "a-b", "a_b", "alpha"}));

  // name, extent, parent number
  const auto pathRecord = [](const std::string& name, uint32_t at, uint16_t parent) {
    return name + " " + std::to_string(at) + " " + std::to_string(parent);
  };
  const uint8_t* svd = image.Sector(17);
  const uint32_t tableBytes = Le32(svd + 132);
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian);
    const uint8_t* table = image.Sector(bigEndian ? Be32(svd + 148) : Le32(svd + 140));
    std::vector<std::string> found;
    for (size_t at = 10; at < tableBytes; at += 8 + table[at] + table[at] % 2) {
      found.push_back(pathRecord(ucs2(table + at + 8, table[at]),
                                 bigEndian ? Be32(table + at + 2) : Le32(table + at + 2),
                                 bigEndian ? Be16(table + at + 6) : Le16(table + at + 6)));
    }
    EXPECT_EQ(found, (std::vector<std::string>{pathRecord("Zeta", zeta->item->jolietDirExtent, 1),
                                               pathRecord("alpha", alpha->item->jolietDirExtent, 1),
                                               pathRecord("y", y->item->jolietDirExtent, 2),
                                               pathRecord("x", x->item->jolietDirExtent, 3)}));
  }
  // The ISO namespace keeps the tree's order and numbers.
  const uint8_t* isoTable = image.Sector(Le32(image.Sector(16) + 140));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(isoTable + 18), 5), "ALPHA");
  EXPECT_EQ(alpha->item->directoryNumber, 2);
  EXPECT_EQ(x->item->directoryNumber, 4);
}

TEST_F(IsoImageFiles, SinkCopyingFileDataGivesTheSameImage) {
  // A file sink may copy file data itself, all of it, part of it (ending inside a
  // sector) or none; the image must not change, and a failed copy ends it.
  IsoTestTree tree("COPIES");
  const size_t sizes[] = {2049, 0, 5000, 100000, 2048, 7};
  for (size_t i = 0; i < std::size(sizes); ++i) {
    const std::string name = "F" + std::to_string(i) + ".BIN;1";
    tree.AddFile(tree.root_entry(), name, MakeFile(name, sizes[i], static_cast<char>('k' + i)),
                 static_cast<uint32_t>(sizes[i]));
  }
  const MemoryImageSink plain = Stream(tree);
  for (const uint64_t perFile : {uint64_t{1} << 40, uint64_t{3000}, uint64_t{1}}) {
    MemoryImageSink copying;
    copying.copyPerFile = perFile;
    IsoStreamFailure failure;
    ASSERT_EQ(StreamISOImage(&tree, &copying, &failure), 1) << perFile << ": " << failure.fault;
    EXPECT_GT(copying.copiedBytes, 0u);
    EXPECT_FALSE(copying.badPiece) << perFile;
    EXPECT_TRUE(copying.bytes == plain.bytes) << perFile;
  }
  MemoryImageSink failing;
  failing.failCopy = true;
  IsoStreamFailure failure;
  EXPECT_EQ(StreamISOImage(&tree, &failing, &failure), 0);
  EXPECT_EQ(failure.fault, kIsoSinkFailed);
}

TEST_F(IsoImageFiles, FailuresEndTheImage) {
  EXPECT_EQ(CountISOLength(nullptr), 0xFFFFFFFFu);
  MemoryImageSink sink;
  IsoStreamFailure failure;
  EXPECT_EQ(StreamISOImage(nullptr, &sink, &failure), 0);
  EXPECT_EQ(failure.fault, kIsoTreeUnusable);

  {
    IsoTestTree tree("MISSING");
    tree.missingItem = tree.AddDir(tree.root_entry(), "SUB");
    EXPECT_EQ(CountISOLength(&tree), 0u);
    EXPECT_EQ(StreamISOImage(&tree, &sink, &failure), 0);
    EXPECT_EQ(failure.fault, kIsoLayoutFailed);
  }
  {
    // The file grew after the tree was built: later files would be shifted.
    IsoTestTree tree("CHANGED");
    const std::string grown = MakeFile("a.txt", 100, 'a');
    tree.AddFile(tree.root_entry(), "A.TXT;1", grown, 99);
    EXPECT_EQ(StreamISOImage(&tree, &sink, &failure), 0);
    EXPECT_EQ(failure.fault, kIsoFileChangedSize);
    EXPECT_EQ(failure.path, grown);
  }
  {
    IsoTestTree tree("GONE");
    tree.AddFile(tree.root_entry(), "B.TXT;1", folder_ + "/nothing-here", 10);
    EXPECT_EQ(StreamISOImage(&tree, &sink, &failure), 0);
    EXPECT_EQ(failure.fault, kIsoFileUnopenable);
    EXPECT_EQ(failure.path, folder_ + "/nothing-here");
    EXPECT_FALSE(failure.detail.empty());
  }
  {
    IsoTestTree tree("REFUSED");
    tree.AddFile(tree.root_entry(), "C.TXT;1", MakeFile("c.txt", 5000, 'c'), 5000);
    MemoryImageSink refusing;
    refusing.failAfterBytes = 20 * 2048;
    EXPECT_EQ(StreamISOImage(&tree, &refusing, &failure), 0);
    EXPECT_EQ(failure.fault, kIsoSinkFailed);
  }
}

}  // namespace
}  // namespace tonecast::burnkit
