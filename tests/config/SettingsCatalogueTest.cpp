/*
 * Tests for the settings catalogue. The definition list holds each name once, and lookup matches
 * the exact spelling only. Server entries are recognised by their name pattern, and user input is
 * checked against each setting's kind and range. The typed readers replace an empty folder value
 * with its default, which the last test checks against a real SettingsStore in a scratch folder.
 */
#include "app/config/SettingsCatalogue.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/config/ScratchFolder.h"

namespace tonecast::config {
namespace {

TEST(SettingsCatalogue, EveryNameIsListedOnceAndFoundByItsExactSpelling) {
  std::set<std::string_view> names;
  for (const SettingDefinition& setting : AllSettings()) {
    // insert().second is false on a repeat, so a duplicated name fails with that name; FindSetting
    // must also return the address of this very list entry.
    EXPECT_TRUE(names.insert(setting.name).second) << setting.name;
    EXPECT_EQ(FindSetting(setting.name), &setting);
  }
  EXPECT_EQ(names.size(), 41u);
  // Both names differ from listed names only by letter case, so lookup is case-sensitive.
  EXPECT_EQ(FindSetting("Max_Processes"), nullptr);
  EXPECT_EQ(FindSetting("outputdir"), nullptr);
}

TEST(SettingsCatalogue, ServerEntriesFollowTheAddrPattern) {
  for (const char* name : {"addr0", "addr7", "addr123"}) {
    ASSERT_NE(FindSetting(name), nullptr) << name;
    EXPECT_EQ(FindSetting(name)->kind, SettingKind::kText);
  }
  // These are refused: no digits, a leading zero, a sign, letters in or after the digits, and an
  // eleven-digit number.
  for (const char* name : {"addr", "addr01", "addr-1", "addrx", "addr1x", "addr12345678901"}) {
    EXPECT_EQ(FindSetting(name), nullptr) << name;
  }
  // The default server entry has the host & port form on port 80.
  EXPECT_TRUE(kDefaultCddbServer.ends_with(" & 80"));
  EXPECT_EQ(TextDefault(*FindSetting("remotecddb")), kDefaultCddbServer);
}

TEST(SettingsCatalogue, UserValuesAreCheckedAgainstKindAndRange) {
  struct Case {
    const char* name;
    const char* value;
    bool fits;
  };
  const Case cases[] = {
      {"max_processes", "4", true},   {"max_processes", "0", false},
      {"max_processes", "4x", false}, {"max_processes", "", false},
      {"max_processes", " 4", false}, {"max_processes", "99999999999", false},
      {"afterconvert", "4", true},    {"afterconvert", "5", false},
      {"cddborder", "-1", false},     {"OutputDir", "/any/path with blanks", true},
      {"OutputDir", "", true},        {"addr3", "host & 8880", true},
  };
  for (const Case& c : cases) {
    CheckedSettingValue checked = CheckSettingValue(*FindSetting(c.name), c.value);
    EXPECT_EQ(checked.fault == SettingValueFault::kNone, c.fits) << c.name << " " << c.value;
    EXPECT_EQ(checked.integer.has_value() || checked.text.has_value(), c.fits) << c.name << " " << c.value;
  }
  // A text of exactly kMaxSettingTextBytes bytes is already too long, so the longest accepted text
  // is one byte shorter.
  EXPECT_EQ(CheckSettingValue(*FindSetting("OutputDir"), std::string(kMaxSettingTextBytes, 'x')).fault,
            SettingValueFault::kTextTooLong);
  // The explicit length keeps the embedded NUL; a plain literal would end the string there.
  EXPECT_EQ(CheckSettingValue(*FindSetting("OutputDir"), std::string("a\0b", 3)).fault, SettingValueFault::kTextWithNul);
}

TEST(SettingsCatalogue, EmptyFolderSettingsFallBackToTheirDefault) {
  testing::ScratchFolder folder;
  SettingsStore store(folder / "settings.keys");
  const std::string music = TextDefault(*FindSetting("OutputDir"));
  ASSERT_FALSE(music.empty());
  EXPECT_EQ(ReadTextSetting("OutputDir", store), music);
  ASSERT_TRUE(store.WriteString("OutputDir", ""));
  EXPECT_EQ(ReadTextSetting("OutputDir", store), music);
  // ReadTextSetting stored the default, so a raw read no longer sees the empty text or its own
  // fallback.
  EXPECT_EQ(store.ReadString("OutputDir", "x"), music);  // written back
  // A setting without that rule keeps its empty value.
  ASSERT_TRUE(store.WriteString("last_skin", ""));
  EXPECT_EQ(ReadTextSetting("last_skin", store), "");
  // No max_processes value is stored, so the catalogue default 10 comes back; a name outside the
  // catalogue gives 0.
  EXPECT_EQ(ReadIntSetting("max_processes", store), 10);
  EXPECT_EQ(ReadIntSetting("no_such_setting", store), 0);
}

}  // namespace
}  // namespace tonecast::config
