// Burning with the recorder operations against the virtual recorder: session-at-once
// and track-at-once, the BIN/CUE it saves, erasing, and loading an image as the disc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "tests/burnkit/VirtualDiscHelpers.h"

namespace tonecast::burnkit {
namespace {

using namespace testing;

// Two audio tracks, a 2-second gap before the second.
const std::vector<CueTrack> kTwoAudioTracks = {
    {0, 0x00, 150, 0, 300, "USABC1234567"},
    {0, 0x00, 150, 450, 200, ""},
};

// Computes the CD-ROM EDC one bit at a time with the reflected polynomial 0xD8018001, starting
// from zero and with no final inversion. The test uses this calculation of its own to check the
// four EDC bytes the recorder stores in a raw data sector.
uint32_t BitwiseEdc(const uint8_t* data, size_t length) {
  uint32_t crc = 0;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    // For each bit of the byte, lowest first, the register shifts right, and the polynomial is
    // folded back in when the bit shifted out was 1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? 0xD8018001u : 0);
  }
  return crc;
}

// Each medium option gives a blank disc with its own capacity, erasable flag and MMC profile: 9
// for CD-R and 10 for CD-RW. The CD-RW has the same capacity as the 80-minute CD-R.
TEST(VirtualRecorderBurn, BlankDiscsReportTheirAtip) {
  struct Case {
    const char* medium;
    int32_t capacity;
    int32_t erasable;
    int32_t profile;
  };
  const Case cases[] = {
      {"cdr21", 94349, 0, 9}, {"cdr74", 336225, 0, 9}, {"cdr80", 359849, 0, 9}, {"cdrw", 359849, 1, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.medium);
    TempFolder folder;
    // The medium comes from the option after "?" in the image spec. The folder is fresh, so no cue
    // exists yet and the disc starts blank.
    RecorderHandle recorder("image:" + folder.File("disc.cue") + "?" + c.medium);
    ASSERT_NE(recorder.recorder, nullptr);
    int32_t status = -1;
    int32_t capacity = 0;
    EXPECT_EQ(recorder->GetDiscState(&status, &capacity), S_OK);
    // Status 0 is the empty disc. The burn tests below expect 2 for a finished disc and 1 for one
    // left open.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(capacity, c.capacity);
    EXPECT_EQ(recorder->IsErasable(), c.erasable);
    int32_t profile = 0;
    EXPECT_EQ(recorder->GetCurrentProfile(&profile), S_OK);
    EXPECT_EQ(profile, c.profile);
    DiscInformation info{};
    EXPECT_EQ(recorder->GetDiscInformation(&info), S_OK);
    // Length 34 is the whole disc information block. The low two bits of byte 2 are its disc
    // status field, here empty.
    EXPECT_EQ(info.length, 34);
    EXPECT_EQ(info.data[2] & 0x03, 0);
    int32_t address = -1;
    // Both ways of asking for the next writable address, flag 1 and the READ TRACK INFORMATION
    // path, must agree on LBA 0 for a blank disc.
    EXPECT_EQ(recorder->GetNextWritableAddress(0, &address, 1), S_OK);
    EXPECT_EQ(address, 0);
    EXPECT_EQ(recorder->GetNextWritableAddress(0, &address, 0), S_OK);  // READ TRACK INFORMATION
    EXPECT_EQ(address, 0);
  }
}

// kTwoAudioTracks puts track 1 at LBAs 0–299, a silent gap at 300–449 and track 2 at 450–649. The
// lead-out therefore falls at 450 + 200 = 650.
TEST(VirtualRecorderBurn, SessionAtOnceAudioIsSavedAsBinCue) {
  TempFolder folder;
  const std::string cue = folder.File("album.cue");
  RecorderHandle recorder("image:" + cue);
  ASSERT_NE(recorder.recorder, nullptr);
  ASSERT_EQ(BurnAudioSao(recorder.recorder, kTwoAudioTracks), S_OK);

  int32_t status = -1;
  int32_t capacity = 0;
  EXPECT_EQ(recorder->GetDiscState(&status, &capacity), S_OK);
  // A session-at-once burn closes the disc, so the status reads 2, finished.
  EXPECT_EQ(status, 2);
  int32_t discType = -1, first = 0, last = 0, leadOut = 0;
  // GetTocSummary reports success as 1, not S_OK.
  EXPECT_EQ(recorder->GetTocSummary(1, &discType, &first, &last, &leadOut), 1);
  EXPECT_EQ(discType, 0);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 2);
  EXPECT_EQ(leadOut, 650);
  EXPECT_EQ(recorder->GetFirstTrackType(1), kTrackAudio);
  int32_t lastLba = 0;
  EXPECT_EQ(recorder->GetCapacity(&lastLba), 1);
  // GetCapacity gives the last recorded LBA, one below the lead-out.
  EXPECT_EQ(lastLba, 649);
  std::vector<uint8_t> sector(2352);
  // LBA 460 lies ten sectors into track 2. Flags 0xF8 ask for the whole 2352-byte sector, which
  // for audio is the written pattern unchanged.
  EXPECT_EQ(recorder->ReadCd(sector.data(), 2352, 460, 1, 0xF8), S_OK);
  EXPECT_EQ(sector, PatternSectors(460, 1));

