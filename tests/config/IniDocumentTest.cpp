/*
 * Tests the INI handling in two layers: ini:: helpers that work on a vector of lines, and
 * ReadIniString, ReadIniInt and WriteIniString, which work on documents by path. Lines split only
 * at CRLF; section names match exactly, while keys match regardless of case. SetKey replaces an
 * existing key, or inserts a new key right below its header, or adds a new section at the end. The
 * fixture packs a normal profile and a junk profile into a data package; writes go to a user file
 * beside it, and the package is never written.
 */
#include "app/config/IniDocument.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/config/ResourceFolders.h"

namespace tonecast::config {
namespace {

using testing::ResourceFolders;

TEST(IniText, SplitsAtCarriageReturnLineFeedOnly) {
  // A lone \n or \r stays inside its line; a final CRLF adds no empty last line, but an empty line
  // between two others is kept.
  EXPECT_EQ(ini::SplitLines("a\r\nb\r\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ini::SplitLines("a\r\n\r\nrest"), (std::vector<std::string>{"a", "", "rest"}));
  EXPECT_EQ(ini::SplitLines("a\nb\rc"), (std::vector<std::string>{"a\nb\rc"}));
  EXPECT_TRUE(ini::SplitLines("").empty());
}

TEST(IniText, FindsSectionsExactlyAndKeysIgnoringCase) {
  const std::vector<std::string> lines = {
      "[main]", "Name=wrong section", "[Main]", "  Name   =  Rock  ", "name=second", "\"Q\"=x",
      "Quoted= \"\"Jazz\"\" ", "=empty key", "N", "[Other]", "Genre=Pop"};
  // "[main]" at index 0 differs in case, so the match is "[Main]" at 2, and a trailing blank also
  // prevents a match.
  ASSERT_EQ(ini::FindSection(lines, "Main"), 2u);
  EXPECT_FALSE(ini::FindSection(lines, "MAIN "));
  struct Case {
    const char* key;
    std::optional<std::size_t> line;
    const char* value;
  };
  // Searching from the header at 2, the first matching key wins (3 over "name=second" at 4); "Nam"
  // does not match as a prefix; "Genre" lies past the next header and is not found; quotes in a
  // key are matched as written, while the quotes around a value are stripped.
  const Case cases[] = {
      {"Name", 3, "Rock"},        {"NAME", 3, "Rock"},   {"Quoted", 6, "Jazz"},
      {"", 7, "empty key"},       {"Genre", {}, ""},     {"Nam", {}, ""},
      {"\"Q\"", 5, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::optional<std::size_t> line = ini::FindKey(lines, 2, c.key);
    EXPECT_EQ(line, c.line);
    if (line) {
      EXPECT_EQ(ini::ValueOf(lines[*line]), c.value);
    }
  }
  EXPECT_EQ(ini::ValueOf("Name=Rock"), "Rock");
  EXPECT_EQ(ini::ValueOf("\tName\t=\tRock\t"), "Rock");
  EXPECT_TRUE(ini::IsSectionHeader("[x]"));
  // A header needs a non-empty name and "[" in the first column.
  EXPECT_FALSE(ini::IsSectionHeader("[]"));
  EXPECT_FALSE(ini::IsSectionHeader(" [x]"));
}

TEST(IniText, SettingAKeyReplacesItOrPutsItBelowItsHeader) {
  std::vector<std::string> lines = {"[Main]", "name=Old", "Other=1", "[Parameter]", "ab=128"};
  ini::SetKey(lines, "Main", "Name", "New");       // the existing line, whatever its case
  ini::SetKey(lines, "Parameter", "ar", "44100");  // new: right below the header
  ini::SetKey(lines, "Extra", "Key", "x");         // new section: at the end
  ini::SetKey(lines, "Extra", "Second", "y");
  // Lines written anew take " = " and the spelling of the key given; because each new key goes
  // directly below the header, "Second" ends up above "Key".
  EXPECT_EQ(lines, (std::vector<std::string>{"[Main]", "Name = New", "Other=1", "[Parameter]", "ar = 44100",
                                             "ab=128", "[Extra]", "Second = y", "Key = x"}));
  EXPECT_EQ(ini::JoinLines({"a", "b"}), "a\r\nb\r\n");
  // Each line, the last one included, ends with the separator, which is CRLF unless another is
  // given.
  EXPECT_EQ(ini::JoinLines({"a"}, "\n"), "a\n");
}

TEST(IniText, IntegersReadAsDecimalOrHexadecimal) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  const Case cases[] = {
      {"42", 42},          {" 42 ", 42},         {"12abc", 12},       {"abc", 0},
      {"-7", -7},          {"0x1F", 31},         {"0X1f", 31},        {"10x2", 16},
      {"0xFFFFFFFF", -1},  {"99999999999", INT32_MAX},               {"-99999999999", INT32_MIN},
      {"", 0},
  };
  // Leading blanks are skipped and reading stops at the first character that does not fit;
  // "0x"/"0X" selects hexadecimal; 0xFFFFFFFF wraps to -1, while decimal overflow clamps to
  // INT32_MAX or INT32_MIN.
  for (const Case& c : cases) EXPECT_EQ(ini::ParseIniInt(c.text), c.value) << c.text;
}

class IniDocumentTest : public ::testing::Test {
 protected:
  ResourceFolders folders_;
  // Members are initialized in the order they are declared, so folders_ exists before p_ reads
  // Program(), and p_ exists before mine_ uses it.
  std::string p_ = folders_.Program();
  std::string mine_ = p_ + "/profile/user/Mine.pf";

  void SetUp() override {
    std::string junk = "[Main]\r\n";
    // The line with NUL and 0xFF bytes and the 1 MiB key come before the real keys, so the reader
    // has to get past both to find them.
    junk += std::string("\0\x01\xff=\xfe", 5) + "\r\n";
    junk += std::string(1 << 20, 'L') + "=long\r\n";
    junk += "Bitrate = 0x80\r\nFormat=\"mp3\"\r\n";
    folders_.MakeDataPackage({{"profile/mp3.pf", "[Main]\r\nFormat = mp3\r\nBitrate=128\r\n[Audio]\r\nRate=44100"},
                              {"profile/junk.pf", junk}});
  }

  std::string Read(const std::string& section, const std::string& key, const std::string& path,
                   std::size_t buffer_size = 260) {
    std::string value;
    // Missing keys and missing documents return the default "default".
    ReadIniString(section, key, "default", value, buffer_size, path);
    return value;
  }
};

TEST_F(IniDocumentTest, ReadsFromTheDataPackage) {
  EXPECT_EQ(Read("Main", "format", p_ + "/profile/mp3.pf"), "mp3");
  EXPECT_EQ(ReadIniInt("Main", "Bitrate", 0, p_ + "/profile/mp3.pf"), 128);
  EXPECT_EQ(ReadIniInt("Audio", "Rate", 0, p_ + "/profile/mp3.pf"), 44100);
  EXPECT_EQ(ReadIniInt("Audio", "Bitrate", -1, p_ + "/profile/mp3.pf"), -1);
  EXPECT_EQ(Read("Main", "Missing", p_ + "/profile/mp3.pf"), "default");
  EXPECT_EQ(Read("Main", "Format", p_ + "/profile/none.pf"), "default");
  EXPECT_EQ(ReadIniInt("Main", "Bitrate", 5, "/nowhere/profile/mp3.pf"), 5);
}

TEST_F(IniDocumentTest, BufferSizeBoundsTheValue) {
  std::string value;
  // The return value is 3 in both calls; with a 4-byte buffer the value "mp3" is given in full,
  // while with a 3-byte buffer the value given is the default, cut short.
  EXPECT_EQ(ReadIniString("Main", "Format", "dflt", value, 4, p_ + "/profile/mp3.pf"), 3u);
  EXPECT_EQ(value, "mp3");
  EXPECT_EQ(ReadIniString("Main", "Format", "dflt", value, 3, p_ + "/profile/mp3.pf"), 3u);
  EXPECT_EQ(value, "df");  // the default, cut to the buffer
  // A missing key returns 0 and the full default.
  EXPECT_EQ(ReadIniString("Main", "Nothing", "dflt", value, 260, p_ + "/profile/mp3.pf"), 0u);
  EXPECT_EQ(value, "dflt");
}

TEST_F(IniDocumentTest, BinaryJunkAndOverlongLinesDoNotStopTheReader) {
  const std::string junk = p_ + "/profile/junk.pf";
  EXPECT_EQ(Read("Main", "Format", junk), "mp3");
  EXPECT_EQ(ReadIniInt("Main", "Bitrate", 0, junk), 128);
  // The 1 MiB key is still found, without regard to case, once the buffer is large enough.
  EXPECT_EQ(Read("Main", std::string(1 << 20, 'l'), junk, 1 << 21), "long");
}

TEST_F(IniDocumentTest, WritesPutNewKeysRightUnderTheirSection) {
  ASSERT_TRUE(WriteIniString("Main", "Format", "mp3", mine_));
  ASSERT_TRUE(WriteIniString("Main", "Bitrate", "192", mine_));
  ASSERT_TRUE(WriteIniString("Audio", "Rate", "48000", mine_));
  // "main" creates a separate section at the end, while "FORMAT" replaces the existing Format line
  // and takes the new spelling.
  ASSERT_TRUE(WriteIniString("main", "Other", "x", mine_));  // sections are case-sensitive
  ASSERT_TRUE(WriteIniString("Main", "FORMAT", "ogg", mine_));  // keys are not
  EXPECT_EQ(ReadMember(mine_), "[Main]\r\nBitrate = 192\r\nFORMAT = ogg\r\n[Audio]\r\nRate = 48000\r\n"
                               "[main]\r\nOther = x\r\n");
  EXPECT_EQ(Read("Main", "format", mine_), "ogg");
  EXPECT_EQ(ReadIniInt("Main", "bitrate", 0, mine_), 192);
  // Line breaks would make lines of their own: refused.
  EXPECT_FALSE(WriteIniString("Main", "Format", "a\r\n[Evil]", mine_));
  // The refused write left the earlier value in place.
  EXPECT_EQ(Read("Main", "Format", mine_), "ogg");
}

TEST_F(IniDocumentTest, NewKeyInAnExistingSectionGoesDirectlyUnderItsHeader) {
  ASSERT_TRUE(WriteMember(mine_, "[Main]\r\nName=Rock\r\n[Audio]\r\nRate=1"));
  ASSERT_TRUE(WriteIniString("Main", "Format", "flac", mine_));
  // The document was stored without a final CRLF, yet after the rewrite every line ends with CRLF.
  EXPECT_EQ(ReadMember(mine_), "[Main]\r\nFormat = flac\r\nName=Rock\r\n[Audio]\r\nRate=1\r\n");
}

TEST_F(IniDocumentTest, DataPackageIsNeverWrittenAndStaysAsRead) {
  EXPECT_FALSE(WriteIniString("Main", "Format", "wav", p_ + "/profile/mp3.pf"));
  EXPECT_EQ(Read("Main", "Format", p_ + "/profile/mp3.pf"), "mp3");
  // Writing to a path inside the package fails and creates no user package.
  EXPECT_FALSE(std::filesystem::exists(folders_.UserPackage()));
}

TEST_F(IniDocumentTest, SeveralThreadsReadAndWrite) {
  constexpr int kWrites = 20;
  std::atomic<bool> writing{true};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&, r] {
      while (writing.load()) {
        // Alternate documents so that the held one changes under the other threads.
        const std::string path = p_ + (r % 2 ? "/profile/mp3.pf" : "/profile/junk.pf");
        std::string value;
        ReadIniString("Main", "Format", "", value, 260, path);
        if (value != "mp3") ++wrong;
        const std::int32_t count = ReadIniInt("Main", "Count", -1, mine_);
        // -1 is allowed because a read before the first write finds no Count key; any other value
        // must be one of the written 0 to 19.
        if (count < -1 || count >= kWrites) ++wrong;
      }
    });
  }
  // Three readers loop until writing is cleared, reading the package documents and Count while
  // this thread writes Count 0 to 19.
  for (int i = 0; i < kWrites; ++i) EXPECT_TRUE(WriteIniString("Main", "Count", std::to_string(i), mine_));
  writing = false;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong.load(), 0);
  // The last write wins, so Count reads 19.
  EXPECT_EQ(ReadIniInt("Main", "Count", -1, mine_), kWrites - 1);
}

}  // namespace
}  // namespace tonecast::config
