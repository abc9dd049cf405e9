/*
 * Drives LanguageManager over a data package that each test writes through ResourceFolders.
 * Settings live in a scratch folder, so a test can tell whether the "language" key was written.
 * SetUp supplies three language files with different encodings and line endings, plus one file
 * that is not a language. The tests cover choosing by name and by menu command, fallback to
 * English or to the built-in texts, localised paths, lookups during language changes, and how
 * dialogs and nested menus take their translations.
 */
#include "app/config/LanguageManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "app/config/BuiltinStrings.h"
#include "app/config/LanguageTranslation.h"
#include "app/config/SettingsStore.h"
#include "tests/config/ResourceFolders.h"

namespace tonecast::config {
namespace {

using testing::ResourceFolders;
using testing::ScratchFolder;

class LanguageManagerTest : public ::testing::Test {
 protected:
  ResourceFolders folders_;
  ScratchFolder settings_folder_;
  // Members are built in declaration order, so the settings store and the folders already exist
  // when manager_ takes a pointer to the one and the program path of the other.
  SettingsStore settings_{settings_folder_ / "settings.keys"};
  LanguageManager manager_{&settings_, folders_.Program()};

  void SetUp() override {
    // German.lang starts with a BOM, so it is read as UTF-8 despite its CODEPAGE line. Legacy.lang
    // has no CODEPAGE line and is read as Windows-1252. readme.txt is not listed as a language.
    folders_.MakeDataPackage({
        {"lang/", ""},
        {"lang/English.lang", "CODEPAGE=65001\nLANGCODE=\n#0096# \"Rename it\"\n"},
        {"lang/German.lang",
         "\xEF\xBB\xBF" "CODEPAGE=1252\r\nLANGCODE=de\r\nCHARSET=0\r\n#0096# \"Profil umbenennen\"\r\n"
         "#M8004# \"&Öffnen\"\r\n#D00650000# \"Einstellungen\"\r\n#D00650066# \"Ja\\nNein\"\r\n"
         "#0001# \"Gut\"\r\n"},
        {"lang/Legacy.lang", "LANGCODE=xx\n#0096# \"Gr\xF6\xDF" "e\"\n"},
        {"lang/readme.txt", "not a language"},
    });
  }
};

TEST_F(LanguageManagerTest, ListsSetsAndFallsBack) {
  // The name matches the file name whatever its case, and the current language is reported in the
  // file's own spelling.
  manager_.Initialise("german");
  EXPECT_EQ(manager_.AvailableLanguages(), (std::vector<std::string>{"English", "German", "Legacy"}));
  EXPECT_EQ(manager_.GetCurrentLanguage(), "German");
  EXPECT_EQ(manager_.GetString(150), "Profil umbenennen");
  EXPECT_EQ(manager_.GetString(153), BuiltinText(153));  // not translated: built-in English
  EXPECT_EQ(manager_.GetMenuText(0x8004), "&Öffnen");
  // 0x8004 exists only in the menu table, and the string lookup does not see that table, so the
  // result is empty.
  EXPECT_EQ(manager_.GetString(0x8004), "");
  EXPECT_EQ(manager_.GetLanguageCode(), "de");
  EXPECT_EQ(manager_.GetCharset(), 0);

  // Windows-1252 without a CODEPAGE line.
  ASSERT_TRUE(manager_.SetLanguage("Legacy"));
  EXPECT_EQ(manager_.GetString(150), "Größe");

  // Loading alone neither falls back nor writes the setting: the built-in texts answer.
  EXPECT_FALSE(manager_.LoadLanguage("Klingon"));
  // The failed load leaves the built-in texts in place, not the German entries loaded before, and
  // the settings file is never created.
  EXPECT_EQ(manager_.GetString(150), BuiltinText(150));
  EXPECT_FALSE(std::filesystem::exists(settings_.KeyFilePath()));
  ASSERT_TRUE(manager_.LoadLanguage("GERMAN"));
  EXPECT_EQ(manager_.GetCurrentLanguage(), "German");
  EXPECT_EQ(manager_.GetString(150), "Profil umbenennen");

  // An unknown language falls back to English and says so in the setting.
  EXPECT_TRUE(manager_.SetLanguage("Klingon"));
  // SetLanguage returns true because the fallback load succeeded. English.lang has no CHARSET
  // line, so the default charset 1 applies.
  EXPECT_EQ(manager_.GetCurrentLanguage(), "English");
  EXPECT_EQ(manager_.GetString(150), "Rename it");
  EXPECT_EQ(manager_.GetCharset(), 1);
  EXPECT_EQ(settings_.ReadString("language", ""), "English");
}

TEST_F(LanguageManagerTest, LanguageMenuChecksTheCurrentLanguage) {
  manager_.Initialise("GERMAN");
  const auto menu = manager_.LanguageMenu();
  ASSERT_EQ(menu.size(), 3u);
  // Commands follow the order of AvailableLanguages from 11001, so English is 11001, German 11002
  // and Legacy 11003; 11004 matches no language and is refused.
  EXPECT_EQ(menu[0].command, 11001u);
  EXPECT_EQ(menu[1].name, "German");
  EXPECT_TRUE(menu[1].checked);
  EXPECT_FALSE(menu[0].checked);
  EXPECT_FALSE(manager_.ChooseLanguage(11004));
  ASSERT_TRUE(manager_.ChooseLanguage(11001));
  EXPECT_EQ(manager_.GetCurrentLanguage(), "English");
  EXPECT_EQ(settings_.ReadString("language", ""), "English");
  EXPECT_TRUE(manager_.LanguageMenu()[0].checked);
}

TEST_F(LanguageManagerTest, WithoutAnyFileTheBuiltInTextsServe) {
  folders_.MakeDataPackage({{"profile/", ""}});
  manager_.Initialise("German");
  EXPECT_TRUE(manager_.AvailableLanguages().empty());
  EXPECT_EQ(manager_.GetString(150), BuiltinText(150));
  EXPECT_TRUE(manager_.GetLanguageCode().empty());
}

TEST_F(LanguageManagerTest, LocalisedPaths) {
  // This package replaces the one from SetUp. Here German.lang only sets the code "de", and no
  // English file exists.
  folders_.MakeDataPackage({{"skin/Default/skin.ini", "x"}, {"skin/Default/skin_de.ini", "y"},
                            {"lang/German.lang", "LANGCODE=de\n"}});
  const std::string skin = folders_.Program() + "/Skin/Default/skin.ini";
  const std::string other = folders_.Program() + "/Skin/Default/other.ini";
  manager_.Initialise("English");  // no English file: no code
  EXPECT_EQ(manager_.LocalizedPath(skin, true), skin);
  manager_.SetLanguage("German");
  // With the code "de", "_de" goes before the extension. With the second argument true, the
  // localised path is returned only if it exists, so other.ini stays as it is; with false it is
  // built regardless.
  EXPECT_EQ(manager_.LocalizedPath(skin, true), folders_.Program() + "/Skin/Default/skin_de.ini");
  EXPECT_EQ(manager_.LocalizedPath(other, true), other);
  EXPECT_EQ(manager_.LocalizedPath(other, false), folders_.Program() + "/Skin/Default/other_de.ini");
  // The dot belongs to a folder name, not to the file name, so "_de" is appended at the end.
  EXPECT_EQ(manager_.LocalizedPath("/a.b/help", false), "/a.b/help_de");
}

TEST_F(LanguageManagerTest, LookupsWhileTheLanguageChanges) {
  manager_.Initialise("German");
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop.load()) {
      const std::string text = manager_.GetString(150);
      // Every read must return one whole text: the German text, the English text, or the built-in
      // text, which this test also accepts.
      EXPECT_TRUE(text == "Profil umbenennen" || text == "Rename it" || text == BuiltinText(150)) << text;
      (void)manager_.GetLanguageCode();
    }
  });
  for (int i = 0; i < 20; ++i) manager_.SetLanguage(i % 2 == 0 ? "English" : "German");
  stop = true;
  reader.join();
}