  // The image: raw sectors from LBA 0, the cue sheet names tracks, indexes, ISRC.
  const std::string bin = folder.File("album.bin");
  // The BIN starts at LBA 0, so track 1's 150-sector pregap before it is not stored. The file
  // holds exactly 650 sectors, and LBA n sits at byte n × 2352.
  ASSERT_EQ(std::filesystem::file_size(bin), 650u * 2352u);
  const std::string binBytes = ReadText(bin);
  const std::vector<uint8_t> track2(binBytes.begin() + 450 * 2352, binBytes.begin() + 451 * 2352);
  EXPECT_EQ(track2, PatternSectors(450, 1));
  // Byte 300 × 2352 is the first sector of the gap before track 2.
  EXPECT_EQ(binBytes.substr(300 * 2352, 2352), std::string(2352, '\0'));  // the gap is silence
  const std::string text = ReadText(cue);
  EXPECT_NE(text.find("FILE \"album.bin\" BINARY"), std::string::npos) << text;
  // The ISRC given for the first CueTrack appears under track 1, whose INDEX 01 is at the very
  // start of the BIN.
  EXPECT_NE(text.find("TRACK 01 AUDIO\n    ISRC USABC1234567\n    INDEX 01 00:00:00"),
            std::string::npos) << text;
  // Cue times are minutes:seconds:frames at 75 frames a second, counted from the start of the BIN.
  // Track 2's gap at LBA 300 becomes 00:04:00, and its start at 450 becomes 00:06:00.
  EXPECT_NE(text.find("TRACK 02 AUDIO\n    INDEX 00 00:04:00\n    INDEX 01 00:06:00"),
            std::string::npos) << text;
  // The cue sheet is first written under a ".part" name. After a good save that temporary file
  // must be gone.
  EXPECT_FALSE(std::filesystem::exists(cue + ".part"));

  // A finished CD-R takes nothing more.
  int32_t address = 0;
  // Once closed, a CD-R has no next writable address. A WRITE at the lead-out is refused with
  // ILLEGAL REQUEST, invalid address for write.
  EXPECT_EQ(recorder->GetNextWritableAddress(0, &address, 1), E_FAIL);
  std::vector<uint8_t> more(2352, 0);
  EXPECT_EQ(recorder->Write(more.data(), 2352, 650, 1, 0), E_FAIL);
  recorder.ExpectSense(5, 0x21, 0x02);
}

