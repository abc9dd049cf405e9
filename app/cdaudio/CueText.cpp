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
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    // Code page 1252 reaches no further than the Basic Multilingual Plane.
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

using platform::Utf8SequenceLength;

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = Utf8SequenceLength(bytes, i);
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
      AppendUtf8(out, byte);
    }
  }
  return out;
}

std::string DecodeCueText(std::string_view bytes) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Cp1252ToUtf8(bytes);
}

std::string CutToCharacters(std::string_view utf8, std::size_t max_characters) {
  std::size_t end = 0;
  for (std::size_t count = 0; end < utf8.size() && count < max_characters; ++count) {
    const std::size_t length = Utf8SequenceLength(utf8, end);
    end += length == 0 ? 1 : length;  // a stray byte counts as one character
  }
  return std::string(utf8.substr(0, end));
}

std::string CutToBytes(std::string_view utf8, std::size_t max_bytes) {
  std::size_t end = 0;
  while (end < utf8.size()) {
    const std::size_t length = std::max<std::size_t>(Utf8SequenceLength(utf8, end), 1);
    if (end + length > max_bytes) break;
    end += length;
  }
  return std::string(utf8.substr(0, end));
}

}  // namespace tonecast::cdaudio
