#pragma once
// Text of cue sheets: they are written by many tools, some in UTF-8 and many in the
// Windows code page 1252. Everything inside the program is UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace tonecast::cdaudio {

bool IsValidUtf8(std::string_view bytes);

// Each byte taken as a code-page-1252 character, written as UTF-8. The five bytes
// that code page leaves undefined (81, 8D, 8F, 90, 9D) map to the same code point,
// as Windows does.
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 as it stands when it is valid, else converted from code page 1252. A
// leading UTF-8 byte-order mark is dropped; text that starts with a UTF-16 one and
// then a character below U+0100 is converted from UTF-16.
std::string DecodeCueText(std::string_view bytes);

// The first max_characters code points of valid UTF-8, never splitting one.
std::string CutToCharacters(std::string_view utf8, std::size_t max_characters);

// At most max_bytes of valid UTF-8, cut before a sequence that would not fit whole.
std::string CutToBytes(std::string_view utf8, std::size_t max_bytes);

}  // namespace tonecast::cdaudio
