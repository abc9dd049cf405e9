// CD-TEXT packs, checked by hand for one pack and by libcdio's CD-TEXT parser for
// whole encodings and for what a burn leaves in the image.
#include "burnkit/CdText.h"

#include <cdio/cdtext.h>
#include <gtest/gtest.h>

#include <cstring>

#include "burnkit/BurnHelper.h"
#include "tests/burnkit/BurnTestSupport.h"
#include "tests/burnkit/VirtualDiscHelpers.h"

namespace tonecast::burnkit {
namespace {

using namespace testing;

// Deleter for CdTextPtr, so a parsed cdtext_t is freed by cdtext_destroy even when an ASSERT
// returns early from a test.
struct CdTextCloser {
  void operator()(cdtext_t* text) const { cdtext_destroy(text); }
};
using CdTextPtr = std::unique_ptr<cdtext_t, CdTextCloser>;

// Copies the packs, hands them to libcdio's parser and records a non-zero result as a failure
// without stopping, so the object is returned either way and the later Field checks still report
// what was read.
CdTextPtr Parse(std::vector<uint8_t> packs) {
  CdTextPtr text(cdtext_init());
  EXPECT_EQ(cdtext_data_init(text.get(), packs.data(), packs.size()), 0);
  return text;
}

// A field libcdio does not hold comes back as a null pointer, which cannot build a std::string;
// "(none)" keeps the comparison defined and readable in the failure message.
std::string Field(const CdTextPtr& text, cdtext_field_t field, track_t track) {
  const char* value = cdtext_get_const(text.get(), field, track);
  return value != nullptr ? value : "(none)";
}

TEST(CdText, FirstPackComputedByHand) {
  CdTextEncoder encoder;
  ASSERT_EQ(encoder.SetLanguage(0, CdTextLanguageCode("English")), 0);
  ASSERT_EQ(encoder.SetTrackCount(1), 0);
  ASSERT_EQ(encoder.SetText(0, kPackTitle, 0, "Album"), 0);
  ASSERT_EQ(encoder.SetText(0, kPackTitle, 1, "T1"), 0);
  ASSERT_EQ(encoder.Encode(), 0);
  // Type 0x80, track 0, sequence 0, block 0 / position 0, "Album\0T1\0" and padding,
  // then CRC-16/0x1021 of bytes 0-15, inverted, high byte first: ~0x89FE.
  const std::vector<uint8_t> expected = {0x80, 0x00, 0x00, 0x00, 'A', 'l', 'b', 'u', 'm',
                                         0x00, 'T',  '1',  0x00, 0x00, 0x00, 0x00, 0x76, 0x01};
  // Each pack is 18 bytes: 16 of header and text, then the two CRC bytes.
  const std::vector<uint8_t>& packs = encoder.Packs();
  ASSERT_GE(packs.size(), 18u);
  EXPECT_EQ(std::vector<uint8_t>(packs.begin(), packs.begin() + 18), expected);
  // One title pack and three size packs, which count themselves.
  ASSERT_EQ(encoder.PackCount(), 4);
  // The size packs follow the single title pack, from byte 18 on.
  const uint8_t* size = &packs[18];
  EXPECT_EQ(size[0], 0x8F);
  EXPECT_EQ(size[1], 0);
  // The title pack took sequence number 0.
  EXPECT_EQ(size[2], 1);                 // sequence continues
  // The 12 text bytes of a size pack start at byte 4; across the three size packs they form one
  // run of size-information bytes.
  EXPECT_EQ(size[4 + 0], 0);             // character code
  EXPECT_EQ(size[4 + 2], 1);             // last track
  EXPECT_EQ(size[4 + 4], 1);             // one 0x80 pack
  // Byte 1 of the third pack, the second size pack, holds that pack's index among the size packs.
  EXPECT_EQ(packs[18 * 2 + 1], 1);       // the size packs are numbered 0, 1, 2
  // Size information byte k sits in pack 1 + k / 12 at byte 4 + k % 12.
  const auto info = [&packs](int k) { return packs[static_cast<size_t>(18 * (1 + k / 12) + 4 + k % 12)]; };
  // Info bytes 4 to 19 count the packs of each type 0x80 to 0x8F, so the 0x8F count sits at 4 +
  // (0x8F - 0x80).
  EXPECT_EQ(info(4 + 15), 3);   // three 0x8F packs
  // Four packs in block 0 are numbered 0 to 3.
  EXPECT_EQ(info(20), 3);       // last sequence number of block 0
  // This is the code CdTextLanguageCode returned for "English".
  EXPECT_EQ(info(28), 0x09);    // language of block 0
}

TEST(CdText, LibcdioReadsAlbumAndTrackTexts) {
  CdTextEncoder encoder;
  encoder.SetLanguage(0, 0x09);
  encoder.SetTrackCount(3);
  encoder.SetText(0, kPackTitle, 0, "A rather long album title that spans packs");
  encoder.SetText(0, kPackPerformer, 0, "The Performers");
  encoder.SetText(0, kPackTitle, 1, "First");
  encoder.SetText(0, kPackTitle, 2, "The second song has a long name too");
  encoder.SetText(0, kPackTitle, 3, "Third");
  encoder.SetText(0, kPackPerformer, 2, "Guest");
  encoder.SetGenre(0, CdTextGenreCode("jazz"), "Cool");
  ASSERT_EQ(encoder.Encode(), 0);
  // Every 18-byte pack must carry the inverse of CdTextCrc over its first 16 bytes, high byte
  // first in bytes 16 and 17.
  for (size_t p = 0; p < encoder.Packs().size(); p += 18) {
    const uint8_t* pack = &encoder.Packs()[p];
    EXPECT_EQ(static_cast<uint16_t>(~CdTextCrc(pack)), (pack[16] << 8) | pack[17]);
    EXPECT_LE(pack[3] & 0x0F, 15);
  }
  CdTextPtr text = Parse(encoder.Packs());
  EXPECT_EQ(Field(text, CDTEXT_FIELD_TITLE, 0), "A rather long album title that spans packs");
  EXPECT_EQ(Field(text, CDTEXT_FIELD_TITLE, 1), "First");
  EXPECT_EQ(Field(text, CDTEXT_FIELD_TITLE, 2), "The second song has a long name too");
  EXPECT_EQ(Field(text, CDTEXT_FIELD_TITLE, 3), "Third");
  EXPECT_EQ(Field(text, CDTEXT_FIELD_PERFORMER, 0), "The Performers");
  EXPECT_EQ(Field(text, CDTEXT_FIELD_PERFORMER, 1), "The Performers");  // the album's
  EXPECT_EQ(Field(text, CDTEXT_FIELD_PERFORMER, 2), "Guest");
  // The code CdTextGenreCode gives for "jazz" must be the one libcdio names CDTEXT_GENRE_JAZZ, and
  // the genre's text is read as the genre field.
  EXPECT_EQ(cdtext_get_genre(text.get()), CDTEXT_GENRE_JAZZ);
  EXPECT_EQ(Field(text, CDTEXT_FIELD_GENRE, 0), "Cool");
  EXPECT_EQ(cdtext_get_language(text.get()), CDTEXT_LANGUAGE_ENGLISH);
}

TEST(CdText, UnitsRepeatThePackSequenceWhole) {
  for (int tracks = 1; tracks <= 8; ++tracks) {
    CdTextEncoder encoder;
    encoder.SetLanguage(0, 0x09);
    encoder.SetTrackCount(tracks);
    for (int t = 0; t <= tracks; ++t) {
      // Track t gets 5 + 3t copies of one letter, so each track count gives a different amount of
      // text and a different pack count.
      encoder.SetText(0, kPackTitle, t, std::string(static_cast<size_t>(5 + 3 * t), 'a' + t));
    }
    ASSERT_EQ(encoder.Encode(), 0);
    const int n = encoder.PackCount();
    const int units = encoder.UnitCount();
    // A unit holds four packs, and the stream repeats the whole sequence until it fills whole
    // units. For n = 6 that is 3 units (12 packs, two copies), for n = 5 it is 5 units, and for n
    // = 8 it is 2.
    EXPECT_EQ(units, n % 4 == 0 ? n / 4 : (n % 4 == 2 ? n / 2 : n)) << n;
    EXPECT_EQ(units * 4 % n, 0);
    // Unpack the 6-bit symbols again: pack k of the stream is pack k mod n.
    for (int i = 0; i < units * 4; ++i) {
      // A pack's 144 bits travel as 24 six-bit symbols, one symbol per byte.
      const uint8_t* symbols = &encoder.Units()[static_cast<size_t>(i) * 24];
      uint8_t pack[18] = {};
      for (int bit = 0; bit < 144; ++bit) {
        // Bit b of the pack is bit 5 - b % 6 of symbol b / 6. Bit 7, for example, is bit 4 of
        // symbol 1 and lands in mask 0x01 of pack byte 0.
        if ((symbols[bit / 6] >> (5 - bit % 6)) & 1) pack[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
      }
      ASSERT_EQ(std::memcmp(pack, &encoder.Packs()[static_cast<size_t>(i % n) * 18], 18), 0);
    }
  }
}

TEST(CdText, TablesAndRefusals) {
  EXPECT_EQ(CdTextLanguageCode("German"), 0x08);
  EXPECT_EQ(CdTextLanguageCode("Slovene"), 0x26);
  EXPECT_EQ(CdTextLanguageCode("Unknown"), -1);
  EXPECT_EQ(CdTextGenreCode("Rhythm & Blues"), 24);
  EXPECT_EQ(CdTextGenreCode("blues"), 24);
  EXPECT_EQ(CdTextGenreCode("data"), 1);
  EXPECT_STREQ(CdTextGenreName(-1), "Not Used");
  EXPECT_EQ(CdTextGenreName(29), nullptr);
  CdTextEncoder encoder;
  // Nothing can be encoded before a language is set.
  EXPECT_EQ(encoder.Encode(), -1);  // no language: no block
  EXPECT_EQ(encoder.SetText(8, kPackTitle, 0, "x"), -1);
  // Genre text goes only through SetGenre, which also takes the genre code.
  EXPECT_EQ(encoder.SetText(0, kPackGenre, 0, "x"), -1);
  EXPECT_EQ(encoder.SetText(0, kPackTitle, 100, "x"), -1);
  // An embedded NUL is refused, because the packs use NUL to end each text.
  EXPECT_EQ(encoder.SetText(0, kPackTitle, 0, std::string("a\0b", 3)), -1);
  EXPECT_EQ(encoder.SetGenre(0, 40, ""), -1);
  // More text than a block's sequence numbers can count is refused.
  encoder.SetLanguage(0, 0x09);
  encoder.SetTrackCount(99);
  // 99 titles of 41 bytes each, terminator included, need about 339 title packs at 12 bytes a
  // pack, more than a one-byte sequence number reaches.
  for (int t = 1; t <= 99; ++t) encoder.SetText(0, kPackTitle, t, std::string(40, 'x'));
  EXPECT_EQ(encoder.Encode(), -1);
}

TEST(CdText, BurnedIntoTheLeadInAndReadBackByLibcdio) {
  TempFolder folder;
  std::vector<track_file_t> tracks(2);
  for (int i = 0; i < 2; ++i) {
    const std::string path = folder.File("t" + std::to_string(i) + ".wav");
    WriteFile(path, WavBytes(TestPcm(2352 * 50), WavLayout::kCanonical44));
    // The size - 1 limit leaves the last byte as the vector's value-initialized zero, so the copy
    // always ends in a NUL.
    std::strncpy(tracks[i].path, path.c_str(), sizeof tracks[i].path - 1);
    std::strncpy(tracks[i].displayText, "x", sizeof tracks[i].displayText - 1);
  }
  CdTextEncoder encoder;
  encoder.SetLanguage(0, 0x09);
  encoder.SetTrackCount(2);
  encoder.SetText(0, kPackTitle, 0, "Burned Album");
  encoder.SetText(0, kPackPerformer, 0, "Band");
  encoder.SetText(0, kPackTitle, 1, "Opening \"live\" at the hall of a long name");
  encoder.SetText(0, kPackTitle, 2, "Closing");
  const std::string cue = folder.File("text.cue");
  RecorderHandle recorder("image:" + cue);
  ASSERT_NE(recorder.recorder, nullptr);
  RecordingSink sink;
  CBurnHelper helper;
  // The burn takes its CD-TEXT from this encoder.
  helper.SetCdText(&encoder);
  ASSERT_EQ(helper.Burn(&sink, recorder.recorder, nullptr, 0, kDiscAudio, nullptr, tracks.data(),
                        2, 2),
            0);
  ASSERT_EQ(helper.LastResult(), 1);
  const std::string saved = ReadText(folder.File("text.cdt"));
  // The .cdt file next to the cue sheet must be exactly the encoder's packs, no more and no less.
  ASSERT_EQ(saved.size(), encoder.Packs().size());
  CdTextPtr text = Parse(std::vector<uint8_t>(saved.begin(), saved.end()));
  EXPECT_EQ(Field(text, CDTEXT_FIELD_TITLE, 0), "Burned Album");
  EXPECT_EQ(Field(text, CDTEXT_FIELD_TITLE, 2), "Closing");
  // Track 1 has no performer of its own, so it reads back as the album's.
  EXPECT_EQ(Field(text, CDTEXT_FIELD_PERFORMER, 1), "Band");

  // The saved cue sheet names them too, for readers that never see the packs; a
  // cue sheet has no escape for a quote.
  const std::string sheet = ReadText(cue);
  // The album's TITLE and PERFORMER come before the first FILE line.
  EXPECT_NE(sheet.find("TITLE \"Burned Album\"\nPERFORMER \"Band\"\nFILE "), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("TRACK 01 AUDIO\n    TITLE \"Opening 'live' at the hall of a long name\"\n"),
            std::string::npos)
      << sheet;
  EXPECT_NE(sheet.find("TRACK 02 AUDIO\n    TITLE \"Closing\"\n"), std::string::npos) << sheet;
}

}  // namespace
}  // namespace tonecast::burnkit

namespace tonecast::burnkit {
namespace {

TEST(CdText, TwoLanguageBlocksReadBackPerLanguage) {
  CdTextEncoder encoder;
  encoder.SetLanguage(0, CdTextLanguageCode("English"));
  encoder.SetLanguage(1, CdTextLanguageCode("German"));
  encoder.SetTrackCount(2);
  encoder.SetText(0, kPackTitle, 0, "Songs of the Sea");
  encoder.SetText(0, kPackTitle, 1, "Waves");
  encoder.SetText(0, kPackTitle, 2, "Tides");
  encoder.SetText(1, kPackTitle, 0, "Lieder vom Meer");
  encoder.SetText(1, kPackTitle, 1, "Wellen");
  encoder.SetText(1, kPackTitle, 2, "Gezeiten");
  ASSERT_EQ(encoder.Encode(), 0);
  std::vector<uint8_t> packs = encoder.Packs();
  CdTextPtr text(cdtext_init());
  ASSERT_EQ(cdtext_data_init(text.get(), packs.data(), packs.size()), 0);
  // cdtext_select_language picks the block that the following Field calls read.
  ASSERT_TRUE(cdtext_select_language(text.get(), CDTEXT_LANGUAGE_ENGLISH));
  EXPECT_EQ(Field(text, CDTEXT_FIELD_TITLE, 2), "Tides");
  ASSERT_TRUE(cdtext_select_language(text.get(), CDTEXT_LANGUAGE_GERMAN));
  EXPECT_EQ(Field(text, CDTEXT_FIELD_TITLE, 0), "Lieder vom Meer");
  EXPECT_EQ(Field(text, CDTEXT_FIELD_TITLE, 2), "Gezeiten");
}

}  // namespace
}  // namespace tonecast::burnkit
