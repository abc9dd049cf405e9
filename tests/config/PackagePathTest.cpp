/*
 * Checks the path helpers against tables of cases. MapPath turns folder-form resource paths below
 * the program or user root into package-form paths. PackageOf and MemberOf split a package path
 * into the package file and the member inside it. IsSafeMemberName decides which member names stay
 * inside a package.
 */
#include "app/config/PackagePath.h"

#include <gtest/gtest.h>

#include "tests/config/ResourceFolders.h"

namespace tonecast::config {
namespace {

// Profiles under "user" go to user.pkg below the user root, whichever root the path starts from.
// Other resource folders go to data.pkg below the program root, with "Skin" written as "skin".
// Only the first component below the root decides the mapping.
TEST(PackagePath, MapsResourceFoldersBelowTheRootsOnly) {
  testing::ResourceFolders folders;
  const std::string p = folders.Program();
  const std::string u = folders.User();
  struct Case {
    std::string path;
    std::string mapped;
  };
  const Case cases[] = {
      {p + "/profile/mp3.pf", p + "/data.pkg/profile/mp3.pf"},
      {p + "/profile/user/My.pf", u + "/user.pkg/profile/user/My.pf"},
      {u + "/profile/user/My.pf", u + "/user.pkg/profile/user/My.pf"},
      {p + "/Skin/Default/skin.ini", p + "/data.pkg/skin/Default/skin.ini"},
      {p + "/Skin/Blue/a.bmp", p + "/data.pkg/skin/Blue/a.bmp"},
      {p + "/lang/English.lang", p + "/data.pkg/lang/English.lang"},
      // Already in package form: unchanged, except user.pkg beside the program.
      {p + "/data.pkg/profile/mp3.pf", p + "/data.pkg/profile/mp3.pf"},
      {p + "/user.pkg/profile/user/a.pf", u + "/user.pkg/profile/user/a.pf"},
      // Only the first resource folder counts; names that merely contain one do not.
      {p + "/Skin/golang/lang/x.ini", p + "/data.pkg/skin/golang/lang/x.ini"},
      {p + "/Skin/userland/a.bmp", p + "/data.pkg/skin/userland/a.bmp"},
      {p + "/profile/username.pf", p + "/data.pkg/profile/username.pf"},
      // Not resources: case-sensitive names, files named like folders, other places.
      {p + "/skin/Default/skin.ini", p + "/skin/Default/skin.ini"},
      {p + "/lang", p + "/lang"},
      {p + "/wav/hint1.wav", p + "/wav/hint1.wav"},
      {"/elsewhere/profile/mp3.pf", "/elsewhere/profile/mp3.pf"},
      {p + "x/profile/mp3.pf", p + "x/profile/mp3.pf"},
  };
  // Streaming the input path names the failing case.
  for (const Case& c : cases) EXPECT_EQ(MapPath(c.path), c.mapped) << c.path;
}

// "mydata.pkg" yields nothing, so the whole component name is matched, not a suffix. A component
// "a.pkg.d" before the package does not stop the match. Backslashes in the member become slashes,
// and a bare package path gives an empty member.
TEST(PackagePath, SplitsPackageAndMember) {
  struct Case {
    const char* path;
    const char* package;
    const char* member;
  };
  const Case cases[] = {
      {"/app/data.pkg/profile/mp3.pf", "/app/data.pkg", "profile/mp3.pf"},
      {"/app/data.pkg\\skin\\Default\\skin.ini", "/app/data.pkg", "skin/Default/skin.ini"},
      {"/u/user.pkg/profile/user/", "/u/user.pkg", "profile/user/"},
      {"/a.pkg.d/data.pkg/x", "/a.pkg.d/data.pkg", "x"},
      {"/app/mydata.pkg/x", "", ""},
      {"/app/data.pkg", "/app/data.pkg", ""},
      {"/app/profile/mp3.pf", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackageOf(c.path), c.package) << c.path;
    EXPECT_EQ(MemberOf(c.path), c.member) << c.path;
  }
}

// Safe names are relative and contain no empty, ".", ".." or drive components. "a..b" is accepted
// because only whole components are checked.
TEST(PackagePath, MemberNamesNeverLeaveThePackage) {
  for (const char* safe : {"profile/mp3.pf", "skin/Default/", "a", "profile\\user\\x.pf", "a..b/c"}) {
    EXPECT_TRUE(IsSafeMemberName(safe)) << safe;
  }
  for (const char* unsafe : {"", "/etc/passwd", "\\x", "../x", "profile/../../x", "a/./b", "a//b",
                             "C:/x", "profile\\..\\x", ".."}) {
    EXPECT_FALSE(IsSafeMemberName(unsafe)) << unsafe;
  }
  // The explicit length keeps the embedded NUL, which must be rejected.
  EXPECT_FALSE(IsSafeMemberName(std::string("a\0b", 3)));
}

}  // namespace
}  // namespace tonecast::config