// The data track takes LBAs 0–39 after its 150-sector pregap. The audio track's own 150-sector
// pregap runs from 40 to 189, and the track itself runs from 190 up to 265. Everything from -150
// is written in one pass.
TEST(VirtualRecorderBurn, SessionAtOnceDataTrackGetsSyncHeaderAndEdc) {
  TempFolder folder;
  RecorderHandle recorder("image:" + folder.File("data.cue"));
  ASSERT_NE(recorder.recorder, nullptr);
  const std::vector<CueTrack> tracks = {{4, 0x10, 150, 0, 40, ""}, {0, 0x00, 150, 190, 75, ""}};
  ASSERT_EQ(SetSao(recorder.recorder, 4, 8), S_OK);
  std::vector<uint8_t> cue = BuildCueSheet(tracks);
  ASSERT_EQ(recorder.scsi()->SendCUESheet(cue.data(), static_cast<int32_t>(cue.size())), S_OK);
  // One WRITE may cross from the 2048-byte data sectors into the audio pregap.
  auto sizeOf = [](int32_t lba) { return lba < 40 ? 2048 : 2352; };
  // Writes go in chunks of up to 22 sectors starting at -150. The ninth chunk, LBAs 26–47, carries
  // 14 sectors of 2048 bytes followed by 8 of 2352. The last chunk, from 246, is cut to 19
  // sectors.
  for (int32_t lba = -150; lba < 265;) {
    const int32_t blocks = std::min(22, 265 - lba);
    std::vector<uint8_t> data;
    for (int32_t i = 0; i < blocks; ++i) {
      const std::vector<uint8_t> one = PatternSectors(lba + i, 1, sizeOf(lba + i));
      data.insert(data.end(), one.begin(), one.end());
    }
    // The byte count passed must equal the sum of the mixed sector sizes in the chunk.
    ASSERT_EQ(recorder->Write(data.data(), static_cast<int32_t>(data.size()), lba, blocks, 0), S_OK)
        << lba;
    lba += blocks;
  }
  ASSERT_EQ(recorder->SyncCache(), S_OK);
  EXPECT_EQ(recorder->GetFirstTrackType(1), kTrackMode1);
  std::vector<uint8_t> raw(2352);
  // Read back raw, a data sector carries what the recorder added around the 2048 user bytes: a
  // 12-byte sync, a 4-byte header and the EDC.
  ASSERT_EQ(recorder->ReadCd(raw.data(), 2352, 16, 1, 0xF8), S_OK);
  const uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  EXPECT_EQ(std::memcmp(raw.data(), sync, 12), 0);
  // The header address is the LBA plus 150 frames: 16 + 150 = 166 = 2 × 75 + 16, which gives
  // 00:02:16. The fourth header byte is the mode, 1.
  EXPECT_EQ(raw[12], 0x00);  // 00:02:16 in BCD
  EXPECT_EQ(raw[13], 0x02);
  EXPECT_EQ(raw[14], 0x16);
  EXPECT_EQ(raw[15], 1);
  const std::vector<uint8_t> user = PatternSectors(16, 1, 2048);
  EXPECT_EQ(std::memcmp(raw.data() + 16, user.data(), 2048), 0);
  // The EDC covers sync, header and user data, bytes 0–2063. It is stored little-endian in the
  // next four bytes.
  const uint32_t edc = BitwiseEdc(raw.data(), 2064);
  EXPECT_EQ(raw[2064] | raw[2065] << 8 | raw[2066] << 16 | static_cast<uint32_t>(raw[2067]) << 24, edc);
  std::vector<uint8_t> user2048(2048);
  // Flags 0x10 ask for user data only and return the same 2048 bytes.
  ASSERT_EQ(recorder->ReadCd(user2048.data(), 2048, 16, 1, 0x10), S_OK);
  EXPECT_EQ(user2048, user);
  // The image keeps full raw sectors, so the cue names the data track MODE1/2352 rather than
  // MODE1/2048.
  EXPECT_NE(ReadText(folder.File("data.cue")).find("TRACK 01 MODE1/2352"), std::string::npos);
}

