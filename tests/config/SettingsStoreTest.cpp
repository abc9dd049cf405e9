/*
 * Tests for SettingsStore against a real key file in a scratch folder. A read of a missing,
 * mistyped or unparsable value returns the default and stores it. Texts and names survive a round
 * trip exactly, and damaged lines are kept. Unusable paths refuse writes, and concurrent threads
 * and forked processes lose no write. The fixture reparses the file itself, so checks see what is
 * on disk rather than what the store answers.
 */
#include "app/config/SettingsStore.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "app/config/SettingsKeyFile.h"
#include "tests/config/ScratchFolder.h"

namespace tonecast::config {
namespace {

using testing::ReadFileText;
using testing::ScratchFolder;
using testing::WriteFileText;

// Section line of the settings key; the hand-written files below start with it so that their
// values land where the store reads.
const std::string kHeader = "[Software\\Brightfen\\Tonecast\\Settings]\n";

class SettingsStoreTest : public ::testing::Test {
 protected:
  ScratchFolder folder_;
  // The nested folders do not exist yet, so the store's first write has to create them.
  std::filesystem::path file_ = folder_ / "Brightfen/Tonecast/settings.keys";
  SettingsStore store_{file_};

  const KeyValue* Stored(std::string_view name) {
    // Each call reparses the file into document_, so a pointer from an earlier call is valid only
    // until the next call; that is why each check below calls Stored afresh.
    document_ = SettingsKeyFile::Parse(ReadFileText(file_));
    return document_.Find(kSettingsKeyPath, name);
  }

