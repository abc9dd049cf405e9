// ISO 9660 and Joliet names for a data disc's entries. ECMA-119 level 2 rules for
// the ISO namespace (d-characters A-Z 0-9 _, "NAME.EXT;1" for files, 30 bytes at
// most); Joliet keeps the Unicode name but for the characters it forbids.
#include "app/cdaudio/DiscNames.h"

#include <set>

namespace tonecast::cdaudio {
namespace {

constexpr size_t kIsoExtensionMaxBytes = 8;

// Decodes UTF-8 into code points; a byte that starts no valid sequence gives
// U+FFFD for itself alone.
std::u32string DecodeUtf8(std::string_view text) {
  std::u32string codes;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 9;
    char32_t code = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
    bool valid = extra <= 3 && i + extra < text.size();
    for (size_t k = 1; valid && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (valid && (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
    if (!valid) {
      codes.push_back(0xFFFD);
      ++i;
    } else {
      codes.push_back(code);
      i += extra + 1;
    }
  }
  return codes;
}

std::string EncodeUtf8(std::u32string_view codes) {
  std::string text;
  for (const char32_t code : codes) {
    if (code < 0x80) {
      text.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      text.push_back(static_cast<char>(0xC0 | (code >> 6)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      text.push_back(static_cast<char>(0xE0 | (code >> 12)));
      text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      text.push_back(static_cast<char>(0xF0 | (code >> 18)));
      text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return text;
}

size_t UnitsOf(std::u32string_view codes) {
  size_t units = 0;
  for (const char32_t code : codes) units += code >= 0x10000 ? 2 : 1;
  return units;
}

// The longest prefix of `codes` within `maxUnits` UTF-16 units.
std::u32string FirstUnits(std::u32string_view codes, size_t maxUnits) {
  std::u32string kept;
  size_t units = 0;
  for (const char32_t code : codes) {
    const size_t width = code >= 0x10000 ? 2 : 1;
    if (units + width > maxUnits) break;
    units += width;
    kept.push_back(code);
  }
  return kept;
}

// Joliet is UCS-2: characters beyond the Basic Multilingual Plane would need
// surrogate pairs, which readers that follow Joliet to the letter refuse.
bool JolietForbidden(char32_t code) {
  return code < 0x20 || code >= 0x10000 || code == '*' || code == '/' || code == ':' || code == ';' || code == '?' ||
         code == '\\';
}

// Splits at the last '.' (a leading dot starts no extension).
void SplitExtension(std::u32string_view name, std::u32string* stem, std::u32string* extension) {
  const size_t dot = name.rfind(U'.');
  if (dot == std::u32string_view::npos || dot == 0) {
    *stem = name;
    extension->clear();
  } else {
    *stem = name.substr(0, dot);
    *extension = name.substr(dot + 1);
  }
}

std::string IsoCharacters(std::u32string_view codes, size_t maxBytes) {
  std::string text;
  for (const char32_t code : codes) {
    if (text.size() >= maxBytes) break;
    if (code >= 'a' && code <= 'z') {
      text.push_back(static_cast<char>(code - 'a' + 'A'));
    } else if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') || code == '_') {
      text.push_back(static_cast<char>(code));
    } else {
      text.push_back('_');
    }
  }
  return text;
}

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The ISO identifier with `suffix` (e.g. "_2") worked into the stem.
std::string IsoIdentifier(const NameRequest& entry, const std::string& suffix) {
  std::u32string stem, extension;
  const std::u32string codes = DecodeUtf8(entry.sourceName);
  if (entry.directory) {
    std::string name = IsoCharacters(codes, kIsoIdentifierMaxBytes - suffix.size());
    if (name.empty()) name = "_";
    return name + suffix;
  }
  SplitExtension(codes, &stem, &extension);
  const std::string isoExtension = IsoCharacters(extension, kIsoExtensionMaxBytes);
  // "STEM.EXT;1" in 30 bytes: three go to '.', ';' and '1'.
  const size_t stemRoom = kIsoIdentifierMaxBytes - 3 - isoExtension.size() - suffix.size();
  std::string isoStem = IsoCharacters(stem, stemRoom);
  if (isoStem.empty() && suffix.empty()) isoStem = "_";
  return isoStem + suffix + "." + isoExtension + ";1";
}

// The Joliet name with `suffix` (e.g. "~2") put before the extension.
std::string JolietName(const NameRequest& entry, const std::u32string& suffix) {
  std::u32string codes = DecodeUtf8(entry.sourceName);
  for (char32_t& code : codes) {
    if (JolietForbidden(code)) code = U'_';
  }
  if (codes.empty()) codes = U"_";
  if (suffix.empty() && UnitsOf(codes) <= kJolietNameMaxUnits) return EncodeUtf8(codes);
  std::u32string stem, extension;
  if (entry.directory) {
    stem = codes;
  } else {
    SplitExtension(codes, &stem, &extension);
  }
  std::u32string tail = suffix;
  if (!extension.empty()) tail += U"." + FirstUnits(extension, 16);
  return EncodeUtf8(FirstUnits(stem, kJolietNameMaxUnits - UnitsOf(tail)) + tail);
}

}  // namespace

size_t Utf16Units(std::string_view text) { return UnitsOf(DecodeUtf8(text)); }

std::vector<DiscName> MakeFolderNames(const std::vector<NameRequest>& entries) {
  std::vector<DiscName> names(entries.size());
  std::set<std::string> isoTaken;
  std::set<std::string> jolietTaken;  // compared ignoring ASCII case, as Windows does
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string iso = IsoIdentifier(entries[i], "");
    for (unsigned n = 2; isoTaken.count(iso) != 0; ++n) iso = IsoIdentifier(entries[i], "_" + std::to_string(n));
    isoTaken.insert(iso);
    std::string joliet = JolietName(entries[i], U"");
    for (unsigned n = 2; jolietTaken.count(AsciiLower(joliet)) != 0; ++n) {
      const std::string digits = std::to_string(n);
      joliet = JolietName(entries[i], U"~" + std::u32string(digits.begin(), digits.end()));
    }
    jolietTaken.insert(AsciiLower(joliet));
    names[i] = DiscName{std::move(iso), std::move(joliet)};
  }
  return names;
}

std::string IsoVolumeLabel(std::string_view text) {
  const std::string label = IsoCharacters(DecodeUtf8(text), kIsoLabelMaxBytes);
  return label.empty() ? "CDROM" : label;
}

std::string JolietVolumeLabel(std::string_view text) {
  std::u32string codes = DecodeUtf8(text);
  for (char32_t& code : codes) {
    if (JolietForbidden(code)) code = U'_';
  }
  const std::string label = EncodeUtf8(FirstUnits(codes, kJolietLabelMaxUnits));
  return label.empty() ? "CDROM" : label;
}

}  // namespace tonecast::cdaudio