// Track-at-once on a CD-RW: two tracks go into a first session that is left open, and a third goes
// into a second session that closes the disc. The disc is then erased.
TEST(VirtualRecorderBurn, TrackAtOnceTracksAndSessionsFollowTheTocAddresses) {
  TempFolder folder;
  const std::string cue = folder.File("tao.cue");
  RecorderHandle recorder("image:" + cue + "?cdrw");
  ASSERT_NE(recorder.recorder, nullptr);
  ASSERT_EQ(SetTao(recorder.recorder, 4, 8, 1), S_OK);
  int32_t address = -1;
  ASSERT_EQ(recorder->GetNextWritableAddress(1, &address, 0), S_OK);
  EXPECT_EQ(address, 0);
  // WriteRange covers LBAs from the start up to, but not including, the end, here 0–99.
  ASSERT_EQ(WriteRange(recorder.recorder, 0, 100, 2048,
                       [](int32_t lba, int32_t n) { return PatternSectors(lba, n, 2048); }), S_OK);
  ASSERT_EQ(recorder->CloseTrack(1), S_OK);
  // The next track starts after a 2-second pregap, read from the TOC's B0 pointer.
  ASSERT_EQ(recorder->GetNextWritableAddress(0, &address, 1), S_OK);
  // 100 + 150 = 250: the end of track 1 plus the pregap.
  EXPECT_EQ(address, 250);
  ASSERT_EQ(SetTao(recorder.recorder, 0, 0, 1), S_OK);
  ASSERT_EQ(WriteRange(recorder.recorder, 250, 325, 2352,
                       [](int32_t lba, int32_t n) { return PatternSectors(lba, n); }), S_OK);
  ASSERT_EQ(recorder->CloseTrack(2), S_OK);
  ASSERT_EQ(recorder->CloseSession(), S_OK);  // multi-session: the disc stays open
  int32_t status = -1;
  int32_t capacity = 0;
  ASSERT_EQ(recorder->GetDiscState(&status, &capacity), S_OK);
  EXPECT_EQ(status, 1);
  // The second session begins after the first lead-out (6750) and the next lead-in (4500).
  ASSERT_EQ(recorder->GetNextWritableAddress(0, &address, 1), S_OK);
  // 325 + 6750 + 4500 + 150 = 11725. The last 150 is the new track's pregap.
  EXPECT_EQ(address, 325 + 6750 + 4500 + 150);
  ASSERT_EQ(SetTao(recorder.recorder, 4, 8, 0), S_OK);
  ASSERT_EQ(WriteRange(recorder.recorder, address, address + 30, 2048,
                       [](int32_t lba, int32_t n) { return PatternSectors(lba, n, 2048); }), S_OK);
  ASSERT_EQ(recorder->CloseTrack(3), S_OK);
  ASSERT_EQ(recorder->CloseSession(), S_OK);
  ASSERT_EQ(recorder->GetDiscState(&status, &capacity), S_OK);
  EXPECT_EQ(status, 2);
  int32_t discType = 0, first = 0, last = 0, leadOut = 0;
  // With 2, the summary covers only track 3, the second session's only track, whose lead-out
  // follows its 30 sectors directly.
  EXPECT_EQ(recorder->GetTocSummary(2, &discType, &first, &last, &leadOut), 1);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 3);
  EXPECT_EQ(leadOut, address + 30);
  // Track 1 is still the data track written first.
  EXPECT_EQ(recorder->GetFirstTrackType(1), kTrackMode1);
  const std::string text = ReadText(cue);
  // The cue marks where the second session begins with a REM SESSION line.
  EXPECT_NE(text.find("REM SESSION 02\n  TRACK 03 MODE1/2352"), std::string::npos) << text;
  // Track 2's times count from LBA 0 of the BIN. INDEX 00 at 100 is 1 s 25 frames, and INDEX 01 at
  // 250 is 3 s 25 frames.
  EXPECT_NE(text.find("TRACK 02 AUDIO\n    INDEX 00 00:01:25\n    INDEX 01 00:03:25"),
            std::string::npos) << text;

  // A rewritable disc is blanked back to empty.
  EXPECT_EQ(recorder->IsErasable(), 1);
  // Erase answers 1 on success, unlike the HRESULT calls.
  EXPECT_EQ(recorder->Erase(0, 1, 0), 1);
  ASSERT_EQ(recorder->GetDiscState(&status, &capacity), S_OK);
  EXPECT_EQ(status, 0);
}

// Four 18-byte packs as R-W subchannel: 24 six-bit symbols each, 96 bytes a unit.
std::vector<uint8_t> PacksToSubchannel(const std::vector<uint8_t>& packs) {
  // Each pack's 144 bits fill the low six bits of 24 bytes, and the top two bits (P and Q) stay
  // zero. Pack p lands in bytes 24p to 24p + 23.
  std::vector<uint8_t> unit(96, 0);
  for (int pack = 0; pack < 4; ++pack) {
    for (int bit = 0; bit < 144; ++bit) {
      const int byte = pack * 18 + bit / 8;
      // Bits are taken most significant first. Bit 7 of pack 0 is the low bit of byte 0; since 7 /
      // 6 = 1 and 7 % 6 = 1, it becomes 0x10 in unit[1].
      if ((packs[static_cast<size_t>(byte)] >> (7 - bit % 8)) & 1) {
        unit[static_cast<size_t>(pack * 24 + bit / 6)] |= static_cast<uint8_t>(0x20 >> (bit % 6));
      }
    }
  }
  return unit;
}

