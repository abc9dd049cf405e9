// Sheets as rippers, players and burners write them, each read through the cue-track
// helper as every consumer reads it: which file, from where to where, with what texts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/cdaudio/CueParseErrorText.h"
#include "app/cdaudio/CueSheet.h"
#include "app/cdaudio/CueTrack.h"
#include "tests/cdaudio/CueTestFiles.h"

namespace tonecast::cdaudio {
namespace {

using testing::ScratchFolder;

// The table names only the fields that differ from a plain audio track.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

constexpr int64_t Msf(int64_t minute, int64_t second, int64_t frame) {
  // Converts minutes, seconds and frames to frames at 75 per second. For example, Msf(0, 6, 0) is
  // 450, and Msf(12, 34, 56) is (12·60 + 34)·75 + 56 = 56606.
  return (minute * 60 + second) * 75 + frame;
}

// What DescribeCueTrack should report for one track. The defaults describe an audio track starting
// at 0 with no flags. In every case of the table, end stays 0 where a track is the last in its
// file, and index00 stays -1 where the track has no INDEX 00; -1 is needed because 0 is a real
// INDEX 00 position.
struct ExpectedTrack {
  std::string file;  // beside the sheet
  int64_t start = 0;
  int64_t end = 0;
  std::string title;
  std::string performer;
  bool audio = true;
  int64_t index00 = -1;
  // True where the track's INDEX 00 line comes before the FILE line that holds its INDEX 01.
  bool index00_in_previous_file = false;
  // The PREGAP length in frames, e.g. 00:02:00 is 150. The table never adds it to start.
  int64_t pregap_silence = 0;
  // The OR of the kCueFlag values named on the track's FLAGS line.
  uint32_t flags = 0;
};

// One sheet's text with the sheet-wide values that every one of its tracks must report; name
// becomes the test's name.
struct RealWorldSheet {
  const char* name;
  std::string text;
  std::string title, performer, genre, date, comment;
  std::vector<ExpectedTrack> tracks;
};

// The UTF-16 (little-endian, with its byte order mark) that some Windows tools write.
std::string Utf16LittleEndian(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  // Each UTF-16 unit is written low byte first, so 'A' (0x41) becomes 41 00. Only single units are
  // handled, which covers the characters used here.
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Built once on first call as a function-local static and handed to ValuesIn. The rules the table
// encodes: a track ends where the next INDEX 01 in the same file starts, and tracks in a new file
// start again at 0. INDEX 00, PREGAP and INDEX 02 never move start or end. POSTGAP does not move
// the end either, since track 1 of the gaps sheet ends at 2:00:00.
const std::vector<RealWorldSheet>& Sheets() {
  static const std::vector<RealWorldSheet> sheets = {
      {"SingleFileWithRemarks",
       "REM GENRE Rock\n"
       "REM DATE 1999\n"
       "REM DISCID 8A0B2C0D\n"
       "REM COMMENT \"Ripper v1.6\"\n"
       "CATALOG 0724384260958\n"
       "PERFORMER \"Some Artist\"\n"
       "TITLE \"Some Album\"\n"
       "FILE \"Artist - Album.wav\" WAVE\n"
       "  TRACK 01 AUDIO\n"
       "    TITLE \"First\"\n"
       "    ISRC GBAYE9300001\n"
       "    INDEX 01 00:00:00\n"
       "  TRACK 02 AUDIO\n"
       "    TITLE \"Second\"\n"
       "    INDEX 00 00:05:00\n"
       "    INDEX 01 00:06:00\n",
       "Some Album", "Some Artist", "Rock", "1999", "Ripper v1.6",
       {{.file = "Artist - Album.wav", .end = Msf(0, 6, 0), .title = "First"},
        {.file = "Artist - Album.wav", .start = Msf(0, 6, 0), .title = "Second",
         .index00 = Msf(0, 5, 0)}}},

      // Gaps left at the end of the previous file: INDEX 00 comes before the next FILE.
      {"FilePerTrackGapsAtTheEndOfThePreviousFile",
       "REM GENRE \"Alternative Rock\"\n"
       "REM DATE 2003/05/19\n"
       "PERFORMER \"Band\"\n"
       "TITLE \"Album\"\n"
       "FILE \"01 - One.wav\" WAVE\n"
       "  TRACK 01 AUDIO\n"
       "    TITLE \"One\"\n"
       "    INDEX 01 00:00:00\n"
       "  TRACK 02 AUDIO\n"
       "    TITLE \"Two\"\n"
       "    PERFORMER \"Band feat. Guest\"\n"
       "    INDEX 00 03:58:40\n"
       "FILE \"02 - Two.wav\" WAVE\n"
       "    INDEX 01 00:00:00\n"
       "  TRACK 03 AUDIO\n"
       "    TITLE \"Three\"\n"
       "    INDEX 00 04:01:00\n"
       "FILE \"03 - Three.wav\" WAVE\n"
       "    INDEX 01 00:00:00\n",
       "Album", "Band", "Alternative Rock", "2003/05/19", "",
       {{.file = "01 - One.wav", .title = "One"},
        {.file = "02 - Two.wav", .title = "Two", .performer = "Band feat. Guest",
         .index00 = Msf(3, 58, 40), .index00_in_previous_file = true},
        {.file = "03 - Three.wav", .title = "Three", .index00 = Msf(4, 1, 0),
         .index00_in_previous_file = true}}},

      // Gaps at the start of each track's own file; a file per track starts at 0.
      {"FilePerTrackGapsAtTheStartOfTheirFile",
       "TITLE \"Album\"\n"
       "FILE \"01.wav\" WAVE\n"
       "TRACK 01 AUDIO\n"
       "INDEX 01 00:00:00\n"
       "FILE \"02.wav\" WAVE\n"
       "TRACK 02 AUDIO\n"
       "INDEX 00 00:00:00\n"
       "INDEX 01 00:02:10\n",
       "Album", "", "", "", "",
       {{.file = "01.wav"}, {.file = "02.wav", .index00 = 0}}},

      {"PregapPostgapFlagsSongwriterCdTextFile",
       "CDTEXTFILE \"disc.cdt\"\n"
       "SONGWRITER \"Writer\"\n"
       "TITLE \"Gaps\"\n"
       "FILE \"gaps.wav\" WAVE\n"
       "TRACK 01 AUDIO\n"
       "  FLAGS DCP\n"
       "  SONGWRITER \"Other Writer\"\n"
       "  INDEX 01 00:00:00\n"
       "  POSTGAP 00:01:00\n"
       "TRACK 02 AUDIO\n"
       "  FLAGS DCP PRE 4CH SCMS\n"
       "  PREGAP 00:02:00\n"
       "  INDEX 01 02:00:00\n"
       "  INDEX 02 02:30:00\n",
       "Gaps", "", "", "", "",
       {{.file = "gaps.wav", .end = Msf(2, 0, 0), .flags = kCueFlagDigitalCopyPermitted},
        {.file = "gaps.wav", .start = Msf(2, 0, 0), .pregap_silence = Msf(0, 2, 0),
         .flags = kCueFlagDigitalCopyPermitted | kCueFlagPreEmphasis | kCueFlagFourChannels |
                  kCueFlagSerialCopyManagement}}},

      {"BinCueWithADataTrackFirst",
       "FILE \"game.bin\" BINARY\n"
       "  TRACK 01 MODE1/2352\n"
       "    INDEX 01 00:00:00\n"
       "  TRACK 02 AUDIO\n"
       "    PREGAP 00:02:00\n"
       "    INDEX 01 12:34:56\n"
       "  TRACK 03 AUDIO\n"
       "    INDEX 00 15:00:00\n"
       "    INDEX 01 15:02:00\n",
       "", "", "", "", "",
       {{.file = "game.bin", .end = Msf(12, 34, 56), .audio = false},
        {.file = "game.bin", .start = Msf(12, 34, 56), .end = Msf(15, 2, 0),
         .pregap_silence = Msf(0, 2, 0)},
        {.file = "game.bin", .start = Msf(15, 2, 0), .index00 = Msf(15, 0, 0)}}},

      // Written on Windows with a byte order mark, and without a last line end.
      {"CrLfByteOrderMarkNoFinalLineEnd",
       "\xEF\xBB\xBFREM COMMENT \"ExactAudioCopy v1.0b3\"\r\n"
       "PERFORMER \"Bj\xC3\xB6rk\"\r\n"
       "TITLE \"Caf\xC3\xA9\"\r\n"
       "FILE \"disc.flac\" WAVE\r\n"
       "  TRACK 01 AUDIO\r\n"
       "    INDEX 01 00:00:00\r\n"
       "\r\n"
       "  TRACK 02 AUDIO\r\n"
       "    TITLE \"A title of exactly one hundred bytes, longer than the sixty-four characters sheets once kept!!\"\r\n"
       "    INDEX 01 01:00:00",
       "Caf\xC3\xA9", "Bj\xC3\xB6rk", "", "", "ExactAudioCopy v1.0b3",
       {{.file = "disc.flac", .end = Msf(1, 0, 0)},
        {.file = "disc.flac", .start = Msf(1, 0, 0),
         .title = "A title of exactly one hundred bytes, longer than the sixty-four characters "
                  "sheets once kept!!"}}},

      {"Utf16WithByteOrderMark",
       Utf16LittleEndian(u"PERFORMER \"Sigur R\u00f3s\"\r\nTITLE \"\u00c1g\u00e6tis byrjun\"\r\n"
                         u"FILE \"disc.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"),
       "\xC3\x81g\xC3\xA6tis byrjun", "Sigur R\xC3\xB3s", "", "", "",
       {{.file = "disc.wav"}}},

      // Two discs in one sheet: the tracks of the second file start again at 0.
      {"TwoFilesOfSeveralTracks",
       "TITLE \"Double\"\n"
       "FILE \"cd1.wav\" WAVE\n"
       "TRACK 01 AUDIO\nINDEX 01 00:00:00\n"
       "TRACK 02 AUDIO\nINDEX 01 03:00:00\n"
       "FILE \"cd2.wav\" WAVE\n"
       "TRACK 03 AUDIO\nINDEX 01 00:00:00\n"
       "TRACK 04 AUDIO\nINDEX 01 04:00:00\n",
       "Double", "", "", "", "",
       {{.file = "cd1.wav", .end = Msf(3, 0, 0)},
        {.file = "cd1.wav", .start = Msf(3, 0, 0)},
        {.file = "cd2.wav", .end = Msf(4, 0, 0)},
        {.file = "cd2.wav", .start = Msf(4, 0, 0)}}},
  };
  // More rules from the table: a track's performer is only what its own PERFORMER line says and
  // never the sheet's. SONGWRITER and CDTEXTFILE fill no title or performer. The date is kept as
  // written, and a 100-byte title is kept whole.
  return sheets;
}

// Runs the one check below for every sheet of Sheets().
class RealWorldCueSheet : public ::testing::TestWithParam<RealWorldSheet> {};

// Writes the sheet plus a small file under each track's file name beside it. A name shared by
// several tracks is simply written again. Then it parses once and asks DescribeCueTrack for every
// track number in turn.
TEST_P(RealWorldCueSheet, GivesTracksFilesStartsEndsAndTexts) {
  const RealWorldSheet& c = GetParam();
  ScratchFolder folder;
  const auto sheet_path = folder.Write("sheet.cue", c.text);
  for (const ExpectedTrack& track : c.tracks) folder.Write(track.file, "audio");

  std::ostringstream out;
  CueParseError error;
  std::unique_ptr<CueSheet> sheet;
  // ParseCueSheet returns 0 on success and 1 on failure; error.line is printed to locate a
  // refusal.
  ASSERT_EQ(ParseCueSheet(sheet_path, sheet, CueMessages{&out, &error}), 0) << error.line;
  EXPECT_EQ(error.fault, CueParseFault::kNone);
  ASSERT_EQ(sheet->track_count, static_cast<int32_t>(c.tracks.size()));

  for (std::size_t i = 0; i < c.tracks.size(); ++i) {
    const ExpectedTrack& expected = c.tracks[i];
    SCOPED_TRACE("track " + std::to_string(i + 1));
    CueTrackInfo info;
    // Track numbers passed to DescribeCueTrack count from 1.
    const CueTrackStatus status =
        DescribeCueTrack(sheet_path, *sheet, static_cast<int32_t>(i + 1), info);
    EXPECT_EQ(status, expected.audio ? CueTrackStatus::kOk : CueTrackStatus::kDataTrack);
    EXPECT_EQ(info.is_audio, expected.audio);
    // The file is expected to be the FILE name joined to the sheet's folder.
    EXPECT_EQ(info.audio_file, folder.path() / expected.file);
    EXPECT_EQ(info.start_frames, expected.start);
    EXPECT_EQ(info.end_frames, expected.end);
    EXPECT_EQ(info.title, expected.title);
    EXPECT_EQ(info.performer, expected.performer);
    EXPECT_EQ(info.index00_frames, expected.index00);
    EXPECT_EQ(info.index00_in_previous_file, expected.index00_in_previous_file);
    EXPECT_EQ(info.pregap_silence_frames, expected.pregap_silence);
    EXPECT_EQ(info.flags, expected.flags);
    EXPECT_EQ(info.sheet_title, c.title);
    EXPECT_EQ(info.sheet_performer, c.performer);
    EXPECT_EQ(info.sheet_genre, c.genre);
    EXPECT_EQ(info.sheet_date, c.date);
    EXPECT_EQ(info.sheet_comment, c.comment);
  }
}

// The sheet's name becomes the name suffix of each test, so each name must be unique and, as gtest
// requires, only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sheets, RealWorldCueSheet, ::testing::ValuesIn(Sheets()),
                         [](const ::testing::TestParamInfo<RealWorldSheet>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A sheet of data tracks only is refused with 1 and kNoAudioTrack rather than a syntax fault, and
// writes nothing to out.
TEST(RealWorldCueSheet, SheetWithoutAudioTrackIsRefusedWithThatReason) {
  ScratchFolder folder;
  std::ostringstream out;
  CueParseError error;
  std::unique_ptr<CueSheet> sheet;
  const auto path = folder.Write("data.cue", "FILE \"data.bin\" BINARY\nTRACK 01 MODE1/2048\n"
                                             "INDEX 01 00:00:00\nTRACK 02 MODE2/2352\nINDEX 01 10:00:00\n");
  EXPECT_EQ(ParseCueSheet(path, sheet, CueMessages{&out, &error}), 1);
  EXPECT_EQ(error.fault, CueParseFault::kNoAudioTrack);
  EXPECT_EQ(CueParseErrorText(path, error), "Cue sheet has no audio track");
  EXPECT_EQ(out.str(), "");
}

// REM lines are kept without the REM word, and a bare REM is kept as an empty remark.
// YearOfCueDate takes a leading four-digit year: "99" is too short and "19999" too long, so both
// give "". "2100" is refused as a year.
TEST(RealWorldCueSheet, RemarksAreKeptAndTheirYearReadFromTheDate) {
  ScratchFolder folder;
  std::unique_ptr<CueSheet> sheet;
  const auto path = folder.Write("r.cue", "REM DATE 1999-05-01\nREM\nREM REPLAYGAIN_ALBUM_GAIN -7.89 dB\n"
                                          "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  ASSERT_EQ(ParseCueSheet(path, sheet, CueMessages::Discard()), 0);
  EXPECT_EQ(sheet->remarks,
            (std::vector<std::string>{"DATE 1999-05-01", "", "REPLAYGAIN_ALBUM_GAIN -7.89 dB"}));
  EXPECT_EQ(YearOfCueDate(sheet->date), "1999");
  EXPECT_EQ(YearOfCueDate("2003/05/19"), "2003");
  EXPECT_EQ(YearOfCueDate("99"), "");
  EXPECT_EQ(YearOfCueDate("2100"), "");
  EXPECT_EQ(YearOfCueDate("19999"), "");
  EXPECT_EQ(YearOfCueDate(""), "");
}

}  // namespace
}  // namespace tonecast::cdaudio
