// The data.pkg that the build packed from resources/ holds every resource file,
// byte for byte, under its path below resources/. Skins are rendered from their
// drawings by the build; the shipped skins are checked on their own.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/config/PackageArchive.h"
#include "app/config/PackageFinder.h"
#include "app/config/PackagePath.h"
#include "tests/config/ScratchFolder.h"

namespace tonecast::config {
namespace {

TEST(DataPackage, HoldsEveryResourceFile) {
  const std::filesystem::path resources = std::filesystem::path(TONECAST_SOURCE_DIR) / "resources";
  const std::string package = std::string(TONECAST_PROGRAM_DIR_BUILT) + "/data.pkg";
  ASSERT_NE(OpenPackage(package), nullptr) << package;
  int checked = 0;
  for (const char* folder : {"profile", "lang"}) {
    if (!std::filesystem::is_directory(resources / folder)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(resources / folder)) {
      const std::string relative = std::filesystem::relative(entry.path(), resources).generic_string();
      if (relative.find("/.") != std::string::npos) continue;  // hidden files are not packed
      const std::string member = package + "/" + relative;
      if (entry.is_directory()) {
        EXPECT_TRUE(Exists(member + "/")) << relative;
      } else {
        EXPECT_EQ(ReadMember(member), testing::ReadFileText(entry.path())) << relative;
      }
      ++checked;
    }
  }
  // Nothing in the package that resources/ does not hold.
  std::size_t members = 0;
  for (const PackageMember& member : OpenPackage(package)->Members()) {
    if (!member.name.starts_with("skin/")) ++members;
  }
  EXPECT_EQ(members, static_cast<std::size_t>(checked) + (std::filesystem::is_directory(resources / "profile") ? 1 : 0) +
                         (std::filesystem::is_directory(resources / "lang") ? 1 : 0));
  ClosePackage(package);
}

}  // namespace
}  // namespace tonecast::config
