#pragma once
// What wavecast tells a person, in the language of the language layer
// (LanguageManager::Shared()): ids from MessageTextIds.h.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tonecast::cli {

// The text of `id` with its marks filled from `values` (config::FillTextMarks).
std::string MessageText(uint32_t id, std::initializer_list<std::string_view> values = {});

// A name in ASCII double quotes, as every language shows it on the terminal
// (language files cannot hold that quote).
std::string Quoted(std::string_view name);

// `text` followed by blanks up to `width` characters (code points, so that "é"
// takes one column); never cut. Columns of labels pad each label to the longest
// label of the language in use.
std::string PaddedText(std::string_view text, std::size_t width);
std::size_t TextWidth(std::string_view text);

}  // namespace tonecast::cli