// The sheet built with 0x41 declares CD-TEXT in the lead-in. The packs written there come back as
// a .cdt file beside the image.
TEST(VirtualRecorderBurn, CdTextInTheLeadInIsSavedBesideTheImage) {
  TempFolder folder;
  RecorderHandle recorder("image:" + folder.File("text.cue"));
  ASSERT_NE(recorder.recorder, nullptr);
  const std::vector<CueTrack> tracks = {{0, 0x00, 150, 0, 100, ""}};
  ASSERT_EQ(SetSao(recorder.recorder, 0, 0), S_OK);
  std::vector<uint8_t> sheet = BuildCueSheet(tracks, 0x41);  // lead-in carries R-W data
  ASSERT_EQ(recorder.scsi()->SendCUESheet(sheet.data(), static_cast<int32_t>(sheet.size())), S_OK);
  std::vector<uint8_t> packs(4 * 18, 0);
  // Each pack gets a type byte, a sequence number in byte 2 and one letter in byte 4. All other
  // bytes, including the last two, stay zero.
  for (int i = 0; i < 4; ++i) {
    packs[static_cast<size_t>(i * 18)] = 0x80;  // title packs
    packs[static_cast<size_t>(i * 18 + 2)] = static_cast<uint8_t>(i);
    packs[static_cast<size_t>(i * 18 + 4)] = static_cast<uint8_t>('A' + i);
  }
  std::vector<uint8_t> leadIn = PacksToSubchannel(packs);
  const std::vector<uint8_t> again = leadIn;
  leadIn.insert(leadIn.end(), again.begin(), again.end());  // the packs repeat in the lead-in
  // Two 96-byte units, one per block, are written at LBA -11635 in the lead-in.
  ASSERT_EQ(recorder->Write(leadIn.data(), static_cast<int32_t>(leadIn.size()), -11635, 2, 0), S_OK);
  ASSERT_EQ(WriteRange(recorder.recorder, -150, 100, 2352,
                       [](int32_t lba, int32_t n) { return PatternSectors(lba, n); }), S_OK);
  ASSERT_EQ(recorder->SyncCache(), S_OK);
  const std::string saved = ReadText(folder.File("text.cdt"));
  // The packs were written twice, yet the .cdt holds a single copy of the 72 pack bytes, turned
  // back from subchannel into packs.
  EXPECT_EQ(saved, std::string(packs.begin(), packs.end()));
}

TEST(VirtualRecorderBurn, FirstTrackTypeFollowsTheWrittenSectorMode) {
  struct Case {
    uint8_t blockType;
    int32_t blockSize;
    uint8_t subheader[8];
    int32_t expected;
  };
  // The 2056- and 2332-byte types carry the writer's 8-byte subheader as two 4-byte copies. Only
  // the XA case makes the two copies differ.
  const Case cases[] = {
      {8, 2048, {}, kTrackMode1},
      {12, 2324, {}, kTrackMode2Form2},                        // the drive sets the Form 2 bit
      {11, 2056, {0, 0, 0x08, 0, 0, 0, 0x08, 0}, kTrackMode2Form1},
      {13, 2332, {1, 0, 0x08, 0, 2, 0, 0x08, 0}, kTrackMode2Xa},  // copies differ
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.blockType));
    TempFolder folder;
    RecorderHandle recorder("image:" + folder.File("mode.cue"));
    ASSERT_NE(recorder.recorder, nullptr);
    ASSERT_EQ(SetTao(recorder.recorder, 4, c.blockType), S_OK);
    ASSERT_EQ(WriteRange(recorder.recorder, 0, 20, c.blockSize,
                         [&c](int32_t lba, int32_t n) {
                           std::vector<uint8_t> data = PatternSectors(lba, n, c.blockSize);
                           // The 2048- and 2324-byte types have no subheader in the written data.
                           // Only the other two sizes get the case's subheader over their first 8
                           // bytes.
                           if (c.blockSize != 2048 && c.blockSize != 2324) {
                             for (int32_t i = 0; i < n; ++i) {
                               // i * c.blockSize is the start of sector i within the chunk.
                               std::memcpy(data.data() + static_cast<size_t>(i * c.blockSize), c.subheader, 8);
                             }
                           }
                           return data;
                         }), S_OK);
    ASSERT_EQ(recorder->CloseTrack(1), S_OK);
    ASSERT_EQ(recorder->CloseSession(), S_OK);
    EXPECT_EQ(recorder->GetFirstTrackType(1), c.expected);
  }
}

