/*
 * Wraps the translation layer for terminal text: MessageText hands its id and values straight to
 * config::TranslatedText, and widths are counted in UTF-8 code points rather than bytes.
 */
#include "app/cli/MessageText.h"

#include "app/config/TranslatedText.h"
#include "app/platform/Utf8.h"

namespace tonecast::cli {

std::string MessageText(uint32_t id, std::initializer_list<std::string_view> values) {
  return config::TranslatedText(id, values);
}

std::string Quoted(std::string_view name) {
  std::string quoted = "\"";
  quoted.append(name).push_back('"');
  return quoted;
}

std::size_t TextWidth(std::string_view text) { return platform::Utf8CodePointCount(text); }

std::string PaddedText(std::string_view text, std::size_t width) {
  std::string padded(text);
  const std::size_t used = TextWidth(text);
  // Text already at or past the width comes back whole; "Größe" (5 code points, 7 bytes) padded to
  // 8 gets three blanks.
  if (used < width) padded.append(width - used, ' ');
  return padded;
}

}  // namespace tonecast::cli
