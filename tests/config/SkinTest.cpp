/*
 * Tests for SkinFile and SkinManager over a small data package that the fixture builds. They cover
 * the lookup rules per section, language-specific files and images, region bitmap checks, and
 * which skins the chooser and the menu offer. They also cover the order in which registered
 * windows are reskinned and the fallback at start-up. Blue carries most values, Default and
 * Nameless have minimal descriptions, Empty has none, and every test starts with English.
 */
#include <gtest/gtest.h>

#include "app/config/LanguageManager.h"
#include "app/config/SettingsStore.h"
#include "app/config/SkinFile.h"
#include "app/config/SkinManager.h"
#include "tests/config/ResourceFolders.h"

namespace tonecast::config {
namespace {

using testing::ResourceFolders;
using testing::ScratchFolder;

// Test window that logs label:folder-name into a shared list for each ApplySkin call and accepts
// or refuses as set.
class RecordingWindow : public SkinnableWindow {
 public:
  RecordingWindow(std::vector<std::string>& calls, std::string label, bool accept)
      : calls_(calls), label_(std::move(label)), accept_(accept) {}
  bool ApplySkin(const std::string& skin_folder) override {
    // Only the part after the last '/' is logged, so calls read like first:Default.
    calls_.push_back(label_ + ":" + skin_folder.substr(skin_folder.rfind('/') + 1));
    return accept_;
  }

 private:
  std::vector<std::string>& calls_;
  std::string label_;
  bool accept_;
};

class SkinTest : public ::testing::Test {
 protected:
  ResourceFolders folders_;
  ScratchFolder settings_folder_;
  SettingsStore settings_{settings_folder_ / "settings.keys"};
  LanguageManager language_{&settings_, folders_.Program()};
  SkinManager manager_{folders_.Program(), &language_};

