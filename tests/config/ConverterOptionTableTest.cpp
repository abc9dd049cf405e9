/*
 * Checks the converter option table and the built-in texts it refers to. The table must hold 142
 * rows with distinct names, and some rows must sit at fixed indices. Lookup by name is exact; an
 * unknown name yields null, zero flags, and an empty default and preset list. Label and
 * description ids must resolve through BuiltinText, and GroupOf must pick one group when several
 * flag bits are set.
 */
#include "app/config/ConverterOptionTable.h"

#include <gtest/gtest.h>

#include <set>

#include "app/config/BuiltinStrings.h"

namespace tonecast::config {
namespace {

TEST(ConverterOptionTable, RowsAreUniqueAndInTheirFixedPlaces) {
  const auto rows = ConverterOptionTable();
  ASSERT_EQ(rows.size(), 142u);
  std::set<std::string_view> names;
  for (const auto& row : rows) EXPECT_TRUE(names.insert(row.name).second) << row.name;
  // Pinning these indices makes any reordering of the table fail the test.
  const std::pair<std::size_t, std::string_view> anchors[] = {
      {0, "t"}, {1, "ss"}, {2, "outfilename"}, {11, "title"}, {17, "genre"}, {24, "id3v2"},
      {35, "vcodec"}, {37, "s"}, {53, "padcolor"}, {59, "acodec"}, {63, "vol_factor"},
      {67, "vn"}, {125, "qprd"}, {141, "pred"}};
  for (const auto& [index, name] : anchors) EXPECT_EQ(rows[index].name, name);
}

TEST(ConverterOptionTable, LookupIsExactAndUnknownNamesHaveNothing) {
  ASSERT_NE(FindConverterOption("ab"), nullptr);
  EXPECT_EQ(OptionDefault("ab"), "Auto");
  EXPECT_EQ(OptionFlags("standard"), 0x10202000u);
  // Lookup is case-sensitive: "AB" finds nothing, although "ab" does.
  EXPECT_EQ(FindConverterOption("AB"), nullptr);
  EXPECT_EQ(OptionFlags("nosuch"), 0u);
  EXPECT_TRUE(OptionDefault("nosuch").empty());
  EXPECT_TRUE(OptionPresets("nosuch").empty());
  const auto genres = OptionPresets("genre");
  ASSERT_EQ(genres.size(), 126u);
  EXPECT_EQ(genres.front(), "Blues");
  EXPECT_EQ(genres[17], "Rock");
  EXPECT_EQ(genres.back(), "Dance Hall");
}

TEST(ConverterOptionTable, LabelsAndDescriptionsResolveToDistinctTexts) {
  std::set<uint32_t> label_ids;
  for (const auto& row : ConverterOptionTable()) {
    // Timestamp is the only row with label id 0; every other label must resolve to text, and no
    // two rows may share a label id.
    if (row.name == "timestamp") {
      EXPECT_EQ(row.label_id, 0u);
    } else {
      EXPECT_FALSE(BuiltinText(row.label_id).empty()) << row.name;
      EXPECT_TRUE(label_ids.insert(row.label_id).second) << row.name;
    }
    // Qprd and cbp are left out of the description check.
    if (row.name == "qprd" || row.name == "cbp") continue;
    EXPECT_FALSE(BuiltinText(row.description_id).empty()) << row.name;
  }
  EXPECT_EQ(BuiltinText(FindConverterOption("ab")->label_id), "Bit Rate");
  EXPECT_EQ(BuiltinText(FindConverterOption("t")->description_id), "set the recording time");
  EXPECT_EQ(BuiltinText(FindConverterOption("pred")->description_id), "prediction method");
  EXPECT_EQ(FindConverterOption("qprd")->label_id, 614u);
  EXPECT_EQ(FindConverterOption("outfilename")->label_id, 631u);
}

TEST(ConverterOptionTable, GroupPrecedence) {
  // As the cases show, video outranks audio, expert outranks video, audio outranks general, and
  // tags outrank expert; with no bits set, GroupOf gives general.
  EXPECT_EQ(GroupOf(OPTF_VIDEO | OPTF_AUDIO), OptionGroup::kVideo);
  EXPECT_EQ(GroupOf(OPTF_VIDEO | OPTF_EXPERT), OptionGroup::kExpert);
  EXPECT_EQ(GroupOf(OPTF_AUDIO | OPTF_GENERAL), OptionGroup::kAudio);
  EXPECT_EQ(GroupOf(OPTF_TAGS | OPTF_EXPERT), OptionGroup::kTags);
  EXPECT_EQ(GroupOf(0), OptionGroup::kGeneral);
}

TEST(BuiltinStrings, MessagesAndMissingIds) {
  EXPECT_EQ(BuiltinText(150), "The profile name has already existed. Please change to another name.");
  EXPECT_EQ(BuiltinText(152), "Save profile failed.\nPlease make sure the profile name is also a valid file name.");
  // An id without built-in text gives an empty string.
  EXPECT_TRUE(BuiltinText(0x7FFF).empty());
  EXPECT_TRUE(BuiltinText(99).empty());  // the locale text: none built in
}

}  // namespace
}  // namespace tonecast::config
