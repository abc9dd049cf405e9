// Disc names: ISO 9660 identifiers within ECMA-119 (d-characters, 30 bytes with
// ".;1"), Joliet names without forbidden characters and within 64 UTF-16 units,
// both unique in their folder; the labels shortened to fit.
#include "app/cdaudio/DiscNames.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

namespace tonecast::cdaudio {
namespace {

// Each name goes through MakeFolderNames alone, so no uniqueness suffix applies. On the ISO side,
// letters are upper-cased and other characters become "_", and only the last dot separates the
// extension. Folders get no ".;1". Joliet keeps case and spaces.
TEST(DiscNames, SingleNamesFollowEachNamespace) {
  struct Case {
    const char* source;
    bool directory;
    const char* iso;
    const char* joliet;
  };
  // In these cases, "README" with no extension still gets "." before ";1", and the extension is
  // cut to 8 characters. The emoji becomes one "_" in both names. The 0xFF byte becomes one "_" in
  // ISO and U+FFFD in Joliet.
  const Case cases[] = {
      {"hello world.txt", false, "HELLO_WORLD.TXT;1", "hello world.txt"},
      {"README", false, "README.;1", "README"},
      {".bashrc", false, "_BASHRC.;1", ".bashrc"},
      {"archive.tar.gz", false, "ARCHIVE_TAR.GZ;1", "archive.tar.gz"},
      {"file.averylongextension", false, "FILE.AVERYLON;1", "file.averylongextension"},
      {"my.folder", true, "MY_FOLDER", "my.folder"},
      {"Привет.txt", false, "______.TXT;1", "Привет.txt"},
      {"what?*:;\\.txt", false, "WHAT_____.TXT;1", "what_____.txt"},
      {"\xF0\x9F\x8E\xB5 tune.mp3", false, "__TUNE.MP3;1", "_ tune.mp3"},
      {"bad\xFFutf8.txt", false, "BAD_UTF8.TXT;1", "bad\xEF\xBF\xBDutf8.txt"},
      {"A file name that is clearly longer than thirty characters.txt", false,
       "A_FILE_NAME_THAT_IS_CLEA.TXT;1", "A file name that is clearly longer than thirty characters.txt"},
      {"a folder name that is clearly longer than thirty", true, "A_FOLDER_NAME_THAT_IS_CLEARLY_", "a folder name that is clearly longer than thirty"},
  };
  for (const Case& c : cases) {
    const std::vector<DiscName> names = MakeFolderNames({NameRequest{c.source, c.directory}});
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].iso, c.iso) << c.source;
    EXPECT_EQ(names[0].joliet, c.joliet) << c.source;
    // The two long names land exactly on the limit: a 24-character stem plus ".TXT;1" is 30, and
    // the folder is cut to 30.
    EXPECT_LE(names[0].iso.size(), kIsoIdentifierMaxBytes);
  }
}

TEST(DiscNames, LongJolietNamesKeepTheirExtensionWithin64Units) {
  // 70 + 5 is 75 units, so the stem is cut to 59 and the ".flac" extension is kept, giving 64.
  const std::string stem(70, 'x');
  // "ж" is 2 bytes in UTF-8 but one UTF-16 unit, so this 81-unit folder name is cut to 64 units,
  // not 64 bytes.
  const auto names = MakeFolderNames({{stem + ".flac", false}, {"ж" + std::string(80, 'y'), true}});
  EXPECT_EQ(names[0].joliet, std::string(59, 'x') + ".flac");
  EXPECT_EQ(Utf16Units(names[1].joliet), kJolietNameMaxUnits);
  // Two bytes are taken so the whole Cyrillic letter is checked as surviving the cut.
  EXPECT_EQ(names[1].joliet.substr(0, 2), "ж");
}

TEST(DiscNames, NamesStayUniqueInTheirFolderAfterCutting) {
  std::vector<NameRequest> requests;
  const std::string longStem = "A file name that is clearly longer than thirty characters";
  // These twelve names differ only after the ISO 30-byte cut point, so they collide there.
  for (int i = 0; i < 12; ++i) requests.push_back({longStem + " " + std::to_string(i) + ".txt", false});
  requests.push_back({"a.txt", false});
  // "a.txt" and "A.txt" match on the ISO side, and also in Joliet once case is folded.
  requests.push_back({"A.txt", false});
  requests.push_back({"a_txt", true});
  // These two names differ only in their 71st character, which the 64-unit Joliet cut removes.
  requests.push_back({std::string(70, 'z') + "1", true});
  requests.push_back({std::string(70, 'z') + "2", true});
  const std::vector<DiscName> names = MakeFolderNames(requests);
  std::set<std::string> iso;
  std::set<std::string> jolietFolded;
  for (const DiscName& name : names) {
    EXPECT_LE(name.iso.size(), kIsoIdentifierMaxBytes) << name.iso;
    EXPECT_LE(Utf16Units(name.joliet), kJolietNameMaxUnits) << name.joliet;
    EXPECT_TRUE(iso.insert(name.iso).second) << name.iso;
    std::string folded = name.joliet;
    // Joliet uniqueness is checked case-insensitively, with ASCII-only folding.
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(jolietFolded.insert(folded).second) << name.joliet;
  }
  // Suffixes take stem characters so the name stays at 30 bytes: 24 stem characters, then 22 +
  // "_2", then 21 + "_12".
  EXPECT_EQ(names[0].iso, "A_FILE_NAME_THAT_IS_CLEA.TXT;1");
  EXPECT_EQ(names[1].iso, "A_FILE_NAME_THAT_IS_CL_2.TXT;1");
  EXPECT_EQ(names[11].iso, "A_FILE_NAME_THAT_IS_C_12.TXT;1");
  // Index 13 is "A.txt", which clashes with "a.txt" in Joliet and gets "~2" before its extension.
  EXPECT_EQ(names[13].joliet, "A~2.txt");
}

// The ISO label is cut to 32 characters. The Joliet label is cut to 16 characters even in
// Cyrillic, keeping a trailing space. An empty source gives "CDROM".
TEST(DiscNames, LabelsAreShortenedToFit) {
  EXPECT_EQ(IsoVolumeLabel("My Holiday Photos from the Summer of 2026!"), "MY_HOLIDAY_PHOTOS_FROM_THE_SUMME");
  EXPECT_EQ(JolietVolumeLabel("My Holiday Photos from the Summer of 2026!"), "My Holiday Photo");
  EXPECT_EQ(JolietVolumeLabel("Привет мир, как дела"), "Привет мир, как ");
  EXPECT_EQ(IsoVolumeLabel(""), "CDROM");
}

}  // namespace
}  // namespace tonecast::cdaudio