TEST(VirtualRecorderBurn, TestWriteLeavesTheDiscBlankAndNoImage) {
  TempFolder folder;
  RecorderHandle recorder("image:" + folder.File("dry.cue"));
  ASSERT_NE(recorder.recorder, nullptr);
  const uint8_t writeType = 2;
  const uint8_t zero = 0;
  // Write type 2 with the final flag 1 sets up the test write this case is about.
  ASSERT_EQ(recorder->SetWriteParams(1, &writeType, 0, &zero, &zero, &zero, nullptr, 1), S_OK);
  std::vector<uint8_t> sheet = BuildCueSheet({kTwoAudioTracks[0]});
  ASSERT_EQ(recorder.scsi()->SendCUESheet(sheet.data(), static_cast<int32_t>(sheet.size())), S_OK);
  std::vector<uint8_t> leadIn(2352, 0);
  // Even in a test write, the lead-in takes no data when the cue sheet declared no CD-TEXT. The
  // refusal leaves the same invalid-address sense as a closed disc.
  EXPECT_EQ(recorder->Write(leadIn.data(), 2352, -11635, 1, 0), E_FAIL);  // no CD-TEXT in this cue
  recorder.ExpectSense(5, 0x21, 0x02);
  // The full program, from the pregap at -150 through LBA 299, is still accepted.
  ASSERT_EQ(WriteRange(recorder.recorder, -150, 300, 2352,
                       [](int32_t lba, int32_t n) { return PatternSectors(lba, n); }), S_OK);
  ASSERT_EQ(recorder->SyncCache(), S_OK);
  int32_t status = -1;
  int32_t capacity = 0;
  ASSERT_EQ(recorder->GetDiscState(&status, &capacity), S_OK);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(std::filesystem::exists(folder.File("dry.cue")));
  EXPECT_FALSE(std::filesystem::exists(folder.File("dry.bin")));
}

// Burns an image, then reopens its cue under three options: as a pressed disc, as a finished CD-RW
// and as a finished CD-R.
TEST(VirtualRecorderBurn, AnImageLoadsAsTheDisc) {
  TempFolder folder;
  const std::string cue = folder.File("pressed.cue");
  {
    RecorderHandle burner("image:" + cue);
    ASSERT_NE(burner.recorder, nullptr);
    ASSERT_EQ(BurnAudioSao(burner.recorder, kTwoAudioTracks), S_OK);
  }
  struct Case {
    const char* options;
    bool recordable;
    int32_t erasable;
  };
  for (const Case& c : {Case{"cdrom", false, 0}, Case{"cdrw&load", true, 1}, Case{"load", true, 0}}) {
    SCOPED_TRACE(c.options);
    RecorderHandle recorder("image:" + cue + "?" + c.options);
    ASSERT_NE(recorder.recorder, nullptr);
    int32_t status = -1;
    int32_t capacity = 0;
    // A pressed "cdrom" disc gives no recordable disc state, so GetDiscState fails there. The two
    // recordable loaded discs read as finished, status 2.
    EXPECT_EQ(recorder->GetDiscState(&status, &capacity) == S_OK, c.recordable);
    if (c.recordable) {
      EXPECT_EQ(status, 2);
    }
    EXPECT_EQ(recorder->IsErasable(), c.erasable);
    int32_t discType = 0, first = 0, last = 0, leadOut = 0;
    // All three give back the burned TOC and sector data.
    EXPECT_EQ(recorder->GetTocSummary(1, &discType, &first, &last, &leadOut), 1);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(leadOut, 650);
    std::vector<uint8_t> sector(2352);
    EXPECT_EQ(recorder->ReadCd(sector.data(), 2352, 451, 1, 0xF8), S_OK);
    EXPECT_EQ(sector, PatternSectors(451, 1));
  }
}

