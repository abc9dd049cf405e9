// Sector counts, track files, the cue sheet and the per-track writers.
#include "burnkit/AudioTrack.h"

#include <gtest/gtest.h>

#include "burnkit/MtCdr.h"
#include "tests/burnkit/BurnTestSupport.h"
#include "tests/burnkit/ScriptedTransport.h"
#include "tests/burnkit/VirtualDiscHelpers.h"

namespace tonecast::burnkit {
namespace {

using namespace testing;

// 149 and 150 fall on either side of a two-second boundary at 75 sectors a second, and -74 shows
// that a negative count under one second gives 0.
TEST(AudioTrack, SectorCountsAndTimes) {
  EXPECT_EQ(CountAudioSector(1), 242);
  EXPECT_EQ(CountAudioSector(2), 316);
  EXPECT_EQ(CountAudioSector(0), 166);
  EXPECT_EQ(SectorsToTime(149), 1);
  EXPECT_EQ(SectorsToTime(150), 2);
  EXPECT_EQ(SectorsToTime(-74), 0);
}

TEST(AudioTrack, CheckFileSectorsByKindOfFile) {
  TempFolder folder;
  // 2353 bytes is one byte past a 2352-byte sector, so the fact58 case expects 2: a partial sector
  // counts as a whole one.
  const std::vector<uint8_t> pcm2353 = TestPcm(2353);
  struct Case {
    std::string name;
    std::string bytes;
    int32_t sectors;
  };
  // Only 16-bit stereo 44.1 kHz RIFF audio counts, so mono.wav, 48k.wav and notriff.wav give 0.
  // One.dat shows a 44-byte header taken off before counting, and the .mpg cases show 2324 bytes
  // per sector: 2325 gives 2 sectors, 2324 gives 1.
  const std::vector<Case> cases = {
      {"fact58.wav", WavBytes(pcm2353, WavLayout::kFact58), 2},       // 58 + 2353 bytes
      {"empty58.WAV", WavBytes({}, WavLayout::kFact58), 0},           // 58 bytes: no audio
      {"plain44.wav", WavBytes(TestPcm(2352), WavLayout::kCanonical44), 1},
      {"tagged.wav", WavBytes(TestPcm(2352 * 3), WavLayout::kListAfterData), 3},
      {"mono.wav", WavBytes(TestPcm(4704), WavLayout::kCanonical44, 1), 0},
      {"48k.wav", WavBytes(TestPcm(4704), WavLayout::kCanonical44, 2, 48000), 0},
      {"notriff.wav", std::string(58 + 2353, 'x'), 0},
      {"short.dat", std::string(20, 'x'), 0},          // shorter than its header
      {"one.dat", std::string(44 + 2352, 'x'), 1},
      {"clip.mpg", std::string(2325, 'x'), 2},
      {"clip.MPEG", std::string(2324, 'x'), 1},
      {"image.iso", "", 300},
      {"song.mp3", std::string(10000, 'x'), 0},
      {"noextension", std::string(10000, 'x'), 0},
  };
  for (const Case& c : cases) {
    // image.iso is never written, yet 300 is expected, so the result for that name does not come
    // from the file's contents.
    if (c.name != "image.iso") WriteFile(folder.File(c.name), c.bytes);
    EXPECT_EQ(CheckFileSectors(folder.File(c.name).c_str()), c.sectors) << c.name;
  }
  // A missing file and a null path both give 0 rather than an error.
  EXPECT_EQ(CheckFileSectors(folder.File("missing.wav").c_str()), 0);
  EXPECT_EQ(CheckFileSectors(nullptr), 0);
}

// The cue sheet as SEND CUE SHEET carries it, through a transport that records it.
std::vector<uint8_t> SentCueSheet(const std::vector<TrackRecord>& tracks, int32_t* result) {
  // The log keeps every command the ScriptedTransport receives, including its CDB and outgoing
  // data.
  auto log = std::make_shared<TransportLog>();
  CBurnerScsi scsi;
  EXPECT_EQ(scsi.InitWithTransport('X', std::make_unique<ScriptedTransport>(log)), S_OK);
  WriteRecorderHandle recorder;
  // GetScsi hands this object to SendCUESheet; without it GetScsi fails.
  recorder->scsi = &scsi;
  *result = SendCUESheet(recorder.recorder, static_cast<int32_t>(tracks.size()), tracks.data());
  for (const RecordedCommand& command : log->commands) {
    // 0x5D is the SEND CUE SHEET opcode. If no such command was sent, for example when the sheet
    // was refused, the helper returns an empty vector.
    if (command.cdb[0] == 0x5D) return command.dataOut;
  }
  return {};
}

TEST(AudioTrack, CueSheetEntriesForTwoAudioTracksWithAGap) {
  // Going by the assignments below, the second field is the length in sectors and the sixth is the
  // data block type. The other fields are start, pregap, track number, ISRC, path and title in the
  // order shown.
  TrackRecord one{0, 300, 0, 1, 0, 0, nullptr, "a.wav", "A"};
  TrackRecord two{450, 225, 150, 2, 0, 0, "USABC0000001", "b.wav", "B"};
  int32_t result = 0;
  const std::vector<uint8_t> sheet = SentCueSheet({one, two}, &result);
  EXPECT_EQ(result, 1);
  // Each 8-byte entry is CTL/ADR, track, index, data form, SCMS, then minute, second and frame of
  // absolute time, 150 sectors ahead of the LBA. For example, the lead-out at 450 + 225 = 675 plus
  // 150 gives 825 sectors, exactly 11 s. The 12-character ISRC is split over two entries with ADR
  // 3.
  const std::vector<uint8_t> expected = {
      0x01, 0x00, 0x00, 0x01, 0, 0, 0, 0,      // lead-in
      0x01, 0x01, 0x00, 0x00, 0, 0, 0, 0,      // track 1 index 0 at -150
      0x01, 0x01, 0x01, 0x00, 0, 0, 2, 0,      // track 1 index 1 at 0
      0x03, 0x02, 'U', 'S', 'A', 'B', 'C', '0',  // ISRC of track 2
      0x03, 0x02, '0', '0', '0', '0', '0', '1',
      0x01, 0x02, 0x00, 0x00, 0, 0, 6, 0,      // track 2 index 0 at 300
      0x01, 0x02, 0x01, 0x00, 0, 0, 8, 0,      // track 2 index 1 at 450
      0x01, 0xAA, 0x01, 0x01, 0, 0, 11, 0,     // lead-out at 675
  };
  EXPECT_EQ(sheet, expected);

  two.isrc = nullptr;
  // Without an ISRC, the two ADR-3 entries drop out, leaving lead-in, two index entries per track
  // and lead-out.
  EXPECT_EQ(SentCueSheet({one, two}, &result).size(), 6u * 8);  // 6 entries
  TrackRecord data{0, 302, 0, 1, 4, 8, nullptr, "x.iso", "x"};
  const std::vector<uint8_t> dataSheet = SentCueSheet({data}, &result);
  // One data track: lead-in, index 0, index 1 and lead-out.
  ASSERT_EQ(dataSheet.size(), 4u * 8);
  // 0x41 carries control 4, a data track, in the high nibble and ADR 1 in the low one.
  EXPECT_EQ(dataSheet[0], 0x41);
  EXPECT_EQ(dataSheet[11], 0x10);  // DATA FORM of Mode 1
  // DATA FORM by data block type; 1 to 5 have none and fail the cue sheet.
  const std::vector<std::pair<uint8_t, int>> forms = {
      {0, 0x00}, {6, 0x11}, {7, 0x00}, {8, 0x10}, {9, 0x31}, {10, 0x31}, {11, 0x21},
      {12, 0x21}, {13, 0x21}, {14, 0x00}, {1, -1}, {3, -1}, {5, -1}};
  for (const auto& [blockType, form] : forms) {
    data.dataBlockType = blockType;
    const std::vector<uint8_t> sent = SentCueSheet({data}, &result);
    // Block types with no data form make SendCUESheet return 0; every other type returns 1.
    EXPECT_EQ(result, form < 0 ? 0 : 1) << int{blockType};
    if (form >= 0) {
      ASSERT_EQ(sent.size(), 4u * 8);
      EXPECT_EQ(sent[8 + 3], form) << int{blockType};   // index 0
      EXPECT_EQ(sent[16 + 3], form) << int{blockType};  // index 1
      EXPECT_EQ(sent[3], 0x01);                         // lead-in
      EXPECT_EQ(sent[24 + 3], 0x01);                    // lead-out
    }
  }
}

TEST(AudioTrack, SaoWritesExactPregapsAndThenTheAudioOfTheDataChunk) {
  TempFolder folder;
  // 30 sectors plus 1000 bytes round up to 31 sectors, and the last one must be padded with zeros.
  const std::vector<uint8_t> pcm = TestPcm(2352 * 30 + 1000);
  const std::string path = folder.File("song.wav");
  // The LIST chunk after the audio must not reach the disc as samples.
  WriteFile(path, WavBytes(pcm, WavLayout::kListAfterData));
  WriteRecorderHandle recorder;
  RecordingSink sink;
  CBurnerMtCdr writer;
  ASSERT_EQ(writer.Open(recorder.recorder, 0, 2352, &sink), 1);
  // Track 2 with a pregap of 37 sectors (not a multiple of 5).
  TrackRecord track{37, CheckFileSectors(path.c_str()), 37, 2, 0, 0, nullptr, path.c_str(), "Song"};
  ASSERT_EQ(track.length, 31);
  EXPECT_EQ(WriteTrackSAO(&writer, &track, &sink), kTrackWritten);
  ASSERT_EQ(writer.Flush(), 1);
  writer.Shutdown();
  std::vector<uint8_t> expected(37 * 2352, 0);
  expected.insert(expected.end(), pcm.begin(), pcm.end());
  expected.resize((37 + 31) * 2352, 0);
  // 37 zero sectors of pregap, then the PCM, then zeros up to sector 68.
  EXPECT_TRUE(recorder->Bytes() == expected);
  ASSERT_NE(sink.Last(kNotifyTrackStarts), nullptr);
  EXPECT_EQ(sink.Last(kNotifyTrackStarts)->text, "Song");
  EXPECT_GE(sink.Count(kNotifyMayContinue), 2);
}

TEST(AudioTrack, SaoTrackOneGetsTheTwoSecondLeadPregap) {
  TempFolder folder;
  const std::string path = folder.File("empty.wav");
  WriteFile(path, WavBytes({}, WavLayout::kFact58));
  WriteRecorderHandle recorder;
  CBurnerMtCdr writer;
  // Opening at -150 makes track 1 start with the 150-sector lead pregap.
  ASSERT_EQ(writer.Open(recorder.recorder, -150, 2352, nullptr), 1);
  TrackRecord track{0, 0, 0, 1, 0, 0, nullptr, path.c_str(), "Empty"};
  // A 58-byte WAV holds no audio: only the pregap is written, and the result is 0.
  EXPECT_EQ(WriteTrackSAO(&writer, &track, nullptr), kTrackFailed);
  ASSERT_EQ(writer.Flush(), 1);
  EXPECT_EQ(recorder->Bytes().size(), 150u * 2352);
  // The 150 pregap sectors take the address from -150 up to 0.
  EXPECT_EQ(writer.NextLba(), 0);
}

TEST(AudioTrack, SaoFileProblemsAndCancel) {
  TempFolder folder;
  const std::string good = folder.File("good.wav");
  WriteFile(good, WavBytes(TestPcm(2352 * 100), WavLayout::kFact58));
  const std::string mono = folder.File("mono.wav");
  WriteFile(mono, WavBytes(TestPcm(2352 * 4), WavLayout::kCanonical44, 1));
  const std::string missing = folder.File("missing.wav");
  WriteRecorderHandle recorder;
  CBurnerMtCdr writer;
  ASSERT_EQ(writer.Open(recorder.recorder, 0, 2352, nullptr), 1);
  // A missing file and a mono file are both reported as unusable, and by Post rather than Send,
  // since `sent` is false.
  for (const std::string& path : {missing, mono}) {
    RecordingSink sink;
    TrackRecord track{0, 4, 0, 2, 0, 0, nullptr, path.c_str(), "x"};
    EXPECT_EQ(WriteTrackSAO(&writer, &track, &sink), kTrackFileError) << path;
    ASSERT_NE(sink.Last(kNotifyTrackFileUnopenable), nullptr);
    EXPECT_EQ(sink.Last(kNotifyTrackFileUnopenable)->text, path);
    EXPECT_EQ(sink.Last(kNotifyTrackFileUnopenable)->value, kTrackFileUnusable);
    EXPECT_FALSE(sink.Last(kNotifyTrackFileUnopenable)->sent);
  }
  RecordingSink sink;
  // The sink cancels on the third chunk question, so only two chunks are written; the byte count
  // shows each chunk is 22 sectors.
  sink.cancelAfterChunks = 2;
  TrackRecord track{0, 100, 0, 2, 0, 0, nullptr, good.c_str(), "x"};
  EXPECT_EQ(WriteTrackSAO(&writer, &track, &sink), kTrackCancelled);
  EXPECT_EQ(writer.TotalBytes(), 2u * 22 * 2352);
  // A track whose file no longer matches the sectors the cue sheet promised: said
  // as such, not as a file that cannot be opened.
  track.length = 99;
  RecordingSink changed;
  EXPECT_EQ(WriteTrackSAO(&writer, &track, &changed), kTrackFileError);
  ASSERT_NE(changed.Last(kNotifyTrackFileUnopenable), nullptr);
  EXPECT_EQ(changed.Last(kNotifyTrackFileUnopenable)->value, kTrackFileChangedSize);
}

TEST(AudioTrack, MpegPayloadsGetTheirSubheader) {
  TempFolder folder;
  const std::string path = folder.File("clip.mpg");
  // 2334 bytes of payload fill one 2324-byte sector and put 10 bytes in a second.
  const std::vector<uint8_t> payload = TestPcm(2324 + 10);
  WriteFile(path, std::string(payload.begin(), payload.end()));
  WriteRecorderHandle recorder;
  CBurnerMtCdr writer;
  ASSERT_EQ(writer.Open(recorder.recorder, 0, 2352, nullptr), 1);
  TrackRecord track{0, 2, 0, 3, 0, 0, nullptr, path.c_str(), "clip"};
  ASSERT_EQ(WriteTrackSAO(&writer, &track, nullptr), kTrackWritten);
  ASSERT_EQ(writer.Flush(), 1);
  const std::vector<uint8_t> bytes = recorder->Bytes();
  ASSERT_EQ(bytes.size(), 2u * 2352);
  // Each 2352-byte sector begins with this 8-byte subheader, and the payload follows it.
  const std::vector<uint8_t> subheader = {2, 0, 0x20, 0, 2, 0, 0x20, 0};
  EXPECT_TRUE(std::equal(subheader.begin(), subheader.end(), bytes.begin()));
  EXPECT_TRUE(std::equal(payload.begin(), payload.begin() + 2324, bytes.begin() + 8));
  EXPECT_TRUE(std::equal(payload.begin() + 2324, payload.end(), bytes.begin() + 2352 + 8));
  // After the 10 payload bytes, the rest of the second sector is zero.
  EXPECT_EQ(bytes[2352 + 8 + 10], 0);
}

TEST(AudioTrack, TaoRefusesWhatItCannotWrite) {
  TempFolder folder;
  WriteRecorderHandle recorder;
  RecordingSink sink;
  CBurnerMtCdr writer;
  ASSERT_EQ(writer.Open(recorder.recorder, 0, 2048, &sink), 1);
  const std::string missing = folder.File("gone.wav");
  TrackRecord track{0, 10, 0, 1, 0, 0, nullptr, missing.c_str(), "gone"};
  // In TAO mode a missing file is reported once and writes nothing, unlike SAO's padding.
  EXPECT_EQ(WriteTrackTAO(&writer, &track, 0, 0, 1, 0, &sink), kTrackFileError);
  EXPECT_EQ(sink.Count(kNotifyTrackFileUnopenable), 1);
  EXPECT_TRUE(recorder->Bytes().empty());  // no track of zeros in its place
  const std::string mp3 = folder.File("song.mp3");
  WriteFile(mp3, "xxxx");
  track.path = mp3.c_str();
  // A file type that cannot be read gives kTrackFailed, not a file error.
  EXPECT_EQ(WriteTrackTAO(&writer, &track, 0, 0, 1, 0, &sink), kTrackFailed);

  const std::string wav = folder.File("song.wav");
  const std::vector<uint8_t> pcm = TestPcm(2352 * 3);
  WriteFile(wav, WavBytes(pcm, WavLayout::kCanonical44));
  track.path = wav.c_str();
  track.start = 500;
  EXPECT_EQ(WriteTrackTAO(&writer, &track, 0, 0, 1, 0, &sink), kTrackWritten);
  EXPECT_EQ(recorder->closedTrack(), 1);
  // The first WRITE goes to the track's start address, and CloseTrack is given the track number.
  EXPECT_EQ(recorder->Calls().front().lba, 500);
  EXPECT_TRUE(recorder->Bytes() == pcm);
}

}  // namespace
}  // namespace tonecast::burnkit
