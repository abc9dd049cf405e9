#pragma once
// The texts and the status cell a row of the job list shows. Pure functions of the
// source path, the media information, the profile and the status.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/conversion/ConverterSinks.h"
#include "app/conversion/Job.h"

namespace tonecast::conversion {

// A user-visible text by string-table id, through the current language.
using TextLookup = std::function<std::string(uint32_t id)>;
// The built-in English table.
TextLookup BuiltinTextLookup();
// The program's current language (LanguageManager::Shared), English as fallback.
TextLookup LanguageTextLookup();

// String-table ids of the list's texts.
namespace text_id {
inline constexpr uint32_t kEncoding = 103;
inline constexpr uint32_t kWaiting = 104;
inline constexpr uint32_t kPause = 105;
inline constexpr uint32_t kColumnName = 106;
inline constexpr uint32_t kColumnDuration = 107;
inline constexpr uint32_t kColumnType = 108;
inline constexpr uint32_t kColumnTarget = 109;
inline constexpr uint32_t kColumnStatus = 110;
inline constexpr uint32_t kPending = 121;
inline constexpr uint32_t kCompleted = 122;
inline constexpr uint32_t kFail = 123;
inline constexpr uint32_t kAbort = 124;
inline constexpr uint32_t kUnknownFile = 125;
}  // namespace text_id

// The file name without folder and extension; a last "." followed by more than
// four characters belongs to the name ("a.b.flac" -> "a.b", "take.final" stays).
std::string RowNameFromPath(std::string_view path);
// The text after the last "." in lower case; without a ".", the whole path.
std::string RowTypeFromPath(std::string_view path);
// "HH:MM:SS" of the media duration.
std::string RowDurationText(const MediaInfo& media);
// The profile's short name without a trailing " Format" (any case).
std::string RowTargetText(const config::Profile& profile);

enum class StatusCellKind {
  kText,
  kProgressBar,          // percentage only
  kProgressBarWithText,  // percentage and the status text
};

inline constexpr RgbColour kCompletedTextColour{0, 128, 0};
inline constexpr RgbColour kAbortTextColour{128, 0, 0};
inline constexpr RgbColour kUnknownFileTextColour{128, 128, 128};

struct StatusCell {
  StatusCellKind kind = StatusCellKind::kText;
  std::string text;  // empty for a status outside the table
  // None: the window-text colour. The background is always the window colour.
  std::optional<RgbColour> text_colour;
  int percent = 0;  // for the progress bars
};

StatusCell MakeStatusCell(JobStatus status, int percent, const TextLookup& texts);

}  // namespace tonecast::conversion
