/*
 * Checks LineCutter, which splits text arriving in arbitrary blocks into lines: Feed returns the
 * lines completed so far, and Pending holds the unfinished tail. A parameterised table covers each
 * kind of line end, line ends split across blocks and embedded NUL bytes; separate tests cover the
 * length bound and Reset.
 */
#include "app/conversion/LineCutter.h"

#include <gtest/gtest.h>

namespace tonecast::conversion {
namespace {

struct CuttingCase {
  const char* name;
  std::vector<std::string> blocks;
  std::vector<std::string> lines;
  std::string pending;
};

// Test names carry the case; the printed parameter need not repeat its bytes.
void PrintTo(const CuttingCase& c, std::ostream* out) { *out << c.name; }

class LineCutting : public ::testing::TestWithParam<CuttingCase> {};

TEST_P(LineCutting, CutsBlocksIntoLines) {
  const CuttingCase& c = GetParam();
  LineCutter cutter;
  std::vector<std::string> lines;
  for (const std::string& block : c.blocks) {
    for (std::string& line : cutter.Feed(block)) lines.push_back(std::move(line));
  }
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(cutter.Pending(), c.pending);
}

// A CR at the end of a block is remembered, so an LF opening the next block completes the same
// line end. In "a\r\r\n" the second CR already ends an empty line, and the LF belongs to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineCutting,
    ::testing::Values(
        CuttingCase{"lf", {"a\nb\n"}, {"a", "b"}, ""},
        CuttingCase{"crlf", {"a\r\nb\r\n"}, {"a", "b"}, ""},
        CuttingCase{"cr", {"a\rb\r"}, {"a", "b"}, ""},
        CuttingCase{"mixed", {"a\nb\r\nc\rd"}, {"a", "b", "c"}, "d"},
        CuttingCase{"line_split_over_blocks", {"|Time>>> 1", "2.", "5\n"}, {"|Time>>> 12.5"}, ""},
        CuttingCase{"crlf_split_over_blocks_is_one_end", {"a\r", "\nb\n"}, {"a", "b"}, ""},
        CuttingCase{"empty_lines_kept", {"\n\r\n\r"}, {"", "", ""}, ""},
        CuttingCase{"cr_cr_lf_is_two_ends", {"a\r\r\n"}, {"a", ""}, ""},
        CuttingCase{"no_line_end_stays_pending", {"abc", "def"}, {}, "abcdef"},
        CuttingCase{"nul_bytes_are_text", {std::string("a\0b\n", 4)}, {std::string("a\0b", 3)}, ""}),
    [](const ::testing::TestParamInfo<CuttingCase>& param_info) { return std::string(param_info.param.name); });

// This feeds 200 blocks of 1000 bytes with no line end. Every piece handed out is exactly
// kMaxLineBytes, and the byte total shows that nothing is lost.
TEST(LineCutter, EndlessLineIsHandedOutInBoundedPieces) {
  LineCutter cutter;
  const std::string chunk(1000, 'x');
  std::size_t handed_out = 0;
  for (int i = 0; i < 200; ++i) {
    for (const std::string& line : cutter.Feed(chunk)) {
      EXPECT_EQ(line.size(), LineCutter::kMaxLineBytes);
      handed_out += line.size();
    }
    EXPECT_LT(cutter.Pending().size(), LineCutter::kMaxLineBytes);
  }
  EXPECT_EQ(handed_out + cutter.Pending().size(), 200u * 1000u);
}

TEST(LineCutter, ResetDropsPendingTextAndCarriageReturn) {
  LineCutter cutter;
  cutter.Feed("partial");
  cutter.Reset();
  EXPECT_EQ(cutter.Pending(), "");
  cutter.Feed("old\r");
  cutter.Reset();
  // After "old\r" and Reset, the leading LF is no longer joined to a CR, so it ends an empty line
  // of its own.
  EXPECT_EQ(cutter.Feed("\nnew\n"), (std::vector<std::string>{"", "new"}));
}

}  // namespace
}  // namespace tonecast::conversion
