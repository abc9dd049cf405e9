/*
 * Tests for FillTextMarks. %1, %2 and so on take the value at that number, and each %s or %d takes
 * the next value in order, counted apart from the numbered marks. Marks without a value, unknown
 * marks, lone percent signs and marks inside inserted values stay as written.
 */
#include "app/config/TextMarks.h"

#include <gtest/gtest.h>

namespace tonecast::config {
namespace {

TEST(FillTextMarks, NumberedAndOrderedMarksTakeTheirValuesAndNothingElse) {
  struct Case {
    const char* text;
    std::initializer_list<std::string_view> values;
    const char* expected;
  };
  const Case cases[] = {
      {"%2 of %1", {"a", "b"}, "b of a"},
      {"sector %d (track %d)", {"400", "2"}, "sector 400 (track 2)"},
      {"%s: %d", {"disc", "7"}, "disc: 7"},
      {"no value for %3 or %d", {}, "no value for %3 or %d"},
      {"a value with marks: %1", {"%2 %s %d"}, "a value with marks: %2 %s %d"},
      {"100% done, %x and a trailing %", {"unused"}, "100% done, %x and a trailing %"},
      {"%1 %1 %d %d", {"x", "y"}, "x x x y"},
  };
  for (const Case& c : cases) EXPECT_EQ(FillTextMarks(c.text, c.values), c.expected) << c.text;
}

}  // namespace
}  // namespace tonecast::config
