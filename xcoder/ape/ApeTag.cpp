/*
 * Serializes key/value pairs into an APEv2 tag. Each accepted item becomes a little-endian value
 * length, zero flags, the key with a terminating zero byte, and then the value bytes. The items
 * are framed by a 32-byte header and a footer, both written by PutHeader from the same size and
 * count. BuildApeTag runs each key through IsValidTagKey before writing it.
 */
#include "xcoder/ape/ApeTag.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tonecast::xcoder::ape {
namespace {

constexpr std::uint32_t kTagVersion = 2000;
constexpr std::uint32_t kFlagHasHeader = 1u << 31;
constexpr std::uint32_t kFlagIsHeader = 1u << 29;
constexpr std::size_t kHeaderBytes = 32;
// Readers refuse huge tags; keep well inside what they accept.
constexpr std::size_t kMaxValueBytes = 1u << 20;

// Low byte first: 0x12345678 is written as 78 56 34 12.
void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Writes 32 bytes: the 8-byte preamble, four 32-bit fields and 8 zero bytes. The header and footer
// differ only in the kFlagIsHeader bit.
void PutHeader(std::vector<std::uint8_t>& out, std::uint32_t size, std::uint32_t count, std::uint32_t flags) {
  static constexpr char kPreamble[8] = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'};
  out.insert(out.end(), std::begin(kPreamble), std::end(kPreamble));
  PutLe32(out, kTagVersion);
  PutLe32(out, size);
  PutLe32(out, count);
  PutLe32(out, flags);
  out.insert(out.end(), 8, 0);
}

}  // namespace

bool IsValidTagKey(const std::string& key) {
  if (key.size() < 2 || key.size() > 255) return false;
  if (!std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x20 && c <= 0x7E; })) return false;
  std::string upper(key);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  // The comparison is made after upper-casing, so "tag" or "Oggs" are refused as well.
  return upper != "ID3" && upper != "TAG" && upper != "OGGS" && upper != "MP+";
}

std::vector<std::uint8_t> BuildApeTag(const TagItems& items) {
  std::vector<std::uint8_t> body;
  std::uint32_t count = 0;
  for (const auto& [key, value] : items) {
    if (!IsValidTagKey(key) || value.empty()) continue;
    // A value longer than kMaxValueBytes is cut, and the stored length always matches the bytes
    // actually written.
    const std::size_t length = std::min(value.size(), kMaxValueBytes);
    PutLe32(body, static_cast<std::uint32_t>(length));
    PutLe32(body, 0);  // UTF-8 text, read-write
    body.insert(body.end(), key.begin(), key.end());
    body.push_back(0);
    body.insert(body.end(), value.begin(), value.begin() + static_cast<std::ptrdiff_t>(length));
    ++count;
  }
  // When no item is accepted, nothing is written at all, not even an empty header and footer.
  if (count == 0) return {};
  // The size counts the items and the footer, not the header.
  const auto size = static_cast<std::uint32_t>(body.size() + kHeaderBytes);
  std::vector<std::uint8_t> tag;
  tag.reserve(body.size() + 2 * kHeaderBytes);
  PutHeader(tag, size, count, kFlagHasHeader | kFlagIsHeader);
  tag.insert(tag.end(), body.begin(), body.end());
  PutHeader(tag, size, count, kFlagHasHeader);
  return tag;
}

}  // namespace tonecast::xcoder::ape
