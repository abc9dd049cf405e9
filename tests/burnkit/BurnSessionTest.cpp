// Whole burns through CBurnHelper into the virtual recorder: the notifications the
// front end sees, and the image read back through libcdio sample for sample.
#include "burnkit/BurnHelper.h"

#include <cdio/cdio.h>
#include <cdio/disc.h>
#include <cdio/read.h>
#include <cdio/track.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "tests/burnkit/BurnTestSupport.h"
#include "tests/burnkit/VirtualDiscHelpers.h"

namespace tonecast::burnkit {
namespace {

using namespace testing;

track_file_t TrackFile(const std::string& path, const std::string& text) {
  track_file_t track{};
  // Copying at most size - 1 bytes into the zero-filled struct keeps a terminator; longer paths
  // and texts are cut short.
  std::strncpy(track.path, path.c_str(), sizeof track.path - 1);
  std::strncpy(track.displayText, text.c_str(), sizeof track.displayText - 1);
  return track;
}

struct Album {
  std::vector<std::vector<uint8_t>> pcm;
  std::vector<track_file_t> tracks;
};

// Two WAV tracks: 200 sectors and a bit (the last sector partial), and 100 sectors.
Album TwoTrackAlbum(const TempFolder& folder) {
  Album album;
  // Different seeds keep the two tracks' bytes apart. The first track is 201 sectors, with the
  // last one partial.
  album.pcm = {TestPcm(2352 * 200 + 1000, 1), TestPcm(2352 * 100, 2)};
  for (size_t i = 0; i < album.pcm.size(); ++i) {
    const std::string path = folder.File("track" + std::to_string(i + 1) + ".wav");
    // The two tracks use different WAV layouts, so one burn goes through both header forms.
    WriteFile(path, WavBytes(album.pcm[i], i == 0 ? WavLayout::kFact58 : WavLayout::kListAfterData));
    album.tracks.push_back(TrackFile(path, "Track " + std::to_string(i + 1)));
  }
  return album;
}

// Returns -2 if no recorder can be made from the spec, and otherwise what Burn returns.
int32_t BurnAlbum(const std::string& spec, const Album& album, RecordingSink* sink,
                  CBurnHelper* helper, int32_t gapSeconds = 2) {
  RecorderHandle recorder(spec);
  if (recorder.recorder == nullptr) return -2;
  return helper->Burn(sink, recorder.recorder, nullptr, 0, kDiscAudio, nullptr,
                      album.tracks.data(), static_cast<int32_t>(album.tracks.size()), gapSeconds);
}

// Deleter that lets unique_ptr free a libcdio handle with cdio_destroy.
struct CdioCloser {
  void operator()(CdIo_t* cdio) const { cdio_destroy(cdio); }
};

// Reads the half-open range [from, to) one sector at a time, each into its own place, checking
// every read.
std::vector<uint8_t> ReadAudio(CdIo_t* cdio, lsn_t from, lsn_t to) {
  std::vector<uint8_t> bytes(static_cast<size_t>(to - from) * CDIO_CD_FRAMESIZE_RAW);
  for (lsn_t lsn = from; lsn < to; ++lsn) {
    EXPECT_EQ(cdio_read_audio_sectors(cdio, bytes.data() + static_cast<size_t>(lsn - from) * 2352,
                                      lsn, 1),
              DRIVER_OP_SUCCESS);
  }
  return bytes;
}

TEST(BurnSession, AudioCdReadsBackThroughLibcdioSampleForSample) {
  TempFolder folder;
  const Album album = TwoTrackAlbum(folder);
  const std::string cue = folder.File("album.cue");
  RecordingSink sink;
  CBurnHelper helper;
  // The spec names the cue file the image is written to, and "cdr80" selects the kind of disc.
  ASSERT_EQ(BurnAlbum("image:" + cue + "?cdr80", album, &sink, &helper), 0);
  EXPECT_EQ(helper.LastResult(), 1);
  const std::vector<int32_t> expected = {8, 14, 3, 17, 21, 22, 1, 22, 1, 23, 20, 5};
  // The sequence ends with 5, whose value 1 reports success.
  EXPECT_EQ(sink.Milestones(), expected);
  EXPECT_EQ(sink.Last(kNotifySessionEnded)->value, 1);
  // The extra 166 is the same count CountAudioSector(0) gives.
  EXPECT_EQ(sink.Last(kNotifyTotalSectors)->value, 451 + 1 + 166);  // 201 + 150 + 100, made even
  EXPECT_EQ(sink.Last(kNotifyTrackStarts)->text, "Track 2");
  EXPECT_GT(sink.Last(kNotifyWriteSpeed)->value, 0);

  std::unique_ptr<CdIo_t, CdioCloser> cdio(cdio_open_cue(cue.c_str()));
  ASSERT_NE(cdio, nullptr);
  ASSERT_EQ(cdio_get_num_tracks(cdio.get()), 2);
  EXPECT_EQ(cdio_get_track_lsn(cdio.get(), 1), 0);
  // Track 2 starts after track 1's 201 sectors and the 150-sector, 2-second gap.
  EXPECT_EQ(cdio_get_track_lsn(cdio.get(), 2), 201 + 150);
  EXPECT_EQ(cdio_get_track_lsn(cdio.get(), CDIO_CDROM_LEADOUT_TRACK), 351 + 100);
  EXPECT_EQ(cdio_get_track_pregap_lsn(cdio.get(), 2), 201);
  std::vector<uint8_t> one = album.pcm[0];
  one.resize(201 * 2352, 0);  // the partial last sector ends in silence
  EXPECT_TRUE(ReadAudio(cdio.get(), 0, 201) == one);
  EXPECT_TRUE(ReadAudio(cdio.get(), 201, 351) == std::vector<uint8_t>(150 * 2352, 0));
  EXPECT_TRUE(ReadAudio(cdio.get(), 351, 451) == album.pcm[1]);
}

TEST(BurnSession, CancelThroughNotificationZero) {
  TempFolder folder;
  const Album album = TwoTrackAlbum(folder);
  RecordingSink sink;
  // The sink cancels on the fourth chunk question.
  sink.cancelAfterChunks = 3;
  CBurnHelper helper;
  ASSERT_EQ(BurnAlbum("image:" + folder.File("c.cue"), album, &sink, &helper), 0);
  EXPECT_EQ(helper.LastResult(), 0);
  const std::vector<int32_t> expected = {8, 14, 3, 17, 21, 22, 1, 16, 5};
  EXPECT_EQ(sink.Milestones(), expected);
  EXPECT_EQ(sink.Last(kNotifySessionEnded)->value, 0);
  EXPECT_FALSE(sink.Last(kNotifyCancelled)->sent);
  // A cancelled burn leaves no cue file behind.
  EXPECT_FALSE(std::filesystem::exists(folder.File("c.cue")));  // nothing was burned
}

TEST(BurnSession, FailuresEndWithNotificationFiveZero) {
  TempFolder folder;
  const Album album = TwoTrackAlbum(folder);
  struct Case {
    std::string options;
    std::vector<int32_t> milestones;  // the writer thread's 31 comes when its WRITE fails
  };
  const std::vector<Case> cases = {
      {"?fail-write=100", {8, 14, 3, 17, 21, 22, 1}},
      {"?fail-write=420", {8, 14, 3, 17, 21, 22, 1}},  // in the final flush
      {"?refuse-cue", {8, 14, 3, 32, 5}},
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    CBurnHelper helper;
    ASSERT_EQ(BurnAlbum("image:" + folder.File("f.cue") + c.options, album, &sink, &helper), 0);
    EXPECT_EQ(helper.LastResult(), 0) << c.options;
    const std::vector<int32_t> milestones = sink.Milestones();
    // Only the start of the sequence is fixed, because what follows it depends on when the failing
    // WRITE happens; the last code must still be 5.
    ASSERT_GE(milestones.size(), c.milestones.size());
    EXPECT_TRUE(std::equal(c.milestones.begin(), c.milestones.end(), milestones.begin())) << c.options;
    EXPECT_EQ(milestones.back(), kNotifySessionEnded);
    EXPECT_EQ(sink.Last(kNotifySessionEnded)->value, 0);
    EXPECT_EQ(sink.Count(kNotifySessionCompleted), 0);
    // A write failure is reported once, and a refused cue sheet never reports one.
    EXPECT_EQ(sink.Count(kNotifyWriteFailed), c.options.starts_with("?fail") ? 1 : 0);
    EXPECT_FALSE(std::filesystem::exists(folder.File("f.cue")));
  }
  // A track file that is not CD audio stops the session before anything is written.
  Album bad = album;
  const std::string mono = folder.File("mono.wav");
  WriteFile(mono, WavBytes(TestPcm(2352 * 10), WavLayout::kCanonical44, 1));
  bad.tracks[1] = TrackFile(mono, "Mono");
  RecordingSink sink;
  CBurnHelper helper;
  ASSERT_EQ(BurnAlbum("image:" + folder.File("m.cue"), bad, &sink, &helper), 0);
  EXPECT_EQ(sink.Milestones(), (std::vector<int32_t>{8, 14, 2, 5}));
  EXPECT_EQ(sink.Last(kNotifyTrackFileUnopenable)->text, mono);
  EXPECT_EQ(sink.Last(kNotifySessionEnded)->value, 0);

  // A gap beyond any disc is refused before anything starts.
  for (const int32_t gap : {80 * 60 + 1, 2'000'000'000}) {
    RecordingSink refused;
    CBurnHelper refusing;
    EXPECT_EQ(BurnAlbum("image:" + folder.File("g.cue"), album, &refused, &refusing, gap), -1) << gap;
    EXPECT_TRUE(refused.Milestones().empty()) << gap;
  }
}

// A WAV header claiming more audio than any disc holds, over a sparse file.
std::string HugeWav(const TempFolder& folder, int32_t sectors) {
  const std::string path = folder.File("huge.wav");
  std::string header = WavBytes({}, WavLayout::kFact58);
  // For example, 335226 sectors times 2352 is 788451552 bytes, which fits in 32 bits.
  const uint32_t bytes = static_cast<uint32_t>(sectors) * 2352;
  // In the fact58 layout, the data chunk's size field is the four bytes just before the audio at
  // byte 58.
  std::memcpy(&header[54], &bytes, 4);
  WriteFile(path, header);
  // Extending the file with truncate reaches the claimed length without writing the audio.
  EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(58 + static_cast<uint64_t>(bytes))), 0);
  return path;
}

TEST(BurnSession, DiscTooSmallAsksForAnother) {
  TempFolder folder;
  Album album;
  // One sector more than the count shown below to fit a cdr74 disc.
  album.tracks.push_back(TrackFile(HugeWav(folder, 336225 - 1000 + 1), "Long"));
  struct Case {
    int32_t replyTo15;
    std::vector<int32_t> milestones;
  };
  // Declining the too-small question ends with 16; accepting it leads to the insert-disc question,
  // which is declined.
  for (const Case& c : std::vector<Case>{{0, {8, 15, 16}}, {1, {8, 15, 12}}}) {
    RecordingSink sink;
    sink.replies[kNotifyDiscTooSmall] = {c.replyTo15};
    sink.replies[kNotifyInsertDisc] = {0};
    CBurnHelper helper;
    EXPECT_EQ(BurnAlbum("image:" + folder.File("s.cue") + "?cdr74", album, &sink, &helper), -1);
    EXPECT_EQ(sink.Milestones(), c.milestones);
    EXPECT_EQ(helper.LastResult(), -1);
  }
  // Exactly the sectors plus 1000 fit.
  album.tracks[0] = TrackFile(HugeWav(folder, 336225 - 1000), "Long");
  RecordingSink sink;
  // This entry has no effect, because Send answers chunk questions from the cancel rule before it
  // looks at the reply queues.
  sink.replies[kNotifyMayContinue] = {};
  sink.cancelAfterChunks = 0;  // fits: cancel at once instead of writing 780 MB
  CBurnHelper helper;
  EXPECT_EQ(BurnAlbum("image:" + folder.File("s.cue") + "?cdr74", album, &sink, &helper, 0), 0);
  EXPECT_EQ(sink.Count(kNotifyDiscTooSmall), 0);
  EXPECT_EQ(sink.Count(kNotifyCancelled), 1);
}

TEST(BurnSession, NonBlankDiscIsErasedOnlyWhenTheUserAgrees) {
  TempFolder folder;
  const Album album = TwoTrackAlbum(folder);
  const std::string cue = folder.File("rw.cue");
  {
    RecordingSink sink;
    CBurnHelper helper;
    // The first burn writes a rewritable image that the next cases load as a non-blank disc.
    ASSERT_EQ(BurnAlbum("image:" + cue + "?cdrw", album, &sink, &helper), 0);
    ASSERT_EQ(helper.LastResult(), 1);
  }
  {
    RecordingSink sink;
    sink.replies[kNotifyAskErase] = {0};
    sink.replies[kNotifyInsertDisc] = {0};
    CBurnHelper helper;
    // The erase question is declined, and so is the request for another disc.
    EXPECT_EQ(BurnAlbum("image:" + cue + "?cdrw&load", album, &sink, &helper), -1);
    EXPECT_EQ(sink.Milestones(), (std::vector<int32_t>{8, 9, 12}));
  }
  {
    RecordingSink sink;
    CBurnHelper helper;
    // The default reply 1 agrees to erasing, and the new burn uses a 1-second gap.
    ASSERT_EQ(BurnAlbum("image:" + cue + "?cdrw&load", album, &sink, &helper, 1), 0);
    EXPECT_EQ(sink.Milestones(),
              (std::vector<int32_t>{8, 9, 10, 11, 14, 3, 17, 21, 22, 1, 22, 1, 23, 20, 5}));
    EXPECT_EQ(helper.LastResult(), 1);
    std::unique_ptr<CdIo_t, CdioCloser> cdio(cdio_open_cue(cue.c_str()));
    ASSERT_NE(cdio, nullptr);
    EXPECT_EQ(cdio_get_track_lsn(cdio.get(), 2), 201 + 75);  // the new burn's 1-second gap
  }
  {
    // A written CD-R cannot be erased: 13, then another disc is asked for.
    RecordingSink sink;
    // Every question is declined, including the request for another disc.
    sink.defaultReply = 0;
    CBurnHelper helper;
    EXPECT_EQ(BurnAlbum("image:" + cue + "?cdr80&load", album, &sink, &helper), -1);
    EXPECT_EQ(sink.Milestones(), (std::vector<int32_t>{8, 13, 12}));
  }
}

TEST(BurnSession, NoDiscAsksToInsertOne) {
  TempFolder folder;
  const Album album = TwoTrackAlbum(folder);
  RecordingSink sink;
  sink.defaultReply = 0;  // the drive waits 15 s for a disc first
  CBurnHelper helper;
  EXPECT_EQ(BurnAlbum("image:" + folder.File("n.cue") + "?none", album, &sink, &helper), -1);
  EXPECT_EQ(sink.Milestones(), (std::vector<int32_t>{8, 12, 12}));
}

}  // namespace
}  // namespace tonecast::burnkit
