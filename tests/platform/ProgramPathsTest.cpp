/*
 * Checks how the folder lookups read HOME, the XDG variables, TMPDIR and a user-dirs.dirs file.
 * Each variable is set through ScopedEnv for one scope only.
 */
#include "app/platform/ProgramPaths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace tonecast::platform {
namespace {

// Sets a variable, or unsets it when given null, and on destruction puts back the earlier value or
// unsets it again; name_ keeps the caller's pointer, so the name must outlive the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old, had_ = true;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() { if (had_) setenv(name_, old_.c_str(), 1); else unsetenv(name_); }
 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(ProgramPaths, XdgFoldersFollowEnvironmentAndIgnoreRelativeValues) {
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv data("XDG_DATA_HOME", "/x/data");
    ScopedEnv cache("XDG_CACHE_HOME", "/x/cache");
    EXPECT_EQ(UserDataFolder(), "/x/data/Tonecast");
    EXPECT_EQ(UserCacheFolder(), "/x/cache/Tonecast");
  }
  // A relative value counts as unset, so the answer falls back to HOME.
  ScopedEnv data("XDG_DATA_HOME", "relative/data");
  ScopedEnv cache("XDG_CACHE_HOME", nullptr);
  EXPECT_EQ(UserDataFolder(), "/home/someone/.local/share/Tonecast");
  EXPECT_EQ(UserCacheFolder(), "/home/someone/.cache/Tonecast");
}

TEST(ProgramPaths, MusicFolderComesFromUserDirsFile) {
  std::filesystem::path config = std::filesystem::temp_directory_path() / "tonecast-userdirs-test";
  std::filesystem::create_directories(config);
  // The temporary stream is flushed and closed at the end of this statement, before MusicFolder
  // reads the file.
  std::ofstream(config / "user-dirs.dirs") << "# comment\nXDG_MUSIC_DIR=\"$HOME/Musik/\"\n";
  ScopedEnv home("HOME", "/home/someone");
  ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());
  EXPECT_EQ(MusicFolder(), "/home/someone/Musik");
  // The file names no documents folder, so the HOME default applies.
  EXPECT_EQ(DocumentsFolder(), "/home/someone/Documents");
  std::filesystem::remove_all(config);
}

TEST(ProgramPaths, UserDirsValuesAreUnquotedAndOnlyAbsolutePathsCount) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The cases pin the parsing rules: CRLF also ends a line, and a backslash escapes quotes and $.
  // A later absolute value wins over an earlier relative one, and the key must match exactly. An
  // unclosed quote yields nothing, and a lone / is kept.
  const Case cases[] = {
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", "/home/me/Music"},
      {"# comment\r\nXDG_MUSIC_DIR=\"/data/My \\\"Songs\\\"/\"\r\n", "/data/My \"Songs\""},
      {"XDG_MUSIC_DIR=\"\\$HOME/x\"\n", ""},     // an escaped $ is no home folder
      {"XDG_MUSIC_DIR=\"Music\"\nXDG_MUSIC_DIR=\"/m\"", "/m"},  // relative values are skipped
      {"XDG_MUSIC_DIRX=\"/no\"\nXDG_MUSIC_DIR=\"", ""},
      {"XDG_MUSIC_DIR=\"/\"", "/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UserDirsValue(c.text, "XDG_MUSIC_DIR", "/home/me"), c.expected) << c.text;
  }
}

TEST(ProgramPaths, TempFolderDropsTrailingSlash) {
  ScopedEnv tmp("TMPDIR", "/var/tmp/");
  EXPECT_EQ(TempFolder(), "/var/tmp");
}

}  // namespace
}  // namespace tonecast::platform