// Saving over an image replaces BIN and CUE as a pair: when the cue sheet cannot be
// written, the old cue still names the old, complete BIN; after good saves only the
// pair is left.
TEST(VirtualRecorderBurn, ResavingAnImageKeepsBinAndCueAPair) {
  TempFolder folder;
  const std::string cue = folder.File("album.cue");
  // Each burn uses a fresh recorder on the same cue path, saving over whatever image is already
  // there.
  const auto burn = [&cue](const std::vector<CueTrack>& tracks) {
    RecorderHandle recorder("image:" + cue);
    return recorder.recorder != nullptr && BurnAudioSao(recorder.recorder, tracks) == S_OK;
  };
  // Reads the image as a pressed disc and returns -1 if it cannot be opened or has no TOC. It
  // returns -2 if sector 100, which is in track 1 of either layout, lacks its pattern, and
  // otherwise the lead-out.
  const auto leadOutOfImage = [&cue]() {
    RecorderHandle recorder("image:" + cue + "?cdrom");
    int32_t discType = 0, first = 0, last = 0, leadOut = 0;
    if (recorder.recorder == nullptr ||
        recorder->GetTocSummary(1, &discType, &first, &last, &leadOut) != 1) {
      return -1;
    }
    std::vector<uint8_t> sector(2352);
    if (recorder->ReadCd(sector.data(), 2352, 100, 1, 0xF8) != S_OK ||
        sector != PatternSectors(100, 1)) {
      return -2;
    }
    return leadOut;
  };
  // Sorted names of everything in the folder, so the test can show that only the BIN and cue
  // remain.
  const auto names = [&folder]() {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder.File(""))) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  // A single 200-sector track, giving lead-out 200 against 650 for kTwoAudioTracks.
  const std::vector<CueTrack> oneTrack = {{0, 0x00, 150, 0, 200, ""}};

  ASSERT_TRUE(burn(kTwoAudioTracks));
  ASSERT_EQ(leadOutOfImage(), 650);

  // The cue sheet's temporary name is taken by a folder: the cue cannot be written.
  std::filesystem::create_directory(cue + ".part");
  // The burn reports failure, and the old pair still loads with lead-out 650 and intact data.
  EXPECT_FALSE(burn(oneTrack));
  std::filesystem::remove(cue + ".part");
  EXPECT_EQ(leadOutOfImage(), 650);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Saving alternately shrinks and regrows the image, and each time the lead-out matches the
    // newest burn.
    ASSERT_TRUE(burn(round == 0 ? oneTrack : kTwoAudioTracks));
    EXPECT_EQ(leadOutOfImage(), round == 0 ? 200 : 650);
    EXPECT_EQ(names(), (std::vector<std::string>{"album.bin", "album.cue"}));
    EXPECT_NE(ReadText(cue).find("FILE \"album.bin\" BINARY"), std::string::npos);
  }
}

