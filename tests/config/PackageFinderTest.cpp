/*
 * Checks how PackageFinder lists resource folders whose contents sit inside data.pkg or user.pkg.
 * Each fixture writes a fresh data.pkg in SetUp. The List helper drives the finder through
 * FindFile and then FindNextFile, and collects name, path and directory triples. Tests compare
 * those triples with the package-form paths they expect.
 */
#include "app/config/PackageFinder.h"

#include <gtest/gtest.h>

#include "app/config/IniDocument.h"
#include "tests/config/ResourceFolders.h"

namespace tonecast::config {
namespace {

using testing::ResourceFolders;

// One listed entry. The defaulted operator== lets EXPECT_EQ compare whole result vectors,
// including order.
struct Listed {
  std::string name;
  std::string path;
  bool directory;
  bool operator==(const Listed&) const = default;
};

// FindNextFile is called before each read, the last one included. Its result only says whether
// another entry follows, so the entry it has just moved to is recorded even when it returns false.
// found receives FindFile's result, so callers can test for a match even when nothing else is
// checked.
std::vector<Listed> List(const std::string& pattern, bool* found = nullptr) {
  PackageFinder finder;
  std::vector<Listed> listed;
  bool more = finder.FindFile(pattern);
  if (found != nullptr) *found = more;
  while (more) {
    more = finder.FindNextFile();
    listed.push_back({finder.GetFileName(), finder.GetFilePath(), finder.IsDirectory()});
    // The "." and ".." entries must never come out of a package listing.
    EXPECT_FALSE(finder.IsDots());
  }
  return listed;
}

class PackageFinderTest : public ::testing::Test {
 protected:
  ResourceFolders folders_;
  // Declared after folders_, so the roots are already set when Program() is read.
  std::string p_ = folders_.Program();

  void SetUp() override {
    // Blue has no entry of its own, only a member below it, yet it must still be listed as a
    // folder. Names ending in "/" are folder entries.
    folders_.MakeDataPackage({{"skin/", ""},
                              {"skin/Default/", ""},
                              {"skin/Default/skin.ini", "a"},
                              {"skin/Default/a.bmp", "b"},
                              {"skin/Default/help/x.bmp", "c"},
                              {"skin/Blue/skin.ini", "d"},  // folder without its own entry
                              {"profile/wma.pf", "e"},
                              {"profile/aac.pf", "f"},
                              {"lang/Deutsch.lang", "g"},
                              {"lang/English.lang", "h"}});
  }
};

TEST_F(PackageFinderTest, SkinFoldersAreListedOnceEachSorted) {
  const std::string base = p_ + "/data.pkg/skin/";
  // "Skin" in the folder-form pattern maps to the package's "skin". Blue appears once, before
  // Default, and paths come back in package form.
  EXPECT_EQ(List(p_ + "/Skin/*.*"),
            (std::vector<Listed>{{"Blue", base + "Blue", true}, {"Default", base + "Default", true}}));
  // A folder in package form lists files and subfolders alike.
  EXPECT_EQ(List(base + "Default/"),
            (std::vector<Listed>{{"a.bmp", base + "Default/a.bmp", false},
                                 {"help", base + "Default/help", true},
                                 {"skin.ini", base + "Default/skin.ini", false}}));
}

// Patterns with an extension list only that folder's members, sorted by name.
TEST_F(PackageFinderTest, FolderPatternsIgnoreTheExtension) {
  std::vector<std::string> names;
  for (const Listed& listed : List(p_ + "/profile/*.pf")) names.push_back(listed.name);
  EXPECT_EQ(names, (std::vector<std::string>{"aac.pf", "wma.pf"}));
  names.clear();
  for (const Listed& listed : List(p_ + "/lang/*.lang")) names.push_back(listed.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Deutsch.lang", "English.lang"}));
  // The program folder's own path holds "lang" and "user": no effect on the mapping.
  EXPECT_EQ(List(p_ + "/profile/*.*").size(), 2u);
}

// Lookup ignores case, but the returned name keeps the stored spelling, e.g. "default" yields
// "Default". A path already in package form is found as well.
TEST_F(PackageFinderTest, SingleItemIsLookedUpIgnoringCase) {
  bool found = false;
  std::vector<Listed> listed = List(p_ + "/Skin/default", &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(listed, (std::vector<Listed>{{"Default", p_ + "/data.pkg/skin/Default", true}}));
  List(p_ + "/Skin/Green", &found);
  EXPECT_FALSE(found);
  listed = List(p_ + "/skin/BLUE", &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(listed, (std::vector<Listed>{{"Blue", p_ + "/data.pkg/skin/Blue", true}}));
  List(p_ + "/data.pkg/skin/Default/SKIN.INI", &found);
  EXPECT_TRUE(found);
}

// Until the first save, the user profile folder lists nothing and FindFile reports no match.
// WriteIniString on the folder-form path then creates the member in user.pkg under the user root.
TEST_F(PackageFinderTest, UserProfilesAppearAfterTheFirstSave) {
  bool found = true;
  EXPECT_TRUE(List(p_ + "/profile/user/*.pf", &found).empty());
  EXPECT_FALSE(found);
  ASSERT_TRUE(WriteIniString("Main", "Format", "mp3", p_ + "/profile/user/Mine.pf"));
  const std::string user_base = folders_.User() + "/user.pkg/profile/user/";
  EXPECT_EQ(List(p_ + "/profile/user/*.pf", &found),
            (std::vector<Listed>{{"Mine.pf", user_base + "Mine.pf", false}}));
  EXPECT_TRUE(found);
  // The listed path reads back through the mapping.
  std::string value;
  // The result 3 is the length of "mp3".
  EXPECT_EQ(ReadIniString("Main", "Format", "", value, 64, user_base + "Mine.pf"), 3u);
  EXPECT_EQ(value, "mp3");
}

// No listing comes from a path outside the roots, a folder that is no resource folder, or a
// package file that is gone. The package is closed before its file is removed.
TEST_F(PackageFinderTest, NoPackageOrNoResourceFolderListsNothing) {
  EXPECT_TRUE(List("/nowhere/Skin/*.*").empty());
  EXPECT_TRUE(List(p_ + "/wav/*.*").empty());
  ClosePackage(folders_.DataPackage());
  std::filesystem::remove(folders_.DataPackage());
  EXPECT_TRUE(List(p_ + "/Skin/*.*").empty());
  // A finder that never ran FindFile has no next entry and an empty name.
  PackageFinder finder;
  EXPECT_FALSE(finder.FindNextFile());
  EXPECT_EQ(finder.GetFileName(), "");
}

}  // namespace
}  // namespace tonecast::config
