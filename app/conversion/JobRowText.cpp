/*
 * Turns a job's source path, media details, profile and status into the texts and the status cell
 * of one job-list row. Status words come through a TextLookup, so the same cell code serves both
 * the built-in table and the current language. Each function works only on its arguments, and none
 * keeps state between calls.
 */
#include "app/conversion/JobRowText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/config/BuiltinStrings.h"
#include "app/config/LanguageManager.h"

namespace tonecast::conversion {
namespace {

// The cast to unsigned char keeps bytes above 127 out of the negative range, where std::tolower is
// undefined.
std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

TextLookup BuiltinTextLookup() {
  return [](uint32_t id) { return std::string(config::BuiltinText(id)); };
}

TextLookup LanguageTextLookup() {
  return [](uint32_t id) { return config::LanguageManager::Shared().GetString(id); };
}

// The folder part is cut before the dot is looked for, so a dot in a folder name never counts as
// an extension.
std::string RowNameFromPath(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // name.size() - dot - 1 is the count of characters after the dot: "song.flac" gives 9 - 4 - 1 =
  // 4, so it becomes "song"; "take.final" gives 5 and keeps its dot; "a." gives 0 and becomes "a".
  if (dot != std::string_view::npos && name.size() - dot - 1 <= 4) name = name.substr(0, dot);
  return std::string(name);
}

std::string RowTypeFromPath(std::string_view path) {
  // Unlike RowNameFromPath there is no length limit, so "take.final" yields "final".
  const std::size_t dot = path.rfind('.');
  return Lower(dot == std::string_view::npos ? path : path.substr(dot + 1));
}

std::string RowDurationText(const MediaInfo& media) {
  char text[40];
  // %02d pads but does not cap, so 100 hours prints "100:00:00".
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", media.hours, media.minutes, media.seconds);
  return text;
}

std::string RowTargetText(const config::Profile& profile) {
  const std::string name = profile.GetShortName();
  constexpr std::string_view kSuffix = " format";
  std::string_view text = name;
  // The short name is copied into name first, so the view stays valid until it is returned. The
  // suffix test ignores case: "MP3 Format" becomes "MP3".
  if (text.size() >= kSuffix.size() && Lower(text.substr(text.size() - kSuffix.size())) == kSuffix) {
    text.remove_suffix(kSuffix.size());
  }
  return std::string(text);
}

// A cell starts as plain text with no colour, and only encoding, paused and pending switch it to a
// progress bar. The percent is stored for every status but is meant only for the bars.
StatusCell MakeStatusCell(JobStatus status, int percent, const TextLookup& texts) {
  StatusCell cell;
  cell.percent = percent;
  switch (status) {
    case JobStatus::kIdle:
      // Idle shows "-" without asking the lookup.
      cell.text.assign(1, '-');
      break;
    case JobStatus::kEncoding:
      cell.kind = StatusCellKind::kProgressBar;
      cell.text = texts(text_id::kEncoding);
      break;
    case JobStatus::kWaiting:
      cell.text = texts(text_id::kWaiting);
      break;
    case JobStatus::kPaused:
      cell.kind = StatusCellKind::kProgressBarWithText;
      cell.text = texts(text_id::kPause);
      break;
    case JobStatus::kPending:
      cell.kind = StatusCellKind::kProgressBarWithText;
      cell.text = texts(text_id::kPending);
      break;
    case JobStatus::kCompleted:
      cell.text = texts(text_id::kCompleted);
      cell.text_colour = kCompletedTextColour;
      break;
    case JobStatus::kAborted:
      cell.text = texts(text_id::kAbort);
      cell.text_colour = kAbortTextColour;
      break;
    case JobStatus::kUnknownFile:
      cell.text = texts(text_id::kUnknownFile);
      cell.text_colour = kUnknownFileTextColour;
      break;
    // Shares the abort text with kAborted but keeps the default colour.
    case JobStatus::kAbortedWhilePaused:
      cell.text = texts(text_id::kAbort);
      break;
    case JobStatus::kFailed:
      cell.text = texts(text_id::kFail);
      cell.text_colour = kAbortTextColour;
      break;
  }
  return cell;
}

}  // namespace tonecast::conversion