struct FakeDialog : TranslatableDialog {
  std::string caption = "Settings";
  std::vector<DialogControl> controls{{1, ControlKind::kOther}, {101, ControlKind::kEdit},
                                      {102, ControlKind::kComboBox}, {103, ControlKind::kOther}};
  std::map<int, std::string> texts;
  std::map<int, std::vector<std::string>> combos;
  void SetCaption(const std::string& text) override { caption = text; }
  std::vector<DialogControl> Controls() const override { return controls; }
  void SetControlText(int id, const std::string& text) override { texts[id] = text; }
  void SetComboItems(int id, const std::vector<std::string>& items) override { combos[id] = items; }
};

struct FakeMenu : TranslatableMenu {
  struct Item {
    uint32_t command = 0;
    std::unique_ptr<FakeMenu> submenu;
    std::string text;
  };
  std::vector<Item> items;
  int ItemCount() const override { return static_cast<int>(items.size()); }
  TranslatableMenu* Submenu(int i) override { return items[i].submenu.get(); }
  uint32_t CommandId(int i) const override { return items[i].command; }
  void SetItemText(int i, const std::string& text) override { items[i].text = text; }
};

TEST_F(LanguageManagerTest, DialogAndMenuRules) {
  manager_.SetLanguageFromLines("Test", {"CODEPAGE=65001", "#D00650000# \"Einstellungen\"", "#D00650066# \"A\\nB\\nC\"",
                                         "#D00650065# \"edit boxes keep their text\"", "#0001# \"Gut\"",
                                         "#M00640000# \"&Datei\"", "#M00640001# \"&Prüfen\"",
                                         "#M8004# \"&Öffnen\"", "#M00640002# \"&Hilfe\""});
  FakeDialog dialog;
  // For dialog 0x65 the caption comes from 0x00650000, and a control's entry puts 0x0065 in the
  // high half and its id below it. Control 1 has no dialog entry, so the string with the same id
  // gives "Gut". Edit box 101 keeps its text even though 0x00650065 exists. Combo box 102 (0x66)
  // takes its items from its entry, split at each newline.
  TranslateDialog(manager_, dialog, 0x65);
  EXPECT_EQ(dialog.caption, "Einstellungen");
  EXPECT_EQ(dialog.texts[1], "Gut");
  EXPECT_FALSE(dialog.texts.contains(101));
  EXPECT_FALSE(dialog.texts.contains(103));  // no entry: unchanged
  EXPECT_EQ(dialog.combos[102], (std::vector<std::string>{"A", "B", "C"}));

  // Menu bar 0x64: File ▸ (Check ▸ (Open)), Help ▸ ().
  FakeMenu bar;
  auto file = std::make_unique<FakeMenu>();
  auto check = std::make_unique<FakeMenu>();
  check->items.push_back({0x8004, nullptr, "Open"});
  file->items.push_back({0, std::move(check), "Check"});
  bar.items.push_back({0, std::move(file), "File"});
  bar.items.push_back({0, std::make_unique<FakeMenu>(), "Help"});
  // Popups count up from FirstPopupNumber(0x64) in depth-first order: File 0x00640000, Check
  // 0x00640001, Help 0x00640002, which leaves popup at 0x00640003. The leaf Open is looked up by
  // its command 0x8004.
  uint32_t popup = FirstPopupNumber(0x64);
  TranslateMenu(manager_, bar, popup);
  EXPECT_EQ(bar.items[0].text, "&Datei");
  EXPECT_EQ(bar.items[0].submenu->items[0].text, "&Prüfen");
  EXPECT_EQ(bar.items[0].submenu->items[0].submenu->items[0].text, "&Öffnen");
  EXPECT_EQ(bar.items[1].text, "&Hilfe");  // depth first: numbered after the nested popup
  EXPECT_EQ(popup, 0x00640003u);
}

TEST(LanguageNames, FromLocale) {
  const std::pair<const char*, const char*> cases[] = {
      {"de_DE.UTF-8", "German"},      {"fr_CA", "French"},
      {"zh_CN.UTF-8", "Chinese(Simplified)"}, {"zh_SG", "Chinese(Simplified)"},
      {"zh_TW.UTF-8", "Chinese(Traditional)"}, {"zh_HK", "Chinese(Traditional)"},
      {"C", "English"},               {"POSIX", "English"},
      {"xx_YY", "English"},           {"pt_BR@euro", "Portuguese"}};
  // The part before '_' names the language, and for Chinese the region chooses the script. Text
  // after '.' or '@' is ignored, and "C", "POSIX" or an unknown language give English.
  for (const auto& [locale, name] : cases) EXPECT_EQ(LanguageNameForLocale(locale), name) << locale;
}

}  // namespace
}  // namespace tonecast::config
