// The language files and system profiles that ship in data.pkg.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/config/BuiltinStrings.h"
#include "app/config/FileProfile.h"
#include "app/config/LanguageFile.h"
#include "app/config/LanguageTranslation.h"
#include "tests/config/ScratchFolder.h"

namespace tonecast::config {
namespace {

// TONECAST_SOURCE_DIR is a build definition; these tests read the resource files straight from the
// source tree.
const std::filesystem::path kResources = std::filesystem::path(TONECAST_SOURCE_DIR) / "resources";

// Splits on '\n' only, so a '\r' before it stays in the line. A final newline adds no empty line,
// and an empty file gives no lines.
std::vector<std::string> LinesOf(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  const std::string text = testing::ReadFileText(file);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

TEST(ShippedLanguages, EveryTextOfTheBuiltInTableIsTranslated) {
  // English carries an empty language code; the other files carry their two-letter code.
  const std::pair<const char*, const char*> files[] = {{"English", ""}, {"German", "de"}, {"French", "fr"}};
  for (const auto& [name, code] : files) {
    // Each file is converted to UTF-8 first and must then declare the UTF-8 code page.
    const LanguageFile file = ParseLanguageLines(LanguageLinesToUtf8(LinesOf(kResources / "lang" / (std::string(name) + ".lang"))));
    EXPECT_EQ(file.language_code, code) << name;
    EXPECT_EQ(file.codepage, kUtf8CodePage) << name;
    std::set<uint32_t> ids;
    for (const LanguageEntry& entry : file.strings) ids.insert(entry.id);
    for (const BuiltinString& builtin : BuiltinStringTable()) {
      const std::string* text = FindLastEntry(file.strings, builtin.id);
      ASSERT_NE(text, nullptr) << name << " lacks id " << builtin.id;
      EXPECT_FALSE(text->empty()) << name << " id " << builtin.id;
      // Only English is compared word for word with the built-in table.
      if (std::string(name) == "English") {
        EXPECT_EQ(*text, builtin.text) << "id " << builtin.id;
      }
    }
    // Every built-in id was found above, so equal counts mean the file holds no extra ids.
    EXPECT_EQ(ids.size(), BuiltinStringTable().size()) << name << " has ids the program does not know";
  }
}

LanguageFile ShippedLanguage(const char* name) {
  return ParseLanguageLines(LanguageLinesToUtf8(LinesOf(kResources / "lang" / (std::string(name) + ".lang"))));
}

// A set drops repeats, so comparing key sets ignores order and duplicated ids.
std::set<uint32_t> KeysOf(const std::vector<LanguageEntry>& entries) {
  std::set<uint32_t> keys;
  for (const LanguageEntry& entry : entries) keys.insert(entry.id);
  return keys;
}

// English.lang lists every dialog text of the program (the desktop tests hold it
// to the live dialogs); German and French translate each of them, and translate
// the same menu commands and popups: a language that lacks one shows English there.
TEST(ShippedLanguages, DialogAndMenuEntriesAreComplete) {
  const LanguageFile english = ShippedLanguage("English");
  ASSERT_FALSE(english.dialogs.empty());
  EXPECT_TRUE(english.menus.empty()) << "English menus are the program's own texts";
  const LanguageFile german = ShippedLanguage("German");
  // German's menu ids serve as the reference set because English has none.
  ASSERT_FALSE(german.menus.empty());
  for (const char* name : {"German", "French"}) {
    const LanguageFile file = ShippedLanguage(name);
    for (const LanguageEntry& entry : english.dialogs) {
      const std::string* text = FindLastEntry(file.dialogs, entry.id);
      ASSERT_NE(text, nullptr) << name << " lacks dialog entry " << std::hex << entry.id;
      EXPECT_FALSE(text->empty()) << name << " dialog entry " << std::hex << entry.id;
      // A combo box's items are one text: the same number of items.
      EXPECT_EQ(SplitComboItems(*text).size(), SplitComboItems(entry.text).size()) << name << " " << std::hex << entry.id;
    }
    // Together with the loop above, this makes the dialog ids match English in both directions.
    EXPECT_EQ(KeysOf(file.dialogs), KeysOf(english.dialogs)) << name << " has dialog entries the program does not know";
    EXPECT_EQ(KeysOf(file.menus), KeysOf(german.menus)) << name << " and German translate different menu items";
    for (const LanguageEntry& entry : file.menus) EXPECT_FALSE(entry.text.empty()) << name << " " << std::hex << entry.id;
  }
}

TEST(ShippedProfiles, OnePerListedFormatAndAllLoad) {
  // Profiles whose file stem must equal their format; other profile files only need a listed
  // format.
  const std::set<std::string> named_after_format = {"aac", "ape", "flac", "ac3", "au", "m4a",
                                                    "mp2", "mp3", "ogg", "wav", "asf", "xwmv"};
  std::set<std::string> found;
  // Every file in the profile folder must load, so any stray file there fails the test.
  for (const auto& entry : std::filesystem::directory_iterator(kResources / "profile")) {
    FileProfile profile;
    ASSERT_TRUE(profile.Load(entry.path().string())) << entry.path();
    const std::string stem = entry.path().stem().string();
    found.insert(stem);
    EXPECT_TRUE(profile.IsSysProfile()) << stem;
    // IsListedFormat also covers profiles that are not named after a format.
    EXPECT_TRUE(IsListedFormat(profile.GetFormat())) << stem;
    if (named_after_format.contains(stem)) {
      EXPECT_EQ(profile.GetFormat(), stem);
    }
    EXPECT_FALSE(profile.MainValue("name_de").empty()) << stem;
    EXPECT_FALSE(profile.MainValue("name_fr").empty()) << stem;
    EXPECT_FALSE(profile.GetExtName().empty()) << stem;
    // Every key is an option of the table, and the arguments come out.
    EXPECT_EQ(profile.Records().size(), profile.Parameters().size()) << stem;
    EXPECT_EQ(profile.BuildArguments().find("-vol_factor"), std::string::npos) << stem;
  }
  // Each format-named profile must exist, not merely be correct when present.
  for (const std::string& format : named_after_format) EXPECT_TRUE(found.contains(format)) << format;
}

// Lossless means lossless: the shipped lossless profiles keep the source's rate and
// channels unless the user chooses otherwise.
TEST(ShippedProfiles, LosslessProfilesKeepTheSourceRateAndChannels) {
  for (const char* name : {"flac", "ape"}) {
    FileProfile profile;
    // Loads by explicit path, so a missing flac.pf or ape.pf fails here.
    ASSERT_TRUE(profile.Load((kResources / "profile" / (std::string(name) + ".pf")).string())) << name;
    const std::string arguments = profile.BuildArguments();
    EXPECT_EQ(arguments.find("-ar"), std::string::npos) << name << ": " << arguments;
    EXPECT_EQ(arguments.find("-ac"), std::string::npos) << name << ": " << arguments;
    // SetValue accepts ar, so the option exists and emits nothing until set; once set it appears
    // with the value in double quotes.
    ASSERT_TRUE(profile.SetValue("ar", "44100"));
    EXPECT_NE(profile.BuildArguments().find("-ar \"44100\""), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace tonecast::config
