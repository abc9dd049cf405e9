// Data discs through CBurnHelper::Burn into the virtual recorder: the data track
// holds the streamed image, reading it back (READ(10)) is compared with what was
// streamed, a cancel while the image streams ends the session, and trees or track
// lists that do not fit the disc type are refused.
#include <gtest/gtest.h>

#include <fstream>

#include "burnkit/BurnHelper.h"
#include "burnkit/BurnVerify.h"
#include "burnkit/IsoImage.h"
#include "tests/burnkit/BurnTestSupport.h"
#include "tests/burnkit/IsoTestTree.h"
#include "tests/burnkit/VirtualDiscHelpers.h"

namespace tonecast::burnkit {
namespace {

using namespace testing;

std::string MakeFile(const TempFolder& folder, const std::string& name, size_t size) {
  const std::string path = folder.File(name);
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// The descriptors' dates are the time of streaming: blanked before comparing.
void BlankVolumeDates(std::string* image) {
  for (const size_t descriptor : {16u * 2048u, 17u * 2048u}) {
    image->replace(descriptor + 156 + 18, 7, 7, '\0');
    image->replace(descriptor + 813, 34, 34, '\0');
  }
}

TEST(DataBurnSession, DataTrackHoldsTheStreamedImage) {
  TempFolder folder;
  IsoTestTree tree("DATA");
  IsoTestTree::Entry* sub = tree.AddDir(tree.root_entry(), "SUB");
  tree.AddFile(sub, "BIG.BIN;1", MakeFile(folder, "big.bin", 300000), 300000);
  tree.AddFile(tree.root_entry(), "EMPTY.;1", MakeFile(folder, "empty", 0), 0);
  MemoryImageSink streamed;
  ASSERT_EQ(StreamISOImage(&tree, &streamed), 1);
  std::string expected(streamed.bytes.begin(), streamed.bytes.end());
  const size_t sectors = expected.size() / 2048;

  const std::string cue = folder.File("data.cue");
  RecordingSink sink;
  CBurnHelper helper;
  {
    RecorderHandle recorder("image:" + cue + "?cdr80");
    ASSERT_NE(recorder.recorder, nullptr);
    ASSERT_EQ(helper.Burn(&sink, recorder.recorder, &tree, 0, kDiscData, nullptr, nullptr, 0, 0), 0);
  }
  EXPECT_EQ(helper.LastResult(), 1);
  const std::vector<int32_t> milestones = {8, 14, 3, 17, 18, 19, 21, 23, 20, 5};
  EXPECT_EQ(sink.Milestones(), milestones);
  EXPECT_EQ(sink.Last(kNotifyTotalSectors)->value, static_cast<int64_t>(sectors + sectors % 2 + 166));

  // MODE1/2352 sectors: the image's 2048 bytes from byte 16, then two zero sectors.
  std::ifstream bin(folder.File("data.bin"), std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(bin)), std::istreambuf_iterator<char>());
  ASSERT_EQ(raw.size(), (sectors + 2) * 2352);
  std::string track;
  for (size_t s = 0; s < sectors + 2; ++s) track += raw.substr(s * 2352 + 16, 2048);
  EXPECT_EQ(track.substr(expected.size()), std::string(2 * 2048, '\0'));
  track.resize(expected.size());
  BlankVolumeDates(&track);
  BlankVolumeDates(&expected);
  EXPECT_TRUE(track == expected);
}

TEST(DataBurnSession, ReadBackIsComparedWithWhatWasStreamed) {
  TempFolder folder;
  IsoTestTree tree("CHECK");
  tree.AddFile(tree.root_entry(), "BIG.BIN;1", MakeFile(folder, "big.bin", 200000), 200000);
  const uint32_t sectors = CountISOLength(&tree) / 2048;
  ASSERT_GT(sectors, 100u);
  struct Case {
    std::string options;
    int32_t result;
    int32_t sector;
  };
  // Sector 17 holds a volume descriptor (dates included), 90 the file's data.
  for (const Case& c : {Case{"", kVerifyEqual, 0}, Case{"&flip-read=17", kVerifyDiffers, 17},
                        Case{"&flip-read=90", kVerifyDiffers, 90}}) {
    RecordingSink sink;
    CBurnHelper helper;
    WrittenDataDigest written;
    helper.SetDataDigest(&written);
    RecorderHandle recorder("image:" + folder.File("v.cue") + "?cdr80" + c.options);
    ASSERT_NE(recorder.recorder, nullptr);
    ASSERT_EQ(helper.Burn(&sink, recorder.recorder, &tree, 0, kDiscData, nullptr, nullptr, 0, 0), 0);
    ASSERT_EQ(helper.LastResult(), 1);
    EXPECT_EQ(written.FirstSector(), 0);
    EXPECT_EQ(written.SectorCount(), static_cast<int32_t>(sectors));
    VerifyReport report{};
    EXPECT_EQ(VerifyDataTrack(recorder.recorder, &written, 1, &sink, &report), c.result) << c.options;
    EXPECT_EQ(report.sector, c.sector) << c.options;
    if (c.result == kVerifyDiffers) {
      EXPECT_EQ(report.track, 1);
    }
  }
  // Pieces of any size give the digests of whole sectors.
  std::string bytes(3 * 2048, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + 7);
  WrittenDataDigest pieces;
  pieces.Begin(5);
  for (size_t at = 0; at < bytes.size(); at += 1000) {
    pieces.Add(bytes.data() + at, static_cast<uint32_t>(std::min<size_t>(1000, bytes.size() - at)));
  }
  ASSERT_EQ(pieces.SectorCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pieces.SectorDigest(i),
              WrittenDataDigest::DigestOf(reinterpret_cast<const uint8_t*>(bytes.data()) + i * 2048));
  }
}

TEST(DataBurnSession, CancelWhileTheImageStreamsEndsTheSession) {
  TempFolder folder;
  IsoTestTree tree("CANCEL");
  tree.AddFile(tree.root_entry(), "BIG.BIN;1", MakeFile(folder, "big.bin", 2000000), 2000000);
  RecordingSink sink;
  sink.cancelAfterChunks = 5;
  CBurnHelper helper;
  RecorderHandle recorder("image:" + folder.File("c.cue") + "?cdr80");
  ASSERT_NE(recorder.recorder, nullptr);
  ASSERT_EQ(helper.Burn(&sink, recorder.recorder, &tree, 0, kDiscData, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(helper.LastResult(), 0);
  EXPECT_EQ(sink.Count(kNotifyCancelled), 1);
  EXPECT_EQ(sink.Count(kNotifySessionCompleted), 0);
  EXPECT_EQ(sink.Last(kNotifySessionEnded)->value, 0);
}

TEST(DataBurnSession, TreeAndTracksMustFitTheDiscType) {
  TempFolder folder;
  IsoTestTree tree("T");
  track_file_t track{};
  std::snprintf(track.path, sizeof track.path, "%s", folder.File("none.wav").c_str());
  RecordingSink sink;
  CBurnHelper helper;
  RecorderHandle recorder("image:" + folder.File("r.cue") + "?cdr80");
  ASSERT_NE(recorder.recorder, nullptr);
  EXPECT_EQ(helper.Burn(&sink, recorder.recorder, nullptr, 0, kDiscData, nullptr, nullptr, 0, 0), -1);
  EXPECT_EQ(helper.Burn(&sink, recorder.recorder, &tree, 0, kDiscAudio, nullptr, &track, 1, 2), -1);
  EXPECT_EQ(helper.Burn(&sink, recorder.recorder, &tree, 0, kDiscCdExtra, nullptr, nullptr, 0, 2), -1);
  EXPECT_EQ(helper.Burn(&sink, recorder.recorder, &tree, 0, kDiscMixed, nullptr, nullptr, 0, 2), -1);
  EXPECT_EQ(helper.Burn(&sink, recorder.recorder, &tree, 0, kDiscVideoCd, nullptr, &track, 1, 2), -1);
  // Every refusal is told, with its reason, before anything touches the disc.
  const std::vector<Notice> refusals = sink.Notices();
  ASSERT_EQ(refusals.size(), 5u);
  for (const Notice& notice : refusals) EXPECT_EQ(notice.code, kNotifyUnexpectedFailure);
  EXPECT_EQ(refusals[0].value, kStopTrackUnusable);
  EXPECT_EQ(refusals[4].value, kStopDataTrackUnsupported);

  // A data disc burns its tree; tracks given with it are left out, as the session
  // takes none for a data disc.
  RecordingSink burned;
  EXPECT_EQ(helper.Burn(&burned, recorder.recorder, &tree, 0, kDiscData, nullptr, &track, 1, 2), 0);
  EXPECT_EQ(helper.LastResult(), 1);
}

}  // namespace
}  // namespace tonecast::burnkit
