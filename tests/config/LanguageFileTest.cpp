/*
 * Checks how language files are parsed line by line. Header lines set the code page, language,
 * sublanguage, code and charset. Lines of the form "#id# \"text\"" fill the string table, the menu
 * table (M prefix) or the dialog table (D prefix), with escapes decoded. LanguageLinesToUtf8 runs
 * first on the raw bytes, so entries reach ParseLanguageLines as UTF-8.
 */
#include "app/config/LanguageFile.h"

#include <gtest/gtest.h>

namespace tonecast::config {
namespace {

std::string TextOf(const std::vector<LanguageEntry>& entries, uint32_t id) {
  const std::string* text = FindLastEntry(entries, id);
  return text != nullptr ? *text : "<none>";
}

TEST(LanguageFile, EntriesHeadersAndEscapes) {
  // Trailing carriage returns and blanks around header values are dropped, and ids are hex, so
  // "#D00650064#" gives 0x00650064. Lines with no quotes, a non-hex or empty id, an unterminated
  // quote, a lower-case header or no id after the prefix add nothing.
  const std::vector<std::string> lines = {
      "CODEPAGE=65001\r",
      "LANGUAGE=7",
      "SUBLANG=2",
      "LANGCODE= de \r",
      "CHARSET=0",
      "REVISION=3",
      "#8004# \"Open\"",
      "#M8004# \"&Open\"",
      "#D00650064# \"Caption\"",
      "#00A6# \"Line 1\\nLine 2\\tTab\\rCR\"\r",
      "#0096# \"first\"",
      "#0096# \"second\"",
      "#0097# no quotes here",
      "#zz# \"bad id\"",
      "## \"empty id\"",
      "#0098# \"unterminated",
      "codepage=1250",  // headers are exact-case
      "just text",
      "#M# \"no id\"",
  };
  const LanguageFile file = ParseLanguageLines(lines);
  EXPECT_EQ(file.codepage, 65001);
  EXPECT_EQ(file.language, 7);
  EXPECT_EQ(file.sublanguage, 2);
  EXPECT_EQ(file.language_code, "de");
  EXPECT_EQ(file.charset, 0);
  EXPECT_EQ(TextOf(file.strings, 0x8004), "Open");
  EXPECT_EQ(TextOf(file.menus, 0x8004), "&Open");
  EXPECT_EQ(TextOf(file.dialogs, 0x00650064), "Caption");
  // Each table is separate: an id found among the dialogs is not found among the menus.
  EXPECT_EQ(TextOf(file.menus, 0x00650064), "<none>");
  EXPECT_EQ(TextOf(file.strings, 0xA6), "Line 1\nLine 2\tTab\rCR");
  // Both 0x96 entries are stored, as the size below shows, and the lookup takes the later one.
  EXPECT_EQ(TextOf(file.strings, 0x96), "second");
  EXPECT_EQ(file.strings.size(), 4u);  // 8004, A6 and both 96
  EXPECT_EQ(file.menus.size(), 1u);
  EXPECT_EQ(file.dialogs.size(), 1u);
}

TEST(LanguageFile, DefaultsWithoutHeaders) {
  const LanguageFile file = ParseLanguageLines(std::vector<std::string>{"#1# \"OK\""});
  // Without header lines the file takes the defaults 1252, 9, 1 and charset 1, with no language
  // code.
  EXPECT_EQ(file.codepage, 1252);
  EXPECT_EQ(file.language, 9);
  EXPECT_EQ(file.sublanguage, 1);
  EXPECT_EQ(file.charset, 1);
  EXPECT_TRUE(file.language_code.empty());
  EXPECT_EQ(TextOf(file.strings, 1), "OK");
}

TEST(LanguageFile, DecodesTheDeclaredCodePage) {
  // "Größe" in Windows-1252, declared after the entry: found before decoding.
  const std::vector<std::string> cp1252 = {"#10# \"Gr\xF6\xDF" "e\"", "CODEPAGE=1252"};
  EXPECT_EQ(TextOf(ParseLanguageLines(LanguageLinesToUtf8(cp1252)).strings, 0x10), "Größe");

  // Windows-1251 Cyrillic.
  const std::vector<std::string> cp1251 = {"CODEPAGE=1251", "#11# \"\xCF\xF0\xE8\xE2\xE5\xF2\""};
  EXPECT_EQ(TextOf(ParseLanguageLines(LanguageLinesToUtf8(cp1251)).strings, 0x11), "Привет");

  // A BOM means UTF-8 whatever CODEPAGE says; it is removed.
  const std::vector<std::string> bom = {"\xEF\xBB\xBF#12# \"Größe\"", "CODEPAGE=1252"};
  EXPECT_EQ(TextOf(ParseLanguageLines(LanguageLinesToUtf8(bom)).strings, 0x12), "Größe");

  // Our own files declare 65001 and stay as they are.
  const std::vector<std::string> utf8 = {"CODEPAGE=65001", "#13# \"Größe\""};
  EXPECT_EQ(TextOf(ParseLanguageLines(LanguageLinesToUtf8(utf8)).strings, 0x13), "Größe");

  // Bytes undefined in the code page become '?', the rest is kept.
  const std::vector<std::string> undefined = {"CODEPAGE=1252", "#14# \"a\x81z\""};
  // 0x81 has no character in Windows-1252, so only that byte becomes '?'.
  EXPECT_EQ(TextOf(ParseLanguageLines(LanguageLinesToUtf8(undefined)).strings, 0x14), "a?z");
}

TEST(LanguageFile, EscapesRoundTrip) {
  const std::string text = "a\tb\nc\rd";
  EXPECT_EQ(EncodeLanguageEscapes(text), "a\\tb\\nc\\rd");
  // Tab, line feed and carriage return are written as backslash escapes and read back unchanged.
  EXPECT_EQ(DecodeLanguageEscapes(EncodeLanguageEscapes(text)), text);
}

}  // namespace
}  // namespace tonecast::config
