#include "app/cdaudio/CueText.h"

#include <gtest/gtest.h>

namespace tonecast::cdaudio {
namespace {

TEST(CueText, Utf8Validation) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"plain", true},
           {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5", true},
           {"\xC3", false},              // truncated
           {"\xC0\xAF", false},          // overlong "/"
           {"\xED\xA0\x80", false},      // surrogate
           {"\xF4\x90\x80\x80", false},  // above U+10FFFF
           {"Caf\xE9", false}}) {        // code page 1252
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
  }
}

TEST(CueText, DecodesCodePage1252AndDropsByteOrderMark) {
  EXPECT_EQ(DecodeCueText("Caf\xE9 \x80 \x93quoted\x94 \x81"),
            "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D \xC2\x81");
  EXPECT_EQ(DecodeCueText("\xEF\xBB\xBF" "abc"), "abc");
  EXPECT_EQ(DecodeCueText("Caf\xC3\xA9"), "Caf\xC3\xA9");
  EXPECT_TRUE(IsValidUtf8(Cp1252ToUtf8(std::string(256, '\xFF') + "\x80\x9F")));
}

TEST(CueText, DecodesUtf16ByItsByteOrderMark) {
  // "Aé", a note beyond the Basic Multilingual Plane (a surrogate pair), a lone
  // surrogate and an odd last byte.
  EXPECT_EQ(DecodeCueText(std::string("\xFF\xFE" "A\0\xE9\0\x3C\xD8\xB5\xDF\x00\xDC" "x", 13)),
            "A\xC3\xA9\xF0\x9F\x8E\xB5\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(DecodeCueText(std::string("\xFE\xFF\0A\0\xE9", 6)), "A\xC3\xA9");
  // Without a character of the first 256 after them, the bytes are code page 1252.
  EXPECT_EQ(DecodeCueText("\xFF\xFEok"), "\xC3\xBF\xC3\xBEok");
}

TEST(CueText, CutsAtCharactersNotBytes) {
  EXPECT_EQ(CutToCharacters("abcdef", 4), "abcd");
  EXPECT_EQ(CutToCharacters("\xC3\xBC\xE2\x82\xAC" "x", 2), "\xC3\xBC\xE2\x82\xAC");
  EXPECT_EQ(CutToCharacters("ab", 64), "ab");
  EXPECT_EQ(CutToCharacters("", 64), "");
}

TEST(CueText, CutsAtBytesWithoutSplittingASequence) {
  EXPECT_EQ(CutToBytes("abcdef", 4), "abcd");
  EXPECT_EQ(CutToBytes("a\xE2\x82\xAC" "b", 3), "a");  // the euro sign needs three bytes
  EXPECT_EQ(CutToBytes("a\xE2\x82\xAC" "b", 4), "a\xE2\x82\xAC");
  EXPECT_EQ(CutToBytes("ab", 1024), "ab");
}

}  // namespace
}  // namespace tonecast::cdaudio
