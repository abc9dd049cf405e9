/*
 * Tests ParseCueSheet on sheets written to scratch files: what it accepts, how it fills CueSheet,
 * how it bounds and converts text, and how it reports failure. ParseText is the common path. It
 * writes the text, parses with messages sent to a stream and a CueParseError, and words that error
 * through CueParseErrorText, keeping all of these in a Parsed. A result of 0 means parsed and 1
 * means refused. Besides the success line, out collects each stray character the scanner could not
 * place, in order.
 */
#include "app/cdaudio/CueSheet.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

#include "app/cdaudio/CueParseErrorText.h"
#include "app/cdaudio/CueText.h"
#include "tests/cdaudio/CueTestFiles.h"

namespace tonecast::cdaudio {
namespace {

using testing::ScratchFolder;

// Everything one parse produced. result stays -1 only if ParseCueSheet was never called.
struct Parsed {
  int result = -1;
  std::unique_ptr<CueSheet> sheet;
  std::string out;
  CueParseError error;
  std::string err;  // the error as worded for the user (English)
};

// Writes text under name in folder, replacing a file of that name, and parses it. The sheet is
// owned by the returned Parsed.
Parsed ParseText(const ScratchFolder& folder, std::string_view text,
                 const std::string& name = "album.cue") {
  Parsed parsed;
  std::ostringstream out;
  const auto path = folder.Write(name, text);
  parsed.result = ParseCueSheet(path, parsed.sheet, CueMessages{&out, &parsed.error});
  parsed.out = out.str();
  parsed.err = CueParseErrorText(path, parsed.error);
  return parsed;
}

// Two tracks in one file, so track 1 must end at track 2's INDEX 01, 03:15:42.
constexpr std::string_view kTwoTracks =
    "TITLE \"Night Songs\"\n"
    "PERFORMER \"The Owls\"\n"
    "FILE \"night songs.wav\" WAVE\n"
    "  TRACK 01 AUDIO\n"
    "    TITLE \"Dusk\"\n"
    "    PERFORMER \"The Owls\"\n"
    "    INDEX 01 00:00:00\n"
    "  TRACK 02 AUDIO\n"
    "    TITLE \"Midnight\"\n"
    "    INDEX 01 03:15:42\n";

// The first track's end fields come from the next track's INDEX 01, and the last track has no
// later start. Capacity starts at 20 slots. A good parse writes only the success line to out, and
// FreeCueSheet leaves the pointer null.
TEST(CueSheet, TwoTracksEndWhereTheNextOneStarts) {
  ScratchFolder folder;
  Parsed parsed = ParseText(folder, kTwoTracks);
  ASSERT_EQ(parsed.result, 0) << parsed.err;
  const CueSheet& sheet = *parsed.sheet;
  EXPECT_EQ(sheet.title, "Night Songs");
  EXPECT_EQ(sheet.performer, "The Owls");
  EXPECT_EQ(sheet.file_name, "night songs.wav");
  EXPECT_EQ(sheet.file_type, "WAVE");
  ASSERT_EQ(sheet.track_count, 2);
  EXPECT_EQ(sheet.capacity, 20);
  EXPECT_EQ(sheet.tracks[0].number, 1);
  EXPECT_EQ(sheet.tracks[0].title, "Dusk");
  EXPECT_EQ(sheet.tracks[0].performer, "The Owls");
  EXPECT_EQ(sheet.tracks[0].end_minute, 3);
  EXPECT_EQ(sheet.tracks[0].end_second, 15);
  EXPECT_EQ(sheet.tracks[0].end_frame, 42);
  EXPECT_EQ(sheet.tracks[1].title, "Midnight");
  EXPECT_EQ(sheet.tracks[1].performer, "");
  EXPECT_EQ(sheet.tracks[1].end_minute + sheet.tracks[1].end_second + sheet.tracks[1].end_frame, 0);
  EXPECT_EQ(parsed.out, "yyparse() completed successfully!\n");
  EXPECT_EQ(parsed.err, "");
  FreeCueSheet(parsed.sheet);
  EXPECT_EQ(parsed.sheet, nullptr);
}

// Without a TITLE line, the title is the sheet's own path cut to its first 64 bytes.
TEST(CueSheet, SheetWithoutTitleIsTitledByItsPath) {
  ScratchFolder folder;
  Parsed parsed = ParseText(folder, "FILE \"a.wav\" WAVE\nTRACK 1 AUDIO\nINDEX 01 00:00:00\n");
  ASSERT_EQ(parsed.result, 0) << parsed.err;
  EXPECT_EQ(parsed.sheet->title, (folder.path() / "album.cue").string().substr(0, 64));
}

// accepted means result 0 and no fault; refused means result 1, kSyntax, and a message starting
// "Parse error on line ".
struct SyntaxCase {
  const char* name;
  std::string text;
  bool accepted;
};

class CueSheetSyntax : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(CueSheetSyntax, AcceptsOrRefuses) {
  ScratchFolder folder;
  Parsed parsed = ParseText(folder, GetParam().text);
  EXPECT_EQ(parsed.result, GetParam().accepted ? 0 : 1) << parsed.err;
  EXPECT_EQ(parsed.error.fault, GetParam().accepted ? CueParseFault::kNone : CueParseFault::kSyntax);
  if (!GetParam().accepted) {
    EXPECT_NE(parsed.err.find("Parse error on line "), std::string::npos) << parsed.err;
  }
}

// The smallest complete track block, appended to header lines in the cases.
const std::string kTrack = "TRACK 01 AUDIO\nINDEX 01 00:00:00\n";

// Among the rules these cases pin down: a header line after a track, a track without lines, and a
// sheet without any TRACK are refused. Lower-case keywords are plain words, CATALOG takes digits
// only, and unknown commands with numbers pass. BinaryJunk's explicit length of 12 keeps its NUL
// bytes and drops the last of its 13 bytes, a line end.
INSTANTIATE_TEST_SUITE_P(
    Lines, CueSheetSyntax,
    ::testing::Values(
        SyntaxCase{"RemarkOfWordsOnly", "REM COMMENT \"made by hand\" ExactAudioCopy\n" + kTrack, true},
        SyntaxCase{"RemarkEndingInNumber", "REM DATE 1999\n" + kTrack, true},
        SyntaxCase{"NoLineEndAtTheEnd", "TRACK 01 AUDIO\nINDEX 01 00:00:00", true},
        SyntaxCase{"EmptyLineInHeader", "TITLE x\n\n" + kTrack, true},
        SyntaxCase{"EmptyLineInTrack", "TITLE x\nTRACK 01 AUDIO\n\nINDEX 01 00:00:00\n", true},
        SyntaxCase{"DataTrack", "FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", false},
        SyntaxCase{"Pregap", "TITLE x\nTRACK 01 AUDIO\nPREGAP 00:02:00\nINDEX 01 00:00:00\n", true},
        SyntaxCase{"HeaderLineAfterTrack", "TITLE x\n" + kTrack + "FILE b.wav WAVE\n" + kTrack, false},
        SyntaxCase{"NoTrack", "TITLE x\nFILE a.wav WAVE\n", false},
        SyntaxCase{"TrackWithoutLines", "TITLE x\nTRACK 01 AUDIO\n", false},
        SyntaxCase{"CrLfLineEnds", "TITLE x\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n", true},
        SyntaxCase{"LowerCaseKeywordIsAWord", "title x\nTRACK 01 AUDIO\nindex x\n", true},
        SyntaxCase{"CatalogAndIsrc", "CATALOG 0724384260521\nTRACK 01 AUDIO\nISRC USRC17607839\nINDEX 01 00:00:00\n", true},
        SyntaxCase{"CatalogWithLetters", "CATALOG X123\n" + kTrack, false},
        // An unclosed quote is a stray character; it never swallows the next line.
        SyntaxCase{"QuoteAcrossLines", "TITLE \"two\nlines\"\n" + kTrack, true},
        SyntaxCase{"UnquotedFileNameWithDot", "FILE a.wav WAVE\n" + kTrack, false},
        SyntaxCase{"EmptyFile", "", false},
        SyntaxCase{"OnlyEmptyLines", "\n\r\n\n", false},
        SyntaxCase{"UnknownCommandWithNumbers", "DISCNUMBER 1\nTOTALDISCS 2\n" + kTrack, true},
        SyntaxCase{"TrackOfUnknownType", "TRACK 01 VIDEO\nINDEX 01 00:00:00\n", false},
        SyntaxCase{"IndexWithoutTime", "TRACK 01 AUDIO\nINDEX 01\n", false},
        SyntaxCase{"DataModeAsTitle", "TITLE MODE1/2352\n" + kTrack, false},
        SyntaxCase{"BinaryJunk", std::string("\x00\x01\xff\xfe" "TRACK\x00\x7f\n\n", 12), false}),
    [](const ::testing::TestParamInfo<SyntaxCase>& param_info) { return param_info.param.name; });

// Only INDEX 01 sets the previous track's end, so track 1 ends at 01:02:03 and not at INDEX 00's
// 01:00:00. Inside quotes "-" is part of the title. In the unquoted "made-up." the "-" and "." are
// echoed to out before the success line.
TEST(CueSheet, KeepsOnlyIndexOneAndEchoesStrayCharacters) {
  ScratchFolder folder;
  Parsed parsed = ParseText(folder,
                            "TITLE x\n"
                            "TRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                            "TRACK 02 AUDIO\nINDEX 00 01:00:00\nINDEX 01 01:02:03\n"
                            "TRACK 03 AUDIO\nTITLE \"Rock-n-roll\"\nREM made-up.\n"
                            "INDEX 01 02:00:00\n");
  ASSERT_EQ(parsed.result, 0) << parsed.err;
  EXPECT_EQ(parsed.sheet->tracks[0].end_minute, 1);
  EXPECT_EQ(parsed.sheet->tracks[0].end_second, 2);
  EXPECT_EQ(parsed.sheet->tracks[0].end_frame, 3);
  EXPECT_EQ(parsed.sheet->tracks[2].title, "Rock-n-roll");
  // "made-up." is two words and two stray characters.
  EXPECT_EQ(parsed.out, "-.yyparse() completed successfully!\n");
}

// Words that became keywords stay words where sheets could always hold them.
TEST(CueSheet, NewKeywordsAreWordsWhereTheyDoNotBeginALine) {
  // After a command, a keyword is read as a word, so FLAGS, REM, CDG and PREGAP become values. The
  // lines PREGAP with no time, POSTGAP x y and a bare CDTEXTFILE still parse. A SONGWRITER of two
  // unquoted words leaves the field empty, and no remark is kept because REM never begins a line.
  ScratchFolder folder;
  Parsed parsed = ParseText(folder,
                            "TITLE FLAGS\nPERFORMER REM\nSONGWRITER two words\nPREGAP\nPOSTGAP x y\n"
                            "CDTEXTFILE\nTRACK 01 AUDIO\nTITLE CDG\nSONGWRITER PREGAP\nINDEX 01 00:00:00\n");
  ASSERT_EQ(parsed.result, 0) << parsed.err;
  EXPECT_EQ(parsed.sheet->title, "FLAGS");
  EXPECT_EQ(parsed.sheet->performer, "REM");
  EXPECT_EQ(parsed.sheet->songwriter, "");
  EXPECT_EQ(parsed.sheet->tracks[0].title, "CDG");
  EXPECT_EQ(parsed.sheet->tracks[0].songwriter, "PREGAP");
  EXPECT_TRUE(parsed.sheet->tracks[0].is_audio);
  EXPECT_TRUE(parsed.sheet->remarks.empty());
}

// The slot array starts at 20 and doubles, and a sheet of exactly 20 tracks already gets 40: 19 →
// 20, 20 → 40, 25 → 40, and 100 → 160 by way of 40 and 80. tracks.size() equals capacity. The last
// track starts at minute tracks, so the one before it must end there.
TEST(CueSheet, TrackArrayDoublesFromTwentySlots) {
  for (const auto& [tracks, capacity] : {std::pair{19, 20}, {20, 40}, {25, 40}, {100, 160}}) {
    ScratchFolder folder;
    std::string text = "TITLE many\n";
    for (int i = 1; i <= tracks; ++i) {
      text += "TRACK " + std::to_string(i) + " AUDIO\nTITLE \"Track " + std::to_string(i) +
              "\"\nINDEX 01 " + std::to_string(i) + ":00:00\n";
    }
    Parsed parsed = ParseText(folder, text);
    ASSERT_EQ(parsed.result, 0) << parsed.err;
    EXPECT_EQ(parsed.sheet->track_count, tracks);
    EXPECT_EQ(parsed.sheet->capacity, capacity);
    EXPECT_EQ(parsed.sheet->tracks.size(), static_cast<std::size_t>(capacity));
    EXPECT_EQ(parsed.sheet->tracks[tracks - 1].title, "Track " + std::to_string(tracks));
    EXPECT_EQ(parsed.sheet->tracks[tracks - 2].end_minute, tracks);
  }
}

// The sheet title is cut to kCueTextMaxBytes, while a 200-byte track title is kept whole. The
// performer of 700 two-byte characters is cut on a character edge, and the 304-byte file name is
// kept whole in both fields.
TEST(CueSheet, TextsAreKeptWholeUpToABoundNeverSplittingACharacter) {
  ScratchFolder folder;
  const std::string long_name(300, 'n');
  const std::string long_title(5000, 't');
  std::string umlauts;
  for (int i = 0; i < 700; ++i) umlauts += "\xC3\xBC";  // ü, two bytes each
  const std::string title_of_200(200, 'T');
  Parsed parsed = ParseText(folder, "TITLE \"" + long_title + "\"\nPERFORMER \"" + umlauts +
                                        "\"\nFILE \"" + long_name + ".wav\" WAVE\n" +
                                        "TRACK 01 AUDIO\nTITLE " + title_of_200 + "\n" +
                                        "INDEX 01 00:00:00\n");
  ASSERT_EQ(parsed.result, 0) << parsed.err;
  EXPECT_EQ(parsed.sheet->title, std::string(kCueTextMaxBytes, 't'));
  EXPECT_EQ(parsed.sheet->tracks[0].title, title_of_200);
  EXPECT_EQ(parsed.sheet->performer, umlauts.substr(0, kCueTextMaxBytes));
  // A bound of odd bytes falls inside a two-byte character: the character goes whole.
  static_assert(kCueTextMaxBytes % 2 == 0);
  // A bound of kCueTextMaxBytes - 1 would split a character, so only kCueTextMaxBytes - 2 bytes
  // are kept.
  EXPECT_EQ(CutToBytes(umlauts, kCueTextMaxBytes - 1), umlauts.substr(0, kCueTextMaxBytes - 2));
  EXPECT_EQ(parsed.sheet->file_name, long_name + ".wav");
  EXPECT_EQ(parsed.sheet->file_name_uncut, long_name + ".wav");
}

// Valid UTF-8 is kept as it is, with the leading byte order mark dropped. Text that is not valid
// UTF-8 is read as code page 1252 and converted, so both sheets give the same UTF-8 title.
TEST(CueSheet, TextIsUtf8WhenValidElseCodePage1252) {
  ScratchFolder folder;
  Parsed utf8 = ParseText(folder, "\xEF\xBB\xBFTITLE \"Caf\xC3\xA9 \xE2\x82\xAC\"\n" + kTrack);
  ASSERT_EQ(utf8.result, 0) << utf8.err;
  EXPECT_EQ(utf8.sheet->title, "Caf\xC3\xA9 \xE2\x82\xAC");
  Parsed cp1252 = ParseText(folder, "TITLE \"Caf\xE9 \x80\"\nPERFORMER Bj\xF6rk\n" + kTrack, "w.cue");
  ASSERT_EQ(cp1252.result, 0) << cp1252.err;
  EXPECT_EQ(cp1252.sheet->title, "Caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(cp1252.sheet->performer, "Bj\xC3\xB6rk");
}

TEST(CueSheet, ReportsTheLineOfASyntaxError) {
  ScratchFolder folder;
  Parsed parsed = ParseText(folder, "TITLE x\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nCATALOG 0724384260958\n");
  EXPECT_EQ(parsed.result, 1);
  // The count is of line ends read before the fault, as the messages have always said.
  EXPECT_EQ(parsed.error.fault, CueParseFault::kSyntax);
  EXPECT_EQ(parsed.error.line, 3);
  EXPECT_EQ(parsed.err, "Parse error on line 3: parse error");
  EXPECT_EQ(parsed.out, "");
  // The slot keeps what was read up to the fault.
  ASSERT_NE(parsed.sheet, nullptr);
  EXPECT_EQ(parsed.sheet->title, "x");
}

// A missing file, a file one byte over kCueMaxFileBytes, and a folder each return 1. The missing
// file and the folder are kUnreadable and the large file is kTooLarge. The sheet pointer is set
// even on failure. The same CueParseError is reused throughout, so a later success must reset its
// fault to kNone.
TEST(CueSheet, MissingOrOversizedFileFailsWithAMessage) {
  ScratchFolder folder;
  std::unique_ptr<CueSheet> sheet;
  std::ostringstream out;
  CueParseError error;
  const auto missing = folder.path() / "none.cue";
  EXPECT_EQ(ParseCueSheet(missing, sheet, CueMessages{&out, &error}), 1);
  EXPECT_EQ(error.fault, CueParseFault::kUnreadable);
  EXPECT_EQ(CueParseErrorText(missing, error), "Could not open cuefile " + missing.string());
  ASSERT_NE(sheet, nullptr);

  const auto huge = folder.Write("huge.cue", std::string(kCueMaxFileBytes + 1, 'a'));
  EXPECT_EQ(ParseCueSheet(huge, sheet, CueMessages{&out, &error}), 1);
  EXPECT_EQ(error.fault, CueParseFault::kTooLarge);
  EXPECT_NE(CueParseErrorText(huge, error).find("huge.cue"), std::string::npos);

  EXPECT_EQ(ParseCueSheet(folder.path(), sheet, CueMessages{&out, &error}), 1);  // a folder
  EXPECT_EQ(error.fault, CueParseFault::kUnreadable);

  // A later success leaves no fault behind.
  const auto good = folder.Write("good.cue", "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  EXPECT_EQ(ParseCueSheet(good, sheet, CueMessages{&out, &error}), 0);
  EXPECT_EQ(error.fault, CueParseFault::kNone);
}

// Numbers past the int32 range saturate at 2147483647: the track number and, from the next track's
// INDEX 01, the end minute and end frame.
TEST(CueSheet, HugeNumbersSaturateInsteadOfOverflowing) {
  ScratchFolder folder;
  Parsed parsed = ParseText(folder, "TITLE x\nTRACK 99999999999999999999 AUDIO\nINDEX 01 0:0:0\n"
                                    "TRACK 2 AUDIO\nINDEX 01 4294967296:0:99999999999\n");
  ASSERT_EQ(parsed.result, 0) << parsed.err;
  EXPECT_EQ(parsed.sheet->tracks[0].number, 2147483647);
  EXPECT_EQ(parsed.sheet->tracks[0].end_minute, 2147483647);
  EXPECT_EQ(parsed.sheet->tracks[0].end_frame, 2147483647);
}

TEST(CueSheet, ParsesOnSeveralThreadsAtOnce) {
  ScratchFolder folder;
  const auto good = folder.Write("good.cue", kTwoTracks);
  // A track without lines, refused as in the TrackWithoutLines case.
  const auto bad = folder.Write("bad.cue", "TITLE x\n\nTRACK 01 AUDIO\n");
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  // Four threads make 200 parses each. Any result that does not match its file is counted in an
  // atomic, and the test expects none.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        std::unique_ptr<CueSheet> sheet;
        // The parity of i + t gives every thread both files, and at the same i neighbouring
        // threads parse different ones.
        const bool use_good = (i + t) % 2 == 0;
        const int result = ParseCueSheet(use_good ? good : bad, sheet, CueMessages::Discard());
        const bool right = use_good ? result == 0 && sheet->track_count == 2 &&
                                          sheet->tracks[0].end_second == 15
                                    : result == 1;
        if (!right) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// The test expects ".cue" in any letter case at the end of the last path part: "cue" without a
// dot, "b.cues" and "a.cue/b" are refused.
TEST(CueSheet, CueExtensionInAnyCase) {
  EXPECT_TRUE(HasCueExtension("/a/b.cue"));
  EXPECT_TRUE(HasCueExtension("B.CuE"));
  EXPECT_FALSE(HasCueExtension("b.cues"));
  EXPECT_FALSE(HasCueExtension("cue"));
  EXPECT_FALSE(HasCueExtension("a.cue/b"));
}

}  // namespace
}  // namespace tonecast::cdaudio
