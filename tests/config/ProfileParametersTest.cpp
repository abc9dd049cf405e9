#include "app/config/ProfileParameters.h"

#include <gtest/gtest.h>

#include <map>

#include "app/config/ConverterOptionTable.h"
#include "app/config/ProfileValue.h"

namespace tonecast::config {
namespace {

ParameterKeyReader ReaderOf(std::map<std::string, std::string, std::less<>> keys) {
  return [keys = std::move(keys)](std::string_view name) {
    const auto found = keys.find(name);
    return found == keys.end() ? std::string{} : found->second;
  };
}

std::vector<std::string> NamesOf(const std::vector<ProfileParameter>& records) {
  std::vector<std::string> names;
  for (const auto& record : records) names.push_back(record.name);
  return names;
}

TEST(ProfileParameters, RecordsFollowTableOrderWithOneOutputNameAfterStartTime) {
  // Written in another order; read back in table order.
  const auto records = ReadParameterRecords(ReaderOf({{"ab", R"(0, "Auto", "128")"},
                                                      {"ss", R"(0, "", "")"},
                                                      {"t", R"(0, "", "")"},
                                                      {"unknownkey", R"(0, "", "x")"}}));
  EXPECT_EQ(NamesOf(records), (std::vector<std::string>{"t", "ss", "outfilename", "ab"}));

  // A file that has its own outfilename keeps exactly one such record.
  const auto with_name = ReadParameterRecords(
      ReaderOf({{"ss", R"(0, "", "")"}, {"outfilename", R"(0, "", "%s.mp3")"}}));
  ASSERT_EQ(NamesOf(with_name), (std::vector<std::string>{"ss", "outfilename"}));
  EXPECT_EQ(with_name[1].value, "%s.mp3");
}

TEST(ProfileParameters, LiveListInheritsTableDefaultsAndPresets) {
  const auto live = LiveParameters(ReadParameterRecords(ReaderOf({
      {"ab", R"(0, "", "")"},                       // default and presets from the table
      {"ar", R"(0, "44100", "", {"8000"})"},        // own presets, value = default
      {"ac", R"v(READONLY|x, "", "1 (Mono)")v"},
  })));
  ASSERT_EQ(live.size(), 3u);
  EXPECT_EQ(live[0].name, "ab");  // table order: ab, ar, ac
  EXPECT_EQ(live[0].default_value, "Auto");
  EXPECT_EQ(live[0].value, "Auto");
  EXPECT_EQ(live[0].presets.size(), OptionPresets("ab").size());
  EXPECT_EQ(live[1].value, "44100");
  EXPECT_EQ(live[1].presets, std::vector<std::string>{"8000"});
  EXPECT_EQ(live[2].flags, PARAMF_READONLY);
  EXPECT_EQ(live[2].value, "1 (Mono)");
  EXPECT_TRUE(live[2].default_value.empty());
}

TEST(ProfileParameters, SavedGenreSurvivesTheNextLoad) {
  // A record that carries the whole genre list (as an older save wrote it).
  ProfileParameter genre{"genre", 0, "", "", {}};
  for (std::string_view name : Id3v1GenreNames()) genre.presets.emplace_back(name);
  const std::string saved = SavedParameterValue(genre, "  Rock ");
  EXPECT_EQ(saved, R"(0, "", "Rock")");  // the table's own list is not repeated

  const auto live = LiveParameters(ReadParameterRecords(ReaderOf({{"genre", saved}})));
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].value, "Rock");
  EXPECT_EQ(live[0].presets.size(), 126u);

  // A list of its own longer than 512 characters is written and read whole.
  ProfileParameter own{"genre", 0, "", "", {}};
  for (int i = 0; i < 120; ++i) own.presets.push_back("Own genre " + std::to_string(i));
  const std::string long_saved = SavedParameterValue(own, "Own genre 7");
  ASSERT_GT(long_saved.size(), 512u);
  const auto reread = LiveParameters(ReadParameterRecords(ReaderOf({{"genre", long_saved}})));
  ASSERT_EQ(reread.size(), 1u);
  EXPECT_EQ(reread[0].presets, own.presets);
  EXPECT_EQ(reread[0].value, "Own genre 7");
}

}  // namespace
}  // namespace tonecast::config
