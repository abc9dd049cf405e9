#pragma once
// Fills the marks of a translated text. A language file is not trusted with
// format directives, so the text never reaches a format function: "%1" to "%9"
// take the value of that number, "%d" and "%s" take the values in order. A value
// is never searched for marks, and a mark without a value stays as written.
#include <initializer_list>
#include <string>
#include <string_view>

namespace tonecast::config {

std::string FillTextMarks(std::string_view text, std::initializer_list<std::string_view> values);

}  // namespace tonecast::config
