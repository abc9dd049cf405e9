/*
 * Copies the text once, left to right; a "%" followed by a digit, d or s is replaced by its value
 * and both characters are skipped, so "%s of %2" with {"3", "7"} gives "3 of 7".
 */
#include "app/config/TextMarks.h"

#include <vector>

namespace tonecast::config {

std::string FillTextMarks(std::string_view text, std::initializer_list<std::string_view> values) {
  const std::vector<std::string_view> filling(values);
  std::size_t next_in_order = 0;
  std::string filled;
  filled.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      const char mark = text[i + 1];
      // filling.size() means "no value", so "%5" with two values, "%x" or a trailing "%" is copied
      // as written.
      std::size_t index = filling.size();
      if (mark >= '1' && mark <= '9') {
        index = static_cast<std::size_t>(mark - '1');
      } else if ((mark == 'd' || mark == 's') && next_in_order < filling.size()) {
        index = next_in_order++;
      }
      if (index < filling.size()) {
        filled += filling[index];
        ++i;
        continue;
      }
    }
    filled += text[i];
  }
  return filled;
}

}  // namespace tonecast::config