 private:
  SettingsKeyFile document_;
};

TEST_F(SettingsStoreTest, MissingValueIsWrittenWithItsDefaultAtOnce) {
  EXPECT_EQ(store_.ReadInt("max_processes", 10), 10);
  EXPECT_EQ(store_.ReadString("allscheme", "E,AE"), "E,AE");
  ASSERT_NE(Stored("max_processes"), nullptr);
  EXPECT_EQ(Stored("max_processes")->kind, KeyValueKind::kDword);
  EXPECT_EQ(Stored("max_processes")->data, "10");
  ASSERT_NE(Stored("allscheme"), nullptr);
  EXPECT_EQ(Stored("allscheme")->data, "E,AE");
  // Once stored, another default does not change the answer.
  EXPECT_EQ(store_.ReadInt("max_processes", 3), 10);
}

TEST_F(SettingsStoreTest, ValueOfWrongKindOrUnparsableIsReplacedByDefault) {
  struct Case {
    const char* line;
    bool integer;  // read as integer, else as text
    const char* expected;
  };
  // Expected values are written as ReadInt returns them. 4294967295 comes back as -1 because the
  // stored 32 bits are read as a signed int. 99999999999 does not fit in 32 bits, so it falls back
  // to the default 7.
  const Case cases[] = {
      {"v=sz:12", true, "7"},                 // DWORD stored as text
      {"v=dword:12abc", true, "7"},           // not a number
      {"v=dword:", true, "7"},
      {"v=dword:99999999999", true, "7"},     // beyond 32 bits
      {"v=qword:5", true, "7"},               // unknown kind
      {"v=dword:-5", true, "-5"},
      {"v=dword:4294967295", true, "-1"},     // the same 32 bits
      {"v=dword:5", false, "dflt"},           // text stored as DWORD
      {"v=sz:bad\\escape", false, "dflt"},
      {"v=sz:a\\\\b\\nc", false, "a\\b\nc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case replaces the whole file, so no value from an earlier case carries over.
    WriteFileText(file_, kHeader + c.line + "\n");
    std::string got = c.integer ? std::to_string(store_.ReadInt("v", 7)) : store_.ReadString("v", "dflt");
    EXPECT_EQ(got, c.expected);
    // Whatever was read is what the file now holds, in the right kind.
    EXPECT_EQ(c.integer ? std::to_string(store_.ReadInt("v", 8)) : store_.ReadString("v", "other"), got);
  }
}

TEST_F(SettingsStoreTest, LongTextsReadBackUpToTheBound) {
  const std::string long_path = "/" + std::string(4000, 'p');  // far beyond 260 bytes
  ASSERT_TRUE(store_.WriteString("OutputDir", long_path));
  EXPECT_EQ(store_.ReadString("OutputDir", "/default"), long_path);

  // A value at the bound (from a hand-edited file) reads as its default, which replaces it.
  WriteFileText(file_, kHeader + "OutputDir=sz:" + std::string(kMaxSettingTextBytes, 'x') + "\n");
  EXPECT_EQ(store_.ReadString("OutputDir", "/default"), "/default");
  EXPECT_EQ(Stored("OutputDir")->data, "/default");
  // ... and such a value is never written.
  EXPECT_FALSE(store_.WriteString("OutputDir", std::string(kMaxSettingTextBytes, 'x')));
  EXPECT_TRUE(store_.WriteString("OutputDir", std::string(kMaxSettingTextBytes - 1, 'x')));
}

TEST_F(SettingsStoreTest, TextWithLineBreaksAndNamesAreKeptExactly) {
  // The value holds a newline, a section header and a key line. Reading it back whole shows they
  // were stored escaped, not as new sections or keys, which is why x stays unset below.
  ASSERT_TRUE(store_.WriteString("window_rect", "1,2\n[Software]\r\nx=dword:1"));
  ASSERT_TRUE(store_.WriteInt("Idle", 5));
  EXPECT_EQ(store_.ReadString("window_rect", ""), "1,2\n[Software]\r\nx=dword:1");
  EXPECT_EQ(store_.ReadInt("idle", 0), 0);  // names are case-sensitive
  EXPECT_EQ(store_.ReadInt("Idle", 0), 5);
  EXPECT_EQ(store_.ReadInt("x", 9), 9);
  // Names that could not be read back as themselves are refused.
  EXPECT_FALSE(store_.WriteInt("a=b", 1));
  EXPECT_FALSE(store_.WriteInt("", 1));
  EXPECT_FALSE(store_.WriteString("[x]", "1"));
  EXPECT_EQ(store_.ReadInt("a=b", 4), 4);
}

TEST_F(SettingsStoreTest, SubkeysAndProductKeyAreSeparateKeys) {
  ASSERT_TRUE(store_.WriteInt("n", 1));
  // The same name under subkey Sub is a separate value and leaves the first one unchanged.
  ASSERT_TRUE(store_.WriteInt("n", 2, "Sub"));
  EXPECT_EQ(store_.ReadInt("n", 0), 1);
  EXPECT_EQ(store_.ReadInt("n", 0, "Sub"), 2);
  EXPECT_EQ(store_.ProductName(), "");
  std::string text = ReadFileText(file_);
  // Appends the product's own key section, the parent of the settings key.
  WriteFileText(file_, text + "[Software\\Brightfen\\Tonecast]\nproduct_name=sz:Sound Caster\n");
  EXPECT_EQ(store_.ProductName(), "Sound Caster");
  // Reading the product name writes nothing.
  EXPECT_EQ(ReadFileText(file_), text + "[Software\\Brightfen\\Tonecast]\nproduct_name=sz:Sound Caster\n");
}

TEST_F(SettingsStoreTest, DamagedLinesAreKeptAndDoNotCostOtherValues) {
  // Lines before any section, control bytes, a line without '=' and a value without a name all
  // surround keep; the write must keep them and still find keep.
  WriteFileText(file_, "junk before any key\n" + kHeader +
                           "\x01\x02 binary junk\nno equals sign\nkeep=dword:3\n=orphan\n");
  ASSERT_TRUE(store_.WriteInt("new", 4));
  EXPECT_EQ(store_.ReadInt("keep", 0), 3);
  EXPECT_EQ(store_.ReadInt("new", 0), 4);
  const std::string text = ReadFileText(file_);
  EXPECT_NE(text.find("junk before any key"), std::string::npos);
  EXPECT_NE(text.find("\x01\x02 binary junk"), std::string::npos);
}

TEST_F(SettingsStoreTest, UnusableFolderOrFileGivesDefaultsAndRefusesWrites) {
  // A plain file where the folder should be: nothing can be created below it.
  WriteFileText(folder_ / "Brightfen", "not a folder");
  SettingsStore blocked(folder_ / "Brightfen/Tonecast/settings.keys");
  EXPECT_EQ(blocked.ReadInt("max_processes", 10), 10);
  EXPECT_EQ(blocked.ReadString("OutputDir", "/music"), "/music");
  EXPECT_FALSE(blocked.WriteInt("max_processes", 3));
  EXPECT_FALSE(blocked.WriteString("OutputDir", "/x"));

  // A key file that cannot be read (here a folder) is never replaced.
  std::filesystem::create_directories(folder_ / "other/settings.keys");
  SettingsStore unreadable(folder_ / "other/settings.keys");
  EXPECT_EQ(unreadable.ReadInt("max_processes", 10), 10);
  EXPECT_FALSE(unreadable.WriteInt("max_processes", 3));
  // The failed write left the folder in place instead of replacing it with a new file.
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "other/settings.keys"));
}

TEST_F(SettingsStoreTest, ThreadsWritingAtOnceLoseNoValue) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 15;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread writes its own integer names and its own text value. Its read of text<t> must
    // return its previous round's write, so no other thread's whole-file write may drop that
    // value.
    threads.emplace_back([this, t] {
      for (int round = 0; round < kRounds; ++round) {
        const std::string name = "t" + std::to_string(t) + "_" + std::to_string(round);
        EXPECT_TRUE(store_.WriteInt(name, round));
        EXPECT_EQ(store_.ReadString("text" + std::to_string(t), "first"), round == 0 ? "first" : std::to_string(round - 1));
        EXPECT_TRUE(store_.WriteString("text" + std::to_string(t), std::to_string(round)));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int round = 0; round < kRounds; ++round) {
      EXPECT_EQ(store_.ReadInt("t" + std::to_string(t) + "_" + std::to_string(round), -1), round);
    }
  }
}

TEST_F(SettingsStoreTest, ProcessesWritingAtOnceLeaveAWholeFileWithEveryValue) {
  constexpr int kProcesses = 4;
  constexpr int kWrites = 25;
  ASSERT_TRUE(store_.WriteInt("shared", 0));
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    // After fork each child has its own copy of store_, so the processes share only the file and
    // its lock.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool ok = true;
      for (int i = 0; i < kWrites; ++i) {
        ok = store_.WriteInt("p" + std::to_string(p) + "_" + std::to_string(i), i) && ok;
        ok = store_.WriteString("last" + std::to_string(p), std::string(200 + i, 'a' + p)) && ok;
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
  EXPECT_EQ(store_.ReadInt("shared", -1), 0);
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kWrites; ++i) {
      EXPECT_EQ(store_.ReadInt("p" + std::to_string(p) + "_" + std::to_string(i), -1), i);
    }
    // Each child's last write is i = 24, a text of 224 copies of its letter.
    EXPECT_EQ(store_.ReadString("last" + std::to_string(p), ""), std::string(200 + kWrites - 1, 'a' + p));
  }
  // No temporary file is left behind.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(file_.parent_path())) ++files;
  EXPECT_EQ(files, 2);  // settings.keys and its lock file
}

}  // namespace
}  // namespace tonecast::config
