/*
 * Tests how parameter values are parsed and formatted. A parameterized suite feeds
 * ParseParameterValue a table of texts and compares flags, default, value and presets. Separate
 * tests cover the preset limit, very long values and FormatParameterValue round trips.
 */
#include "app/config/ProfileValue.h"

#include <gtest/gtest.h>

#include "app/config/ConverterOptionTable.h"
#include "tests/config/MemoryProfile.h"

namespace tonecast::config {
namespace {

struct ValueCase {
  const char* text;
  uint32_t flags;
  const char* default_value;
  const char* value;
  std::vector<std::string> presets;
  // The test label is the input text, so each failing case names its text.
  friend void PrintTo(const ValueCase& c, std::ostream* out) { testing::PrintLabel(c.text, out); }
};

class ParameterValueGrammar : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ParameterValueGrammar, Parses) {
  const ValueCase& c = GetParam();
  const ParameterValue parsed = ParseParameterValue(c.text);
  EXPECT_EQ(parsed.flags, c.flags) << c.text;
  EXPECT_EQ(parsed.default_value, c.default_value) << c.text;
  EXPECT_EQ(parsed.value, c.value) << c.text;
  EXPECT_EQ(parsed.presets, c.presets) << c.text;
}

// Flags split on "|", are trimmed and ignore case, so " x | ReadOnly " sets READONLY while
// "readonlyx" sets nothing. Missing fields come out empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterValueGrammar,
    ::testing::Values(
        ValueCase{R"(0, "Auto", "128", {"32", "40"})", 0, "Auto", "128", {"32", "40"}},
        ValueCase{R"(READONLY|x, "Auto", "")", PARAMF_READONLY, "Auto", "", {}},
        ValueCase{R"( x | ReadOnly , "a", "b")", PARAMF_READONLY, "a", "b", {}},
        ValueCase{R"(readonlyx, "a", "b")", 0, "a", "b", {}},
        // quotes are optional on reading, blanks trimmed after they go
        ValueCase{"0, Auto ,  192  ", 0, "Auto", "192", {}},
        ValueCase{R"(0, " spaced ", "v")", 0, "spaced", "v", {}},
        // fields beyond the third are ignored
        ValueCase{R"(0, "a", "b", "c", "d")", 0, "a", "b", {}},
        // a blank before the quote: the comma inside is a separator
        ValueCase{R"(0, "a,b", "c")", 0, "a", "b", {}},
        // a field that starts directly with a quote runs past commas inside it
        ValueCase{R"(0,"a,b","c")", 0, "a,b", "c", {}},
        // presets start at the last brace; an empty slot ends them
        ValueCase{R"(0, "x{y", "v", {"p1", "", "p3"})", 0, "x{y", "v", {"p1"}},
        ValueCase{R"(0, "d", "v", {})", 0, "d", "v", {}},
        ValueCase{R"(0, "d", "v", { "a" , b,"c"  })", 0, "d", "v", {"a", "b", "c"}},
        ValueCase{"", 0, "", "", {}},
        ValueCase{"0", 0, "", "", {}},
        ValueCase{R"(0, "only default")", 0, "only default", "", {}}));

// Of 250 presets, parsing keeps the first 200 and stops at kMaxPresets, so the last one kept is
// "p199".
TEST(ParameterValue, ReadsAtMostTwoHundredPresets) {
  std::string text = R"(0, "", "", {)";
  for (int i = 0; i < 250; ++i) text += "\"p" + std::to_string(i) + "\", ";
  text += "}";
  const ParameterValue parsed = ParseParameterValue(text);
  ASSERT_EQ(parsed.presets.size(), kMaxPresets);
  EXPECT_EQ(parsed.presets.back(), "p199");
}

// A 5000-character value must come back whole.
TEST(ParameterValue, ReadsValuesLongerThanTheOldBufferLimit) {
  const std::string long_value(5000, 'v');
  const ParameterValue parsed = ParseParameterValue("0, \"d\", \"" + long_value + "\"");
  EXPECT_EQ(parsed.value, long_value);
}

// Formatting writes the flag by name and quotes every field. Presets go in braces only when there
// are some, and parsing the text gives back an equal value.
TEST(ParameterValue, FormatRoundTrips) {
  const std::vector<std::string> presets = {"32", "40"};
  const std::string text = FormatParameterValue(PARAMF_READONLY, "Auto", "128", presets);
  EXPECT_EQ(text, R"(READONLY, "Auto", "128", {"32", "40"})");
  EXPECT_EQ(ParseParameterValue(text), (ParameterValue{PARAMF_READONLY, "Auto", "128", presets}));
  EXPECT_EQ(FormatParameterValue(0, "", "x", {}), R"(0, "", "x")");
}

}  // namespace
}  // namespace tonecast::config
