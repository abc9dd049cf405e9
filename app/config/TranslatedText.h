#pragma once
// A text of the language in use (LanguageManager::Shared()) with its marks
// filled from `values` (FillTextMarks): what the core says to a person.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tonecast::config {

std::string TranslatedText(uint32_t id, std::initializer_list<std::string_view> values = {});

}  // namespace tonecast::config
