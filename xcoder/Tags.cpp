/*
 * Maps each tag field to its option name and to the metadata key that each tag style uses, all
 * from the one table kTagNames. Option lookup and key selection both scan that table.
 * MetadataEntries walks the caller's tags in their given order and emits one key/value pair per
 * non-empty value. The column it reads is picked by the style.
 */
#include "xcoder/Tags.h"

#include <algorithm>
#include <array>

namespace tonecast::xcoder {
namespace {

// One row of the table: the option name, then the key for the Generic, Id3v2 and Apev2 styles in
// that order.
struct TagNames {
  TagField field;
  std::string_view option;
  std::string_view generic_key;
  std::string_view id3v2_key;  // libavformat writes 4-letter frame ids as they are
  std::string_view apev2_key;
};

// One row per TagField. The array size must equal the row count, and NamesOf relies on every field
// having a row.
constexpr std::array<TagNames, 11> kTagNames{{
    {TagField::Title, "title", "title", "title", "Title"},
    {TagField::Author, "author", "artist", "artist", "Artist"},
    {TagField::Copyright, "copyright", "copyright", "copyright", "Copyright"},
    {TagField::Comment, "comment", "comment", "comment", "Comment"},
    {TagField::Album, "album", "album", "album", "Album"},
    {TagField::Genre, "genre", "genre", "genre", "Genre"},
    {TagField::Composer, "composer", "composer", "composer", "Composer"},
    {TagField::OriginalArtist, "origaritist", "original_artist", "TOPE", "Original Artist"},
    {TagField::Url, "url", "url", "url", "Related"},
    {TagField::EncodedBy, "encodedby", "encoded_by", "encoded_by", "Encoded By"},
    {TagField::Year, "year", "date", "date", "Year"},
}};

// Linear search by field. The result is dereferenced directly, so the field must be present in
// kTagNames.
const TagNames& NamesOf(TagField field) {
  return *std::find_if(kTagNames.begin(), kTagNames.end(),
                       [field](const TagNames& names) { return names.field == field; });
}

}  // namespace

// Exact, case-sensitive match on the option column; any other name yields nullopt.
std::optional<TagField> TagFieldForOption(std::string_view option_name) {
  for (const auto& names : kTagNames)
    if (names.option == option_name) return names.field;
  return std::nullopt;
}

std::string DecodeTagValue(std::string_view value) {
  std::string decoded(value);
  // Only that one character is replaced; every other byte passes through, so a value without it
  // comes back identical.
  std::replace(decoded.begin(), decoded.end(), '\x0B', '"');
  return decoded;
}

std::vector<std::pair<std::string, std::string>> MetadataEntries(
    const std::vector<std::pair<TagField, std::string>>& tags, TagStyle style) {
  std::vector<std::pair<std::string, std::string>> entries;
  // None yields an empty list whatever tags are given.
  if (style == TagStyle::None) return entries;
  for (const auto& [field, value] : tags) {
    // A field given twice yields two entries, in the given order.
    if (value.empty()) continue;
    const auto& names = NamesOf(field);
    // Every style other than Id3v2 and Apev2 takes the generic key. For example, Year becomes
    // "date" for Generic and Id3v2, but "Year" for Apev2.
    const std::string_view key = style == TagStyle::Id3v2   ? names.id3v2_key
                                 : style == TagStyle::Apev2 ? names.apev2_key
                                                            : names.generic_key;
    entries.emplace_back(std::string(key), value);
  }
  return entries;
}

}  // namespace tonecast::xcoder