TEST(VirtualRecorderBurn, BrokenImagesAreRefusedWithAReason) {
  TempFolder folder;
  struct Case {
    const char* cue;
    int32_t loadFault;
    int32_t number;      // the line or track named
    const char* detail;  // the word named
  };
  // Each case names a fault code, a number and the offending word. The escape sequence comes back
  // with its control byte shown as '?'. In the last case, the INDEX 01 at frame 20 lies past the
  // 10 sectors of d.bin.
  const Case cases[] = {
      {"TRACK 01 AUDIO\n", kImageLoadNoFileOrTrack, 0, ""},
      {"FILE \"x.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n", kImageLoadCannotOpen, 0, ""},
      {"FILE \"x.bin\" WAVE\n", kImageLoadFileNotBinary, 1, ""},
      {"FILE \"d.bin\" BINARY\n  TRACK 01 MODE1/2048\n", kImageLoadTrackNotRaw, 2, "MODE1/2048"},
      {"FILE \"d.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:99:00\n", kImageLoadBadTime, 3, "00:99:00"},
      {"FILE \"d.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 \x1b[2J\n", kImageLoadBadTime, 3, "?[2J"},
      {"FILE \"d.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
       "    INDEX 01 00:00:00\n", kImageLoadAddressesDecrease, 0, ""},
      {"FILE \"d.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:20\n", kImageLoadNoIndex01, 1, ""},
  };
  // Three pregaps of 60 minutes, 270000 frames each, are refused as too long. Their INDEX 01 times
  // rise by one frame per track, so no other fault is hit first.
  std::string longPregaps = "FILE \"d.bin\" BINARY\n";
  for (int track = 1; track <= 3; ++track) {
    longPregaps += "  TRACK 0" + std::to_string(track) + " AUDIO\n    PREGAP 60:00:00\n    INDEX 01 00:00:0" +
                   std::to_string(track) + "\n";
  }
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // The c_str pointer stays valid because longPregaps outlives the loop.
  all.push_back({longPregaps.c_str(), kImageLoadPregapsTooLong, 0, ""});
  // d.bin holds ten raw sectors, so sheets naming it can be opened and only their own fault shows.
  std::ofstream(folder.File("d.bin"), std::ios::binary) << std::string(2352 * 10, 'x');
  for (const Case& c : all) {
    SCOPED_TRACE(c.cue);
    std::ofstream(folder.File("bad.cue")) << c.cue;
    ImageRecorderRefusal refusal;
    const std::string spec = "image:" + folder.File("bad.cue") + "?load";
    // Load faults come back as E_FAIL with kImageUnreadable and the specific fault in loadFault.
    // Spec faults below come back as E_INVALIDARG instead.
    EXPECT_EQ(AddImageRecorder(spec.c_str(), &refusal), E_FAIL);
    EXPECT_EQ(refusal.fault, kImageUnreadable);
    EXPECT_EQ(refusal.loadFault, c.loadFault);
    EXPECT_EQ(refusal.number, c.number);
    EXPECT_STREQ(refusal.detail, c.detail);
    // The file concerned: the sheet, or the BIN it names.
    const std::string file = c.loadFault == kImageLoadCannotOpen ? folder.File("x.bin") : folder.File("bad.cue");
    EXPECT_EQ(std::string(refusal.subject), file);
  }
  // A malformed spec says what is wrong and with which part, for the program to word.
  struct SpecCase {
    const char* spec;
    int32_t fault;
    const char* subject;
  };
  const SpecCase specCases[] = {
      {"/tmp/x.cue", kImageSpecNotImage, "/tmp/x.cue"},
      {"image:/tmp/x.iso", kImageSpecNotCue, "/tmp/x.iso"},
      {"image:/tmp/x.cue?cdr99", kImageSpecUnknownOption, "cdr99"},
      {"image:/tmp/x.cue?cdr74&cdrw", kImageSpecTwoMedia, "image:/tmp/x.cue?cdr74&cdrw"},
      {"image:/tmp/x.cue?fail-write=abc", kImageSpecBadSector, "fail-write=abc"},
      {"image:/tmp/x.cue?busy-writes=-1", kImageSpecBadCount, "busy-writes=-1"},
      {"image:/tmp/x.cue?none&load", kImageSpecLoadNeedsMedium, "image:/tmp/x.cue?none&load"},
      // A swap brings a blank disc: neither a pressed one nor none.
      {"image:/tmp/x.cue?swap=cdrom", kImageSpecSwapNotBlank, "swap=cdrom"},
      {"image:/tmp/x.cue?swap=none", kImageSpecSwapNotBlank, "swap=none"},
      {"image:/tmp/x.cue?swap=", kImageSpecSwapNotBlank, "swap="},
  };
  // For spec faults, the subject is the offending option. It is the whole spec when the fault lies
  // in how the options combine.
  for (const SpecCase& c : specCases) {
    ImageRecorderRefusal refusal;
    EXPECT_EQ(AddImageRecorder(c.spec, &refusal), E_INVALIDARG) << c.spec;
    EXPECT_EQ(refusal.fault, c.fault) << c.spec;
    EXPECT_STREQ(refusal.subject, c.subject);
  }
  ImageRecorderRefusal refusal;
  // A null spec is refused as missing.
  EXPECT_EQ(AddImageRecorder(nullptr, &refusal), E_INVALIDARG);
  EXPECT_EQ(refusal.fault, kImageSpecMissing);
  RemoveImageRecorders();
}

}  // namespace
}  // namespace tonecast::burnkit
