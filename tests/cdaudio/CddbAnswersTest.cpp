/*
 * Checks how CDDB answers are parsed: the status code of a query reply and the match lines it
 * keeps, an xmcd record split into its fields, and the disc information built from a record and
 * its match. The record text comes from testing::XmcdRecord. The malformed and edge tests alter it
 * one line at a time with find, erase, replace and insert. CutToField and Latin1ToUtf8 are checked
 * for how they cut and convert byte sequences.
 */
#include "app/cdaudio/CddbAnswers.h"

#include <gtest/gtest.h>

#include "app/cdaudio/CddbLookup.h"
#include "tests/cdaudio/CddbRecords.h"

namespace tonecast::cdaudio {
namespace {

TEST(CddbAnswers, QueryAnswersGiveTheMatchesThatParse) {
  struct Case {
    std::string body;
    int status;
    std::vector<std::string> categories;
  };
  // The 211 list keeps three of its five lines. The line not-a-match and the non-hex id zzzz are
  // dropped, and a bare \n ends a line just as \r\n does. A line without a slash is kept, with its
  // whole text as the title. The body 2 is too short for a status and gives -1.
  const std::vector<Case> cases = {
      {"200 rock 7a0aa30b The Artist / The Album\r\n", 200, {"rock"}},
      {"200 x", 200, {}},  // too short for a match
      {"211 Found inexact matches, list follows (until terminating `.')\r\n"
       "rock 7a0aa30b Artist One / Album One\r\n"
       "not-a-match\r\n"
       "jazz 7a0aa30c Artist Two / Album Two\n"
       "misc zzzz Bad / Id\r\n"
       "blues 7a0aa30d No Slash Here\r\n",
       211,
       {"rock", "jazz", "blues"}},
      {"202 No match for disc ID 7a0aa30b.\r\n", 202, {}},
      {"500 Command syntax error\r\n", 500, {}},
      {"2", -1, {}},
  };
  for (const Case& c : cases) {
    const QueryAnswer answer = ParseQueryAnswer(c.body);
    EXPECT_EQ(answer.status, c.status) << c.body;
    ASSERT_EQ(answer.matches.size(), c.categories.size()) << c.body;
    ASSERT_EQ(answer.match_lines.size(), c.categories.size()) << c.body;
    for (std::size_t i = 0; i < c.categories.size(); ++i) EXPECT_EQ(answer.matches[i].category, c.categories[i]);
    // In every case here, ok() follows whether any match was parsed, not the status code.
    EXPECT_EQ(answer.ok(), !c.categories.empty());
  }
  const QueryAnswer list = ParseQueryAnswer(cases[2].body);
  EXPECT_EQ(list.matches[1].disc_id, 0x7a0aa30cu);
  EXPECT_EQ(list.matches[1].artist, "Artist Two");
  EXPECT_EQ(list.matches[1].title, "Album Two");
  EXPECT_EQ(list.match_lines[1], "jazz 7a0aa30c Artist Two / Album Two");
  EXPECT_EQ(list.matches[2].artist, "");
  EXPECT_EQ(list.matches[2].title, "No Slash Here");
}

TEST(CddbAnswers, XmcdRecordFollowsEveryStep) {
  // The record is parsed for disc id 0x7a0aa30b. Its two DTITLE lines join into The Artist / The
  // Album before the split at the slash, and the escape \t in TTITLE1 comes back as a real tab.
  const std::optional<CddbRecord> record = ParseXmcdRecord(testing::XmcdRecord(), 0x7a0aa30b);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->frame_offsets, (std::vector<int32_t>{150, 21052, 40000}));
  EXPECT_EQ(record->disc_length, 2730);
  EXPECT_EQ(record->revision, 7);
  // The submitted-via line ExactAudioCopy v0.99pb5 beta supplies these three fields; a line with
  // only a name is refused in the next test.
  EXPECT_EQ(record->client_name, "ExactAudioCopy");
  EXPECT_EQ(record->client_version, "v0.99pb5");
  EXPECT_EQ(record->client_comment, "beta");
  EXPECT_EQ(record->artist, "The Artist");
  EXPECT_EQ(record->title, "The Album");
  EXPECT_EQ(record->track_titles, (std::vector<std::string>{"Opening", "Middle\tPart", "Closing Time"}));
  EXPECT_EQ(record->extended_data, (std::vector<std::string>{"YEAR: 1999 ID3G: 17", "GENRE : Progressive", "some notes"}));
  EXPECT_EQ(record->extended_track_data, (std::vector<std::string>{"first more", "second"}));
  EXPECT_EQ(record->play_order, (std::vector<int32_t>{2, 0, 1}));
  EXPECT_EQ(record->disc_id, 0x7a0aa30bu);
  // A record naming another disc keeps the id asked for.
  EXPECT_EQ(ParseXmcdRecord(testing::XmcdRecord("11111111"), 0x7a0aa30b)->disc_id, 0x7a0aa30bu);

