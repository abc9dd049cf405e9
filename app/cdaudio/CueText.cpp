/*
 * Decodes cue sheet bytes to UTF-8 and cuts UTF-8 text without splitting a sequence. DecodeCueText
 * picks the source encoding in order: UTF-16 with a byte order mark, then UTF-8 with or without
 * one, then code page 1252 for anything else. Every conversion goes through AppendUtf8.
 * CutToCharacters and CutToBytes count with Utf8SequenceLength and treat a stray byte as one unit.
 */
#include "app/cdaudio/CueText.h"

#include "app/platform/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tonecast::cdaudio {
namespace {

// Code page 1252 bytes 80..9F; the rest of the page equals Latin-1.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t code) {
  // U+00E9 is below 0x800, so it takes two bytes: 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// UTF-16 text (without its byte order mark) as UTF-8; a lone surrogate or an odd
// last byte becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool big_endian) {
  const auto unit = [&](std::size_t i) {
    const auto first = static_cast<std::uint8_t>(bytes[i]);
    const auto second = static_cast<std::uint8_t>(bytes[i + 1]);
    return static_cast<char32_t>(big_endian ? first << 8 | second : second << 8 | first);
  };
  constexpr char32_t kReplacement = 0xFFFD;
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char32_t code = unit(i);
    // A high surrogate followed by a low one makes one code point: 0xD83D then 0xDE00 give 0x10000
    // + (0x3D << 10) + 0x200 = 0x1F600, and the loop steps past both units.
    if (code >= 0xD800 && code <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, code >= 0xD800 && code <= 0xDFFF ? kReplacement : code);
  }
  if (i < bytes.size()) AppendUtf8(out, kReplacement);
  return out;
}

using platform::Utf8SequenceLength;

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = Utf8SequenceLength(bytes, i);
    // Relies on Utf8SequenceLength returning 0 where no valid sequence starts; empty input counts
    // as valid.
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 0x80 && byte <= 0x9F) {
      AppendUtf8(out, kCp1252High[byte - 0x80]);
    } else {
      // Bytes below 0x80 and from 0xA0 up become the code point of the same value.
      AppendUtf8(out, byte);
    }
  }
  return out;
}

std::string DecodeCueText(std::string_view bytes) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Some Windows tools write sheets in UTF-16, always with a byte order mark. A
  // sheet begins with a keyword or a blank, whose high byte is 0: without one, the
  // two bytes are code page 1252 text, as they always were.
  if (bytes.size() >= 4 && bytes.starts_with("\xFF\xFE") && bytes[3] == '\0') {
    return Utf16ToUtf8(bytes.substr(2), false);
  }
  if (bytes.size() >= 4 && bytes.starts_with("\xFE\xFF") && bytes[2] == '\0') {
    return Utf16ToUtf8(bytes.substr(2), true);
  }
  // Plain ASCII passes as valid UTF-8 and comes back unchanged.
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Cp1252ToUtf8(bytes);
}

std::string CutToCharacters(std::string_view utf8, std::size_t max_characters) {
  std::size_t end = 0;
  for (std::size_t count = 0; end < utf8.size() && count < max_characters; ++count) {
    const std::size_t length = Utf8SequenceLength(utf8, end);
    // A max_characters of 0 gives an empty string.
    end += length == 0 ? 1 : length;  // a stray byte counts as one character
  }
  return std::string(utf8.substr(0, end));
}

std::string CutToBytes(std::string_view utf8, std::size_t max_bytes) {
  std::size_t end = 0;
  while (end < utf8.size()) {
    const std::size_t length = std::max<std::size_t>(Utf8SequenceLength(utf8, end), 1);
    // A sequence that would cross the limit is dropped whole: with a limit of 5 and a two-byte
    // character at byte 4, the result keeps 4 bytes.
    if (end + length > max_bytes) break;
    end += length;
  }
  return std::string(utf8.substr(0, end));
}

}  // namespace tonecast::cdaudio