  void SetUp() override {
    // Entries ending in '/' are folders. Broken.bmp holds a non-bitmap signature, and the German
    // skin files use the _de suffix matching German.lang's code.
    folders_.MakeDataPackage({
        {"lang/", ""},
        {"lang/English.lang", "LANGCODE=\n"},
        {"lang/German.lang", "LANGCODE=de\nCHARSET=0\n"},
        {"skin/", ""},
        {"skin/Blue/", ""},
        {"skin/Blue/skin.ini",
         "[Main]\r\nName = Blue sky\r\nBorderWidth = 0x10\r\n"
         "[Menu]\r\nIsUseDefindColor = 1\r\nItemBgColor = 0xFF0000\r\nFontName = Menu Face\r\n"
         "[SideBar]\r\nPropertyBgColor = 255\r\nLeftMargin = 7\r\nTitleFontName = Bold Face\r\nTitleFontWeight = 700\r\n"
         "[Caption]\r\nFontSize = 120\r\n"},
        {"skin/Blue/skin_de.ini", "[Main]\r\nName = Blauer Himmel\r\n"},
        {"skin/Blue/Add.png", "png-english"},
        {"skin/Blue/Add_de.png", "png-german"},
        {"skin/Blue/RegionLT.bmp", "BM-region"},
        {"skin/Blue/Broken.bmp", "GIF89a"},
        {"skin/Default/", ""},
        {"skin/Default/skin.ini", "[Main]\r\nName = Default\r\n"},
        {"skin/Nameless/", ""},
        {"skin/Nameless/skin.ini", "[Main]\r\nBorderWidth = 3\r\n"},
        {"skin/Empty/", ""},
    });
    language_.Initialise("English");
  }
};

TEST_F(SkinTest, ValuesFollowTheirSectionRules) {
  SkinFile skin(&language_);
  ASSERT_TRUE(skin.SetFolder(folders_.Program() + "/Skin/Blue"));
  EXPECT_EQ(skin.GetName(), "Blue sky");
  // An empty section reads [Main], and 0x10 is read as hex, giving 16.
  EXPECT_EQ(skin.GetInt("BorderWidth", 0, ""), 16);
  EXPECT_EQ(skin.GetInt("MenuBarBorder", 1, "Main"), 1);
  // Menu colours are written RGB and come back in display (BGR) order; others stand.
  EXPECT_EQ(skin.GetColor("ItemBgColor", 0, "Menu"), 0x0000FFu);
  EXPECT_EQ(skin.GetColor("SelectBgColor", 0x123456, "Menu"), 0x123456u);
  // The byte swap applies to [Menu] only, so 255 in [SideBar] stays 255.
  EXPECT_EQ(skin.GetColor("PropertyBgColor", 0, "SideBar"), 255u);
  EXPECT_EQ(skin.GetText("BodyBgColor", "#F3F6FA", "FileInfo"), "#F3F6FA");

  const SkinFont caption = skin.GetFont("Caption");
  // [Caption] sets only FontSize, so the name and the weight are built-in defaults.
  EXPECT_EQ(caption.name, "Tohama");
  EXPECT_EQ(caption.size_tenths, 120);
  EXPECT_EQ(caption.weight, 400);
  // PopupMenu takes its face from the FontName in [Menu].
  EXPECT_EQ(skin.GetFont("PopupMenu").name, "Menu Face");
  EXPECT_EQ(skin.GetFont("MediaList").name, "MS Shell Dlg");
  // The Title prefix selects TitleFontName and TitleFontWeight in the same section.
  const SkinFont title = skin.GetFont("SideBar", "Title");
  EXPECT_EQ(title.name, "Bold Face");
  EXPECT_EQ(title.weight, 700);

  const SkinMargins margins = skin.GetMargins("SideBar");
  EXPECT_EQ(margins.left, 7);
  // Only LeftMargin is set, so right and border come from defaults.
  EXPECT_EQ(margins.right, 2);
  EXPECT_EQ(margins.border, 0);
}

TEST_F(SkinTest, LocalisedDescriptionAndImagesReplaceTheDefaultOnes) {
  SkinFile skin(&language_);
  ASSERT_TRUE(skin.SetFolder(folders_.Program() + "/Skin/Blue"));
  EXPECT_EQ(skin.ReadImage("Add.png"), "png-english");
  ASSERT_TRUE(language_.SetLanguage("German"));
  EXPECT_EQ(skin.GetName(), "Blauer Himmel");
  // Values come from skin_de.ini alone.
  EXPECT_EQ(skin.GetInt("BorderWidth", 0), 0);
  EXPECT_EQ(skin.GetFont("Menu").charset, 0);
  // Once German is chosen, the _de image replaces Add.png.
  EXPECT_EQ(skin.ReadImage("Add.png"), "png-german");
  EXPECT_EQ(skin.ReadImage("Remove.png"), std::nullopt);  // missing: the window draws its own
  EXPECT_EQ(skin.ReadImage(""), std::nullopt);
}

TEST_F(SkinTest, RegionBitmapsMustCarryTheBitmapSignature) {
  SkinFile skin(&language_);
  skin.SetFolder(folders_.Program() + "/Skin/Blue");
  EXPECT_EQ(skin.ReadRegionBitmap("RegionLT.bmp"), "BM-region");
  // Broken.bmp starts with GIF89a rather than BM, so it is refused as a region.
  EXPECT_EQ(skin.ReadRegionBitmap("Broken.bmp"), std::nullopt);
  EXPECT_EQ(skin.ReadRegionBitmap("Missing.bmp"), std::nullopt);
  // A name that climbs out of the skin folder is refused even though its target exists in the
  // package.
  EXPECT_EQ(skin.ReadImage("../../lang/German.lang"), std::nullopt);
}

TEST_F(SkinTest, ChooserOffersOnlyNamedSkinsButAnyDescribedSkinLoads) {
  // ListSkins lists every skin folder, described or not, in name order.
  EXPECT_EQ(manager_.ListSkins(), (std::vector<std::string>{"Blue", "Default", "Empty", "Nameless"}));
  const auto entries = manager_.ChooserEntries();
  // Only Blue and Default have a Name: Nameless lacks one, and Empty has no skin.ini.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].folder_name, "Blue");
  EXPECT_EQ(entries[0].display_name, "Blue sky");
  EXPECT_EQ(entries[1].folder_name, "Default");

  EXPECT_TRUE(manager_.LoadSkin("Nameless"));
  EXPECT_EQ(manager_.CurrentSkinName(), "Nameless");
  // Only the last component counts; folders without a description, "..", "." are refused.
  EXPECT_TRUE(manager_.LoadSkin("C:\\Other\\Blue"));
  EXPECT_EQ(manager_.CurrentSkinFolder(), folders_.Program() + "/Skin/Blue");
  for (const char* refused : {"Empty", "Missing", "..", "skin/..", ".", ""}) {
    EXPECT_FALSE(manager_.LoadSkin(refused)) << refused;
  }
  // Each refused load leaves the previous skin, Blue, current.
  EXPECT_EQ(manager_.CurrentSkinName(), "Blue");
}

TEST_F(SkinTest, LoadAppliesWindowsInOrderUntilOneRefuses) {
  std::vector<std::string> calls;
  RecordingWindow first(calls, "first", true), refusing(calls, "refusing", false), last(calls, "last", true);
  int changes = 0;
  manager_.SetSkinChangedHandler([&] { ++changes; });
  manager_.Register(&first);
  // Registering the same window twice still applies it once per load.
  manager_.Register(&first);
  manager_.Register(&last);
  ASSERT_TRUE(manager_.LoadSkin("Default"));
  EXPECT_EQ(calls, (std::vector<std::string>{"first:Default", "last:Default"}));

  calls.clear();
  manager_.Unregister(&last);
  manager_.Register(&refusing);
  manager_.Register(&last);
  // refusing stops the pass, so last is not called and LoadSkin returns false.
  EXPECT_FALSE(manager_.LoadSkin("Blue"));
  EXPECT_EQ(calls, (std::vector<std::string>{"first:Blue", "refusing:Blue"}));
  // The handler ran for Default and for Blue: a load that a window refuses still counts as a
  // change, while the missing skin does not.
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(manager_.LoadSkin("Missing"));
  EXPECT_EQ(changes, 2);
}

TEST_F(SkinTest, MenuCommandsStartAt11300AndCheckTheCurrentSkin) {
  ASSERT_TRUE(manager_.LoadSkin("Default"));
  const auto menu = manager_.SkinMenu();
  // There is one entry per ListSkins folder, so commands run from 11300 (Blue) to 11303
  // (Nameless), and 11304 and 11299 fall outside.
  ASSERT_EQ(menu.size(), 4u);
  EXPECT_EQ(menu[0].command, 11300u);
  EXPECT_EQ(menu[1].folder_name, "Default");
  EXPECT_TRUE(menu[1].checked);
  EXPECT_FALSE(menu[0].checked);
  EXPECT_FALSE(manager_.ChooseSkin(11304));
  EXPECT_FALSE(manager_.ChooseSkin(11299));
  EXPECT_TRUE(manager_.ChooseSkin(11300));
  EXPECT_EQ(manager_.CurrentSkinName(), "Blue");
}

TEST_F(SkinTest, StartUpFallsBackToDefaultThenToAnyLoadableSkin) {
  EXPECT_TRUE(manager_.LoadStartupSkin(settings_));  // nothing stored: Default
  EXPECT_EQ(manager_.CurrentSkinName(), "Default");

  settings_.WriteString("last_skin", "Gone");
  // A stored skin that no longer exists falls back to Default.
  EXPECT_TRUE(manager_.LoadStartupSkin(settings_));
  EXPECT_EQ(manager_.CurrentSkinName(), "Default");

  settings_.WriteString("last_skin", "Nameless");
  EXPECT_TRUE(manager_.LoadStartupSkin(settings_));
  EXPECT_EQ(manager_.CurrentSkinName(), "Nameless");
  manager_.LoadSkin("Blue");
  manager_.SaveCurrentSkin(settings_);
  // SaveCurrentSkin stores the folder name under last_skin.
  EXPECT_EQ(settings_.ReadString("last_skin", ""), "Blue");
}

TEST_F(SkinTest, WithoutDefaultTheFirstLoadableSkinServes) {
  // Replaces the package: there is no Default, and Alpha has no skin.ini, so Zulu is the first
  // skin that loads.
  folders_.MakeDataPackage({
      {"skin/", ""},
      {"skin/Alpha/", ""},
      {"skin/Zulu/", ""},
      {"skin/Zulu/skin.ini", "[Main]\r\nName = Zulu\r\n"},
  });
  settings_.WriteString("last_skin", "Gone");
  EXPECT_TRUE(manager_.LoadStartupSkin(settings_));
  EXPECT_EQ(manager_.CurrentSkinName(), "Zulu");
  // A package with an empty skin folder leaves nothing to load, so start-up fails.
  folders_.MakeDataPackage({{"skin/", ""}});
  SkinManager empty(folders_.Program(), &language_);
  EXPECT_FALSE(empty.LoadStartupSkin(settings_));
}

}  // namespace
}  // namespace tonecast::config
