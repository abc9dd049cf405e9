/*
 * Checks the SubRip subtitle reader against sample files. ParseSubRip turns a whole file into
 * timed entries or fails, ParseSubRipTime reads one time stamp, and SubtitleTrack answers which
 * entry covers a given time. Each parse case is fed in whole, and its entries are compared field
 * by field in order. The size test builds files line by line to probe the line and byte bounds.
 * The lookup test makes a fixed sequence of Find calls because the track keeps a cursor between
 * them, so their order matters.
 */
#include "filters/captionfx/SubRipTrack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonecast::captionfx {
namespace {

struct ParseCase {
  std::string label;
  std::string file;
  std::vector<SubtitleEntry> expected;
};

TEST(SubRipTrackTest, ParsesEntriesFromTheFilesPeopleWrite) {
  const std::string overlong(10000, 'x');
  const std::vector<ParseCase> cases = {
      {"LF lines", "1\n00:00:01,500 --> 00:00:03,000\nHello\n\n", {{1500, 3000, "Hello"}}},
      {"CRLF lines, text lines joined with one blank",
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nfirst line\r\nsecond line\r\n\r\n2\r\n00:01:00,250 --> 01:00:00,000\r\nnext",
       {{1000, 2000, "first line second line"}, {60250, 3600000, "next"}}},
      {"missing numbers start an entry at each timing",
       "00:00:01,000 --> 00:00:02,000\nA\n00:00:03,000 --> 00:00:04,000\nB\n",
       {{1000, 2000, "A"}, {3000, 4000, "B"}}},
      {"a later entry with the same number replaces the earlier",
       "1\n00:00:01,000 --> 00:00:02,000\nold\n2\n00:00:05,000 --> 00:00:06,000\nkept\n1\n00:00:03,000 --> 00:00:04,000\nnew\n",
       {{3000, 4000, "new"}, {5000, 6000, "kept"}}},
      {"an overlong line is kept whole", "1\n00:00:01,000 --> 00:00:02,000\n" + overlong, {{1000, 2000, overlong}}},
      {"byte order mark and blanks around the times", "\xEF\xBB\xBF" "7\n 00:00:01,000  -->  00:00:02,5xx \nA\n",
       {{1000, 2005, "A"}}},
      {"Windows-1252 text becomes UTF-8", "1\n00:00:01,000 --> 00:00:02,000\ncaf\xE9 \x80\n", {{1000, 2000, "caf\xC3\xA9 \xE2\x82\xAC"}}},
      {"text before any timing is not an entry's", "stray\n1\n00:00:01,000 --> 00:00:02,000\nA", {{1000, 2000, "A"}}},
  };
  for (const auto& test : cases) {
    const auto entries = ParseSubRip(test.file);
    // The result is tested for truth before it is dereferenced; the size test shows that an empty
    // file, or one over either bound, gives a false result.
    ASSERT_TRUE(entries) << test.label;
    ASSERT_EQ(entries->size(), test.expected.size()) << test.label;
    for (size_t i = 0; i < test.expected.size(); ++i) {
      EXPECT_EQ((*entries)[i].start_ms, test.expected[i].start_ms) << test.label << " entry " << i;
      EXPECT_EQ((*entries)[i].end_ms, test.expected[i].end_ms) << test.label << " entry " << i;
      EXPECT_EQ((*entries)[i].text, test.expected[i].text) << test.label << " entry " << i;
    }
  }
}

// Writes entries as a number line, a timing line and a text line, counting only the non-blank
// lines, so it can stop partway through an entry; 4 lines give "1", its timing, "text", then a
// bare "2".
std::string FileOfLines(size_t non_empty_lines) {
  std::string file;
  size_t lines = 0;
  for (int number = 1; lines < non_empty_lines; ++number) {
    file += std::to_string(number) + "\n";
    if (++lines == non_empty_lines) break;
    file += "00:00:01,000 --> 00:00:02,000\n";
    if (++lines == non_empty_lines) break;
    file += "text\n\n";
    ++lines;
  }
  return file;
}

TEST(SubRipTrackTest, FeatureLengthFilesLoadAndTheLineBoundHolds) {
  // 5002 = 3 × 1667 + 1, so the file ends on a bare number 1668 after 1667 full entries, and 1668
  // entries are expected.
  const auto feature = ParseSubRip(FileOfLines(5002));
  ASSERT_TRUE(feature);
  EXPECT_EQ(feature->size(), 1668u);
  // FileOfLines does not count its blank separator lines, so this pair passes only if the bound
  // counts non-blank lines.
  EXPECT_TRUE(ParseSubRip(FileOfLines(kMaxSubRipLines)));
  EXPECT_FALSE(ParseSubRip(FileOfLines(kMaxSubRipLines + 1)));
  EXPECT_FALSE(ParseSubRip(""));
  EXPECT_FALSE(ParseSubRip(std::string(kMaxSubRipBytes + 1, 'a')));
}

TEST(SubRipTrackTest, TimesAreReadFieldByField) {
  // 1 h + 2 min + 3 s + 456 ms = 3600000 + 120000 + 3000 + 456.
  EXPECT_EQ(ParseSubRipTime("01:02:03,456"), 3723456);
  // The digits after the comma are taken as a count of milliseconds rather than a decimal
  // fraction, so ",5" adds 5, not 500.
  EXPECT_EQ(ParseSubRipTime("00:00:01,5"), 1005);
  EXPECT_EQ(ParseSubRipTime("garbage"), 0);
  // Each oversized field comes back capped: hours, minutes and seconds at 1,000,000,000 and
  // milliseconds at 999. The sum still fits in 64 bits.
  EXPECT_EQ(ParseSubRipTime("99999999999999:99999999999:9999999999,9999"), 1'000'000'000LL * 3600000 +
                                                                              1'000'000'000LL * 60000 +
                                                                              1'000'000'000LL * 1000 + 999);
}

TEST(SubRipTrackTest, LookupMovesForwardOnly) {
  std::vector<SubtitleEntry> entries;
  // Entry i spans i*1000 to i*1000+500 ms; entry 1 is then widened to 1500–3000 so that it ends
  // exactly at a later query.
  for (int i = 0; i < 12; ++i) entries.push_back({i * 1000LL, i * 1000LL + 500, "entry " + std::to_string(i)});
  entries[1] = {1500, 3000, "entry 1"};
  SubtitleTrack track;
  track.Replace(entries);
  EXPECT_EQ(track.Find(0), nullptr) << "time 0 shows nothing, even for an entry from 0";
  ASSERT_NE(track.Find(1500), nullptr);
  EXPECT_EQ(track.Find(1500)->text, "entry 1");
  // 3000 is entry 1's end, so an end time counts as inside the entry.
  EXPECT_EQ(track.Find(3000)->text, "entry 1");
  ASSERT_NE(track.Find(10200), nullptr);
  EXPECT_EQ(track.Find(10200)->text, "entry 10");
  EXPECT_EQ(track.Find(10700), nullptr) << "between entries";
  ASSERT_NE(track.Find(10300), nullptr) << "a miss leaves the cursor where it was";
  // 3200 lies inside entry 3 (3000–3500), yet the cursor already sits at entry 10, so nothing is
  // found.
  EXPECT_EQ(track.Find(3200), nullptr) << "entry 3 lies behind the last match";
  EXPECT_EQ(track.Find(11000)->text, "entry 11");
}

}  // namespace
}  // namespace tonecast::captionfx
