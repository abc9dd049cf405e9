/*
 * Checks the .cddb disc cache, which keeps one file per disc id and holds [CDINFO] and [MUSIC]
 * sections. It covers writing and reading back in either line ending, and how reading bounds
 * fields and title counts. It also covers the batch file of entries that each end in '*', and its
 * append, parse and rewrite steps.
 */
#include "app/cdaudio/DiscCache.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/cdaudio/CueTestFiles.h"

namespace tonecast::cdaudio {
namespace {

using testing::ScratchFolder;

// Reads the whole file byte for byte, so '\r' characters stay visible to the checks.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), {});
}

// The id 0x0a0b0c0d gives the name "0a0b0c0d.cddb": eight lowercase, zero-padded hex digits.
TEST(DiscCache, RoundTripInBothLineEndsWithOtherForAnEmptyGenre) {
  ScratchFolder folder;
  DiscInfo info;
  info.SetNames("Artist", "Album", "1999", "");
  info.AddTitle("One");
  info.AddTitle("Two\nlines");
  for (LineEnds ends : {LineEnds::kWindows, LineEnds::kUnix}) {
    ASSERT_TRUE(WriteDiscCache(folder.path(), 0x0a0b0c0d, info, GenreDefault::kOther, ends));
    const std::string text = FileText(folder.path() / "0a0b0c0d.cddb");
    // Windows line ends must put '\r' in the file, and Unix line ends none.
    EXPECT_EQ(text.find('\r') == std::string::npos, ends == LineEnds::kUnix);
    EXPECT_NE(text.find("[CDINFO]"), std::string::npos);
    DiscInfo read;
    ASSERT_TRUE(ReadDiscCache(folder.path(), 0x0a0b0c0d, read));
    EXPECT_EQ(read.artist, "Artist");
    EXPECT_EQ(read.album, "Album");
    EXPECT_EQ(read.year, "1999");
    EXPECT_EQ(read.genre, "Other");
    // The newline inside a title is read back as a space.
    EXPECT_EQ(read.titles, (std::vector<std::string>{"One", "Two lines"}));
  }
  DiscInfo missing;
  missing.AddTitle("stale");
  // A failed read also clears what the DiscInfo held before, so the stale title is gone.
  EXPECT_FALSE(ReadDiscCache(folder.path(), 0x12345678, missing));
  EXPECT_EQ(missing.TrackCount(), 0);
}

TEST(DiscCache, ReadingKeepsAnEmptyGenreAndBoundsTitles) {
  ScratchFolder folder;
  struct Case {
    std::string music;
    std::size_t titles;
  };
  std::string many = "Total = 5000\r\n";
  // Track numbers below 10 get a leading zero, as in "Track07".
  for (int i = 0; i < 120; ++i) many += "Track" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " = t\r\n";
  // "Total = 0" gives no titles even when a Track00 line is present, and a negative total gives
  // none. With Total 3 and Track01 missing, three titles are still read. A total of 5000 with 120
  // lines is capped at kMaxTitles.
  const std::vector<Case> cases = {{"Total = 0\r\nTrack00 = ignored\r\n", 0},
                                   {"Total = -3\r\n", 0},
                                   {"Total = 3\r\nTrack00 = a\r\nTrack02 = c\r\n", 3},
                                   {many, kMaxTitles}};
  for (const Case& c : cases) {
    // The ARITIST key fills the artist field, and the 150 characters are cut to kArtistFieldSize -
    // 1.
    folder.Write("00000001.cddb", "[CDINFO]\r\nARITIST = " + std::string(150, 'x') + "\r\nGENRE = \r\n[MUSIC]\r\n" + c.music);
    DiscInfo info;
    ASSERT_TRUE(ReadDiscCache(folder.path(), 1, info));
    EXPECT_EQ(info.titles.size(), c.titles) << c.music;
    EXPECT_EQ(info.genre, "");
    EXPECT_EQ(info.artist.size(), kArtistFieldSize - 1);
  }
}

TEST(DiscCache, BatchFileGainsEachEntryOnceAndRefusesHostileIds) {
  ScratchFolder folder;
  EXPECT_TRUE(AppendBatchEntry(folder.path(), "0a000101+1+150+12"));
  EXPECT_TRUE(AppendBatchEntry(folder.path(), "0b000202+1+150+13"));
  // Appending an entry that is already present adds nothing, so the file keeps two entries.
  EXPECT_TRUE(AppendBatchEntry(folder.path(), "0a000101+1+150+12"));
  EXPECT_EQ(FileText(folder.path() / kBatchFileName), "0a000101+1+150+12*0b000202+1+150+13*");
  // Whitespace around entries is trimmed, and "c+3" is dropped because no '*' ends it.
  EXPECT_EQ(ParseBatchEntries("  a+1*  b+2* \r\n c+3"), (std::vector<std::string>{"a+1", "b+2"}));
  // The id is the text before the first '+'.
  EXPECT_EQ(BatchEntryId("0a000101+1+150+12"), "0a000101");

  DiscInfo info;
  info.AddTitle("t");
  // An id is accepted only as exactly eight hex digits; path text, 7 or 9 digits, non-hex and
  // empty ids are all refused.
  for (const char* id : {"../../x", "0a00010", "0a0001011", "zzzzzzzz", ""}) {
    EXPECT_FALSE(WriteDiscCacheForId(folder.path(), id, info, GenreDefault::kAsFound)) << id;
  }
  // Uppercase hex is accepted and kept in the file name; with kAsFound an empty genre stays empty.
  EXPECT_TRUE(WriteDiscCacheForId(folder.path(), "0A000101", info, GenreDefault::kAsFound));
  EXPECT_NE(FileText(folder.path() / "0A000101.cddb").find("GENRE = \r\n"), std::string::npos);

  // Rewriting replaces the whole file, and an empty list leaves no entries.
  ASSERT_TRUE(RewriteBatchFile(folder.path(), {"0b000202+1+150+13"}));
  EXPECT_EQ(FileText(folder.path() / kBatchFileName), "0b000202+1+150+13*");
  ASSERT_TRUE(RewriteBatchFile(folder.path(), {}));
  EXPECT_TRUE(ReadBatchEntries(folder.path()).empty());
}

}  // namespace
}  // namespace tonecast::cdaudio
