#pragma once
// Tag options and how each output format stores them.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tonecast::xcoder {

enum class TagField {
  Title, Author, Copyright, Comment, Album, Genre, Composer, OriginalArtist, Url, EncodedBy, Year,
};

// The tag field an option name sets ("origaritist" is the program's spelling).
std::optional<TagField> TagFieldForOption(std::string_view option_name);

// The program passes a double quote inside a tag value as the character 0x0B.
std::string DecodeTagValue(std::string_view value);

enum class TagStyle {
  None,       // raw streams and PCM containers that hold no tags
  Id3v2,      // MP3
  Generic,    // libavformat's common keys (Vorbis comments, FLAC, MP4, ASF)
  Apev2,      // Monkey's Audio: APEv2 item keys ("Title", "Artist", ...)
};

// Metadata keys and values for libavformat, in the given tag order; empty
// values are left out.
std::vector<std::pair<std::string, std::string>> MetadataEntries(
    const std::vector<std::pair<TagField, std::string>>& tags, TagStyle style);

}  // namespace tonecast::xcoder