  CddbMatch match{"rock", 0x7a0aa30b, "", ""};
  const DiscInfo info = DiscInfoFromRecord(*record, match);
  EXPECT_EQ(info.artist, "The Artist");
  EXPECT_EQ(info.album, "The Album");
  EXPECT_EQ(info.year, "1999");  // the digits only; the later line without YEAR keeps it
  EXPECT_EQ(info.genre, "Progressive");
  EXPECT_EQ(info.TrackCount(), 3);
}

TEST(CddbAnswers, MalformedRecordsFail) {
  const std::string good = testing::XmcdRecord();
  // Both helpers need the line to be present: otherwise find returns npos, and erase or replace
  // then throws std::out_of_range.
  auto without = [&](const std::string& line) {
    std::string text = good;
    text.erase(text.find(line), line.size());
    return text;
  };
  auto replaced = [&](const std::string& line, const std::string& by) {
    std::string text = good;
    text.replace(text.find(line), line.size(), by);
    return text;
  };
  // Each text lacks or breaks one required part. These are the xmcd header and a non-comment line
  // inside the header, the offsets heading, the disc length, and the submitted-via line or its
  // version. The rest are the DISCID value or key, the DTITLE lines, and the equals sign or
  // position of a title key.
  const std::vector<std::string> bad = {
      "",
      "401 rock 7a0aa30b no such entry\r\n",
      without("# xmcd\r\n"),
      replaced("#\r\n# Track frame offsets:", "NOTCOMMENT\r\n# Track frame offsets:"),
      without("# Track frame offsets:\r\n"),
      without("# Disc length: 2730 seconds\r\n"),
      without("# Submitted via: ExactAudioCopy v0.99pb5 beta\r\n"),
      replaced("# Submitted via: ExactAudioCopy v0.99pb5 beta", "# Submitted via: OnlyName"),
      replaced("DISCID=7a0aa30b,12345678", "DISCID=7a0a"),
      replaced("DISCID=7a0aa30b,12345678", "DISCLD=7a0aa30b"),
      without("DTITLE=The Artist / The Al\r\nDTITLE=bum\r\n"),
      replaced("TTITLE1=Middle\\tPart", "TTITLE1 Middle"),
      replaced("TTITLE1=Middle\\tPart", "TD=xTTITLE1=Middle"),  // "TTITLE" only after the "="
  };
  for (const std::string& text : bad) EXPECT_FALSE(ParseXmcdRecord(text, 1).has_value()) << text;
}

TEST(CddbAnswers, RecordEdgesStayInBounds) {
  std::string many = testing::XmcdRecord();
  const std::size_t tracks_at = many.find("TTITLE0");
  std::string titles;
  for (int i = 0; i < 150; ++i) titles += "TTITLE" + std::to_string(i) + "=t" + std::to_string(i) + "\r\n";
  // Everything from TTITLE0 up to EXTD= is replaced with 150 title lines. Only the first
  // kMaxRecordTitles survive, t0 to t98.
  many.replace(tracks_at, many.find("EXTD=") - tracks_at, titles);
  const std::optional<CddbRecord> record = ParseXmcdRecord(many, 1);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->track_titles.size(), kMaxRecordTitles);
  EXPECT_EQ(record->track_titles.back(), "t98");

  // Level 6: DYEAR and DGENRE between DTITLE and the titles; DYEAR gives the year.
  std::string level6 = testing::XmcdRecord();
  level6.insert(level6.find("TTITLE0"), "DYEAR=2004\r\nDGENRE=Krautrock\r\n");
  // YEAR: 1999 is 10 characters. Replacing it with ID3: 1 leaves DYEAR as the only source of the
  // year.
  level6.replace(level6.find("YEAR: 1999"), 10, "ID3: 1");
  const std::optional<CddbRecord> modern = ParseXmcdRecord(level6, 1);
  ASSERT_TRUE(modern.has_value());
  EXPECT_EQ(modern->year, "2004");
  EXPECT_EQ(modern->genre, "Krautrock");
  EXPECT_EQ(modern->track_titles.size(), 3u);
  EXPECT_EQ(DiscInfoFromRecord(*modern, CddbMatch{"rock", 1, "", ""}).year, "2004");

  // A DTITLE without "/" is all album; a short GENRE line leaves the category.
  std::string plain = testing::XmcdRecord();
  // Only the first DTITLE line is replaced; the second still appends bum, hence Only Albumbum
  // below.
  plain.replace(plain.find("The Artist / The Al"), 19, "Only Album");
  // GENRE : Progressive is 19 characters. Cutting it to a bare GENRE makes the genre fall back to
  // the match's category.
  plain.replace(plain.find("GENRE : Progressive"), 19, "GENRE");
  const std::optional<CddbRecord> untitled = ParseXmcdRecord(plain, 1);
  ASSERT_TRUE(untitled.has_value());
  const DiscInfo info = DiscInfoFromRecord(*untitled, CddbMatch{"misc", 1, "", ""});
  EXPECT_EQ(info.artist, "");
  EXPECT_EQ(info.album, "Only Albumbum");
  EXPECT_EQ(info.genre, "misc");

  // Field copies are cut without splitting a UTF-8 sequence.
  EXPECT_EQ(CutToField(std::string(98, 'a') + "\xC3\xA9", kArtistFieldSize), std::string(98, 'a'));
  // 0xE9 is é in Latin-1 and becomes the two UTF-8 bytes C3 A9.
  EXPECT_EQ(Latin1ToUtf8("Caf\xE9"), "Caf\xC3\xA9");
}

}  // namespace
}  // namespace tonecast::cdaudio
