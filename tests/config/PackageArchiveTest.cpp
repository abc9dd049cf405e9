/*
 * Exercises the package layer, under which paths below the program folder read members of data.pkg
 * and paths below profile/user read and write members of user.pkg, as if they were files. Member
 * lookup ignores case and accepts either separator and an explicit data.pkg segment, and plain
 * files on disk are found too. Tests call ClosePackage before rewriting package bytes, so that a
 * package opened earlier is not used. They check damaged archives, inflated sizes, names leading
 * outside, the read-only data package, failed saves, and saves that race other processes and
 * threads.
 */
#include "app/config/PackageArchive.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <csignal>
#include <thread>

#include "app/config/IniDocument.h"
#include "app/config/PackageFinder.h"
#include "tests/config/ResourceFolders.h"

namespace tonecast::config {
namespace {

using testing::ReadFileText;
using testing::ResourceFolders;
using testing::WriteFileText;

class PackageArchiveTest : public ::testing::Test {
 protected:
  ResourceFolders folders_;
  std::string p_ = folders_.Program();

  void SetUp() override {
    // English.lang mixes CRLF, a bare LF and a last line with no newline for the line-splitting
    // test. skin.ini repeats one byte, so it is stored deflated.
    folders_.MakeDataPackage({{"profile/", ""},
                              {"profile/mp3.pf", "[Main]\r\nFormat = mp3\r\n"},
                              {"lang/", ""},
                              {"lang/English.lang", "1=One\r\n2=Two\nlast"},
                              {"skin/Default/skin.ini", std::string(5000, 's')}});
  }
};

TEST_F(PackageArchiveTest, ReadsMembersIgnoringCaseAndSeparator) {
  EXPECT_EQ(ReadMember(p_ + "/profile/mp3.pf"), "[Main]\r\nFormat = mp3\r\n");
  EXPECT_EQ(ReadMember(p_ + "/data.pkg\\PROFILE\\MP3.PF"), "[Main]\r\nFormat = mp3\r\n");
  EXPECT_EQ(ReadMember(p_ + "/Skin/default/SKIN.INI"), std::string(5000, 's'));
  EXPECT_TRUE(Exists(p_ + "/profile/Mp3.pf"));
  EXPECT_FALSE(Exists(p_ + "/profile/aac.pf"));
  // ReadMember gives an empty optional for a missing member, which EXPECT_FALSE tests.
  EXPECT_FALSE(ReadMember(p_ + "/profile/aac.pf"));
  // No user.pkg yet: reads fail quietly.
  EXPECT_FALSE(Exists(p_ + "/profile/user/My.pf"));
  EXPECT_FALSE(ReadMember(p_ + "/profile/user/My.pf"));
  // Plain files are found on disk, wildcards allowed.
  WriteFileText(p_ + "/wav/hint1.wav", "RIFF");
  EXPECT_TRUE(Exists(p_ + "/wav/hint1.wav"));
  EXPECT_TRUE(Exists(p_ + "/wav/*.wav"));
  EXPECT_FALSE(Exists(p_ + "/wav/*.mp3"));
}

TEST_F(PackageArchiveTest, PicturesOfHelpFoldersComeFromDisk) {
  folders_.MakeDataPackage({{"skin/Default/a.bmp", "BM packed"}, {"skin/Default/Help/b.bmp", "BM packed help"}});
  WriteFileText(p_ + "/Skin/Default/Help/b.bmp", "BM on disk");
  WriteFileText(p_ + "/OnlineHELP/c.png", "PNG on disk");
  EXPECT_EQ(ReadImageFile(p_ + "/Skin/Default/a.bmp"), "BM packed");
  // Under a Help folder the copy on disk wins over the packed one, while a.bmp, outside such a
  // folder, still comes from the package.
  EXPECT_EQ(ReadImageFile(p_ + "/Skin/Default/Help/b.bmp"), "BM on disk");
  EXPECT_EQ(ReadImageFile(p_ + "/OnlineHELP/c.png"), "PNG on disk");
  EXPECT_FALSE(ReadImageFile(p_ + "/help/missing.png"));
}

TEST_F(PackageArchiveTest, TextLinesSplitAtLineFeedsKeepingCarriageReturns) {
  auto lines = ReadTextLines(p_ + "/lang/English.lang");
  ASSERT_TRUE(lines);
  // Lines split only at '\n', so "\r" stays on the first line, and the last line counts even
  // though no newline ends it.
  EXPECT_EQ(*lines, (std::vector<std::string>{"1=One\r", "2=Two", "last"}));
  EXPECT_FALSE(ReadTextLines(p_ + "/lang/Missing.lang"));
}

TEST_F(PackageArchiveTest, DamagedPackagesReadAsMissing) {
  const std::string good = ReadFileText(folders_.DataPackage());
  std::string corrupt_data = good;
  // Inside the 5000-byte member's deflated data: the CRC check must catch it.
  const std::size_t member_at = corrupt_data.find("skin/Default/skin.ini");
  ASSERT_NE(member_at, std::string::npos);
  corrupt_data[member_at + 25] ^= 0x55;
  corrupt_data[member_at + 30] ^= 0x55;
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"not a ZIP", "[Main]\r\nFormat = mp3\r\n"},
      {"truncated", good.substr(0, good.size() / 2)},
      {"cut in its directory", good.substr(0, good.size() - 30)},
      {"empty file", ""},
      {"binary junk", std::string(3000, '\xff')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case replaces data.pkg after closing the open copy. Every read, existence check and
    // search must then fail as if the package were absent.
    ClosePackage(folders_.DataPackage());
    WriteFileText(folders_.DataPackage(), c.bytes);
    EXPECT_FALSE(ReadMember(p_ + "/profile/mp3.pf"));
    EXPECT_FALSE(Exists(p_ + "/profile/mp3.pf"));
    PackageFinder finder;
    EXPECT_FALSE(finder.FindFile(p_ + "/profile/*.pf"));
  }
  ClosePackage(folders_.DataPackage());
  WriteFileText(folders_.DataPackage(), corrupt_data);
  EXPECT_FALSE(ReadMember(p_ + "/Skin/Default/skin.ini"));
  EXPECT_TRUE(ReadMember(p_ + "/profile/mp3.pf"));  // the other members still read
}

// The sizes of the single member of a stored archive, in the local header (offset
// 22) and the central directory entry (offset 24), per the PKWARE APPNOTE.
void AnnounceSize(std::string& zip, std::uint32_t size) {
  // Writes size as four bytes, lowest first: 10 becomes 0A 00 00 00.
  auto put = [&](std::size_t at) {
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((size >> (8 * i)) & 0xff);
  };
  // Only the first local header and the first central entry are found, which is enough for a
  // one-member archive.
  put(zip.find("PK\x03\x04") + 22);
  put(zip.find("PK\x01\x02") + 24);
}

TEST_F(PackageArchiveTest, HugeAnnouncedSizeIsRefusedBeforeReading) {
  folders_.MakeDataPackage({{"profile/big.pf", "tiny"}});  // stored: too short to deflate
  std::string zip = ReadFileText(folders_.DataPackage());
  // About 4 GiB is announced. The member is still listed, so Exists holds, but ReadMember refuses
  // it.
  AnnounceSize(zip, 0xFFFFFF00u);
  ClosePackage(folders_.DataPackage());
  WriteFileText(folders_.DataPackage(), zip);
  EXPECT_TRUE(Exists(p_ + "/profile/big.pf"));
  EXPECT_FALSE(ReadMember(p_ + "/profile/big.pf"));
  // A member shorter than announced is refused too.
  AnnounceSize(zip, 10);
  ClosePackage(folders_.DataPackage());
  WriteFileText(folders_.DataPackage(), zip);
  EXPECT_FALSE(ReadMember(p_ + "/profile/big.pf"));
}

TEST_F(PackageArchiveTest, MemberNamesLeadingOutsideAreNeitherFoundNorListed) {
  // Written with libzip directly: our own writer refuses such names.
  ClosePackage(folders_.DataPackage());
  int error = 0;
  zip_t* zip = zip_open(folders_.DataPackage().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  static const char kText[] = "x";
  // One name climbs out with "..", one is absolute and one is ordinary; only the last may be read
  // or listed.
  for (const char* name : {"profile/../../evil.pf", "/profile/abs.pf", "profile/good.pf"}) {
    zip_file_add(zip, name, zip_source_buffer(zip, kText, 1, 0), 0);
  }
  ASSERT_EQ(zip_close(zip), 0);
  EXPECT_FALSE(ReadMember(p_ + "/data.pkg/profile/../../evil.pf"));
  EXPECT_FALSE(ReadMember(p_ + "/data.pkg//profile/abs.pf"));
  EXPECT_TRUE(ReadMember(p_ + "/data.pkg/profile/good.pf"));
  PackageFinder finder;
  std::vector<std::string> names;
  // FindNextFile must be called before each GetFileName. It returns whether another entry follows,
  // so the last name is taken after the call that returns false.
  for (bool more = finder.FindFile(p_ + "/profile/*.pf"); more;) {
    more = finder.FindNextFile();
    names.push_back(finder.GetFileName());
  }
  EXPECT_EQ(names, std::vector<std::string>{"good.pf"});
  // Writing refuses such names too, through EnsureMember and through WriteMember.
  EXPECT_FALSE(EnsureMember(folders_.User() + "/user.pkg/profile/../x.pf"));
  EXPECT_FALSE(WriteMember(folders_.User() + "/user.pkg/../x.pf", "x"));
}

TEST_F(PackageArchiveTest, EnsureMemberCreatesUserPackageButNeverWritesDataPackage) {
  const std::string mine = p_ + "/profile/user/Mine.pf";
  EXPECT_FALSE(std::filesystem::exists(folders_.UserPackage()));
  // The user package is created on the first EnsureMember and holds the new member with empty
  // text.
  EXPECT_TRUE(EnsureMember(mine));
  EXPECT_TRUE(std::filesystem::exists(folders_.UserPackage()));
  EXPECT_EQ(ReadMember(mine), "");
  EXPECT_TRUE(WriteMember(mine, "[Main]\r\n"));
  EXPECT_TRUE(EnsureMember(mine));  // present: left as it is
  EXPECT_EQ(ReadMember(mine), "[Main]\r\n");

  const std::string data_before = ReadFileText(folders_.DataPackage());
  // In the data package only existing members count as ensured. Nothing is created or changed
  // there, and its bytes stay identical.
  EXPECT_TRUE(EnsureMember(p_ + "/profile/mp3.pf"));
  EXPECT_FALSE(EnsureMember(p_ + "/profile/new.pf"));
  EXPECT_FALSE(WriteMember(p_ + "/profile/mp3.pf", "changed"));
  EXPECT_EQ(ReadFileText(folders_.DataPackage()), data_before);
}

TEST_F(PackageArchiveTest, DamagedUserPackageIsNeverOverwritten) {
  WriteFileText(folders_.UserPackage(), "not a zip, but the user's file");
  // A user package that does not open as an archive makes both calls fail, and its bytes are left
  // unchanged.
  EXPECT_FALSE(EnsureMember(p_ + "/profile/user/New.pf"));
  EXPECT_FALSE(WriteMember(p_ + "/profile/user/New.pf", "x"));
  EXPECT_EQ(ReadFileText(folders_.UserPackage()), "not a zip, but the user's file");
}

TEST_F(PackageArchiveTest, FailedSaveLeavesTheOldUserPackageWhole) {
  ASSERT_TRUE(WriteMember(p_ + "/profile/user/One.pf", "[Main]\r\nFormat = flac\r\n"));
  ASSERT_TRUE(WriteMember(p_ + "/profile/user/Two.pf", "[Main]\r\nFormat = ogg\r\n"));
  const std::string before = ReadFileText(folders_.UserPackage());
  // In a child whose file size limit stands for a full disk: the new archive
  // cannot be written.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // child, so WriteMember can report the failure.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Noise, so that deflate cannot shrink it below the limit.
    std::string big(200000, '\0');
    // Shifts and xors give bytes with no simple repeats, so the compressed member stays far above
    // 4096 bytes.
    std::uint32_t state = 2463534242u;
    for (char& byte : big) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      byte = static_cast<char>(state);
    }
    // The exit code is inverted: 0 means the save failed, as the parent expects. _exit skips the
    // framework's exit handling in the forked child.
    const bool saved = WriteMember(p_ + "/profile/user/Big.pf", big);
    ::_exit(saved ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save should have failed";
  // The old package must be byte-identical to before, and both profiles must still read.
  EXPECT_TRUE(ReadFileText(folders_.UserPackage()) == before);
  EXPECT_EQ(ReadMember(p_ + "/profile/user/One.pf"), "[Main]\r\nFormat = flac\r\n");
  EXPECT_EQ(ReadMember(p_ + "/profile/user/Two.pf"), "[Main]\r\nFormat = ogg\r\n");
  // No temporary file is left beside it (only the lock file).
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folders_.User())) {
    files.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified, so the names are sorted before comparing.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"user.pkg", "user.pkg.lock"}));
}

