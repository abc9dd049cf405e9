// The skins that ship in the data.pkg of this build: each loads, and every image
// its windows read exists, at its size and at twice its size.
#include <gtest/gtest.h>

#include "app/config/LanguageManager.h"
#include "app/config/PackageArchive.h"
#include "app/config/PackagePath.h"
#include "app/config/SettingsStore.h"
#include "app/config/SkinFile.h"
#include "app/config/SkinManager.h"
#include "tests/config/ScratchFolder.h"

namespace tonecast::config {
namespace {

// Keyed images by section.
const std::pair<const char*, std::vector<const char*>> kImageKeys[] = {
    {"Main", {"RegionLT", "RegionRT", "RegionLB", "RegionRB", "StatusBarBg"}},
    {"MediaList", {"HeaderBack"}},
    {"CDRip", {"HeaderBack"}},
    {"CDCreatorPanel", {"HeaderBack"}},
    {"PlayerPanel", {"ProviewBmp"}},
    {"SliderBar", {"SliderFore", "SliderGone", "SliderBlock", "SliderBg"}},
    {"SideBar", {"CheckBox_Checked", "CheckBox_Unchecked", "GapBackground", "SliderFore", "SliderGone", "SliderBlock",
                 "SliderBlockDisable", "SliderBg"}},
    {"StatusBar", {"ProgressFore", "ProgressBg", "OverflowFore", "NearOverflowFore"}},
    {"FunctionTabs", {"TabConverterBg", "TabRipperBg", "TabCreatorBg"}},
};

// Images every skin supplies under fixed names, on top of those its skin.ini names per section
// above. Some pairs differ only by case (add.png and Add.png), and both spellings are checked.
const char* const kFixedImages[] = {
    "RipLeft.bmp", "RipRight.png", "add.png", "remove.png", "clear.png", "stop.png", "encode.png", "pause.png",
    "Add.png", "Remove.png", "Clear.png", "Stop.png", "Burn.png", "Moveup.png", "Movedown.png", "freedb.png",
    "CD.png", "Rip.png", "Pause.png", "CDOpen.bmp", "CDClose.bmp", "OutputBtn.bmp", "StopPlay.png",
    "PlayNext.png", "PlayPrevious.png", "Play.png", "PausePlay.png", "PreviewLeft.bmp", "PreviewRight.bmp",
    "ProfileMenu.bmp", "mode_adv.bmp", "mode_nor.bmp", "ShowLog.bmp", "TitleBar.bmp", "SysMenu.bmp",
    "fileinfoLT.bmp", "fileinfoRT.bmp", "preview.gif"};

std::string DoubleSizeName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return name.substr(0, dot) + "@2x" + name.substr(dot);
}

TEST(ShippedSkins, BothLoadWithEveryImage) {
  testing::ScratchFolder settings_folder;
  SettingsStore settings(settings_folder / "settings.keys");
  const std::string program = TONECAST_PROGRAM_DIR_BUILT;
  // Resources resolve against the built program folder, which holds data.pkg, and against the
  // scratch settings folder.
  SetResourceRoots({program, settings_folder.Path()});
  LanguageManager language(&settings, program);
  language.Initialise("English");
  SkinManager manager(program, &language);

  const auto entries = manager.ChooserEntries();
  // This build ships exactly two skins, listed in this order.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].display_name, "Default");
  EXPECT_EQ(entries[1].display_name, "Midnight");
  for (const auto& entry : entries) {
    // LoadSkin takes the folder name, and the file reader then works from the manager's current
    // folder, so each entry is checked as loaded.
    ASSERT_TRUE(manager.LoadSkin(entry.folder_name));
    SkinFile skin(&language);
    ASSERT_TRUE(skin.SetFolder(manager.CurrentSkinFolder()));
    std::vector<std::string> images(std::begin(kFixedImages), std::end(kFixedImages));
    for (const auto& [section, keys] : kImageKeys) {
      for (const char* key : keys) {
        // The default is empty, so a missing key shows up as an empty name and fails.
        const std::string name = skin.GetText(key, "", section);
        EXPECT_FALSE(name.empty()) << entry.folder_name << " [" << section << "] " << key;
        if (!name.empty()) images.push_back(name);
      }
    }
    for (const std::string& name : images) {
      // ReadImage yields an optional, so a missing image tests false.
      EXPECT_TRUE(skin.ReadImage(name)) << entry.folder_name << ": " << name;
      EXPECT_TRUE(skin.ReadImage(DoubleSizeName(name))) << entry.folder_name << ": " << DoubleSizeName(name);
    }
    for (const char* corner : {"RegionLT", "RegionRT", "RegionLB", "RegionRB"}) {
      // The four corner images must also pass the region bitmap check, which in addition needs the
      // bitmap signature.
      EXPECT_TRUE(skin.ReadRegionBitmap(skin.GetText(corner, "", "Main"))) << entry.folder_name << " " << corner;
    }
    EXPECT_TRUE(skin.GetText("BodyBgColor", "", "FileInfo").starts_with("#"));
  }
  ClosePackage(program + "/data.pkg");
}

}  // namespace
}  // namespace tonecast::config
