#pragma once
// APEv2 tags: the text items appended after a Monkey's Audio file's audio.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tonecast::xcoder::ape {

// Keys as APEv2 names them: "Title", "Artist", "Album", "Year", "Track", "Genre", "Comment".
using TagItems = std::vector<std::pair<std::string, std::string>>;

// Whether `key` may name an APEv2 item: 2 to 255 printable ASCII characters,
// not one of the markers other tag formats start with.
bool IsValidTagKey(const std::string& key);

// The complete tag (header, items, footer); empty when there are no items.
// Items with an invalid key or an empty value are left out; the text is
// written as given (UTF-8).
std::vector<std::uint8_t> BuildApeTag(const TagItems& items);

}  // namespace tonecast::xcoder::ape