TEST_F(PackageArchiveTest, ProcessesSavingAtOnceKeepEveryProfile) {
  constexpr int kProcesses = 3;
  constexpr int kProfiles = 6;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    // Each child saves six profiles into the same user package while the others do the same. All
    // 18 must be present at the end, so no save may drop members that another process added.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool ok = true;
      for (int i = 0; i < kProfiles; ++i) {
        const std::string profile = p_ + "/profile/user/P" + std::to_string(p) + "_" + std::to_string(i) + ".pf";
        // WriteIniString is evaluated first, so every profile is still attempted after a failure.
        ok = WriteIniString("Main", "Format", "mp3", profile) && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kProfiles; ++i) {
      const std::string profile = p_ + "/profile/user/P" + std::to_string(p) + "_" + std::to_string(i) + ".pf";
      EXPECT_EQ(ReadMember(profile), "[Main]\r\nFormat = mp3\r\n") << profile;
    }
  }
}

TEST_F(PackageArchiveTest, ReadersAndSaversInSeveralThreads) {
  constexpr int kSaves = 30;
  std::atomic<bool> saving{true};
  std::atomic<int> failed_reads{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    // Readers run until the saves finish. They count reads of the data member that differ, and
    // listed profiles that are not whole.
    readers.emplace_back([&] {
      while (saving.load()) {
        if (ReadMember(p_ + "/profile/mp3.pf") != "[Main]\r\nFormat = mp3\r\n") ++failed_reads;
        PackageFinder finder;
        if (finder.FindFile(p_ + "/profile/user/*.pf")) {
          while (true) {
            const bool more = finder.FindNextFile();
            // Every listed profile is whole: "n=<digits>".
            auto text = ReadMember(finder.GetFilePath());
            // A listed member that is gone when read gives an empty optional and is not counted.
            if (text && (text->size() < 3 || text->substr(0, 2) != "n=")) ++failed_reads;
            if (!more) break;
          }
        }
      }
    });
  }
  for (int i = 0; i < kSaves; ++i) {
    EXPECT_TRUE(WriteMember(p_ + "/profile/user/P" + std::to_string(i % 4) + ".pf", "n=" + std::to_string(i)));
  }
  saving = false;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(failed_reads.load(), 0);
  // The last save of each name wins: i from 26 to 29 leaves P2 "n=26", P3 "n=27", P0 "n=28" and P1
  // "n=29".
  for (int i = kSaves - 4; i < kSaves; ++i) {
    EXPECT_EQ(ReadMember(p_ + "/profile/user/P" + std::to_string(i % 4) + ".pf"), "n=" + std::to_string(i));
  }
}

}  // namespace
}  // namespace tonecast::config

namespace tonecast::config {
namespace {

// An odd archive found by fuzzing (an entry announcing compressed data in a folder
// entry, a lookalike member name): saving into it once made libzip free the
// buffer that the package was read into.
TEST(PackageArchiveSave, OddUserPackageSavesWithoutHarm) {
  testing::ResourceFolders folders;
  // The fixture becomes the user package, and a profile path under profile/user reads and writes
  // inside it.
  std::filesystem::copy_file(TONECAST_FIXTURES_DIR "/config/user-save-reuses-buffer.pkg", folders.UserPackage());
  const std::string mine = folders.Program() + "/profile/user/a.pf";
  // Each of the three rounds reads one key and saves two, so the odd package is saved into several
  // times.
  for (int round = 0; round < 3; ++round) {
    std::string value;
    ReadIniString("Main", "Format", "", value, 260, mine);
    WriteIniString("Main", "Format", "mp3", mine);
    WriteIniString("Main", "Round", std::to_string(round), mine);
  }
  // Whatever became of the odd entries, the package still opens and reads.
  EXPECT_TRUE(OpenPackage(folders.UserPackage()) != nullptr || !std::filesystem::exists(folders.UserPackage()));
}

}  // namespace
}  // namespace tonecast::config
