#pragma once
// The HTML page of the file-information window, written from a probed media
// record. Texts are looked up by string id at the moment of writing. Everything
// that comes from the file (path, tags, stream descriptions) or from a language or
// skin file is escaped, so a tag holding "<b>" or "<script>" shows as those
// characters instead of acting as markup.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/conversion/MediaInfo.h"

namespace tonecast::ui {

using TextById = std::function<std::string(uint32_t)>;

inline constexpr std::string_view kDefaultInfoBackground = "#F3F6FA";

// & < > " ' as character references.
std::string EscapeHtml(std::string_view text);

// The page with nothing to show.
std::string EmptyFileInfoPage(std::string_view background);
// The page of one record.
std::string FileInfoPage(const conversion::MediaInfo& info, std::string_view background, const TextById& text);

}  // namespace tonecast::ui
