/*
 * Parses SubRip text into a list of timed entries and finds the entry for a given time.
 * ParseSubRip splits the input into non-empty lines, then walks them as a small state machine. A
 * line of only digits selects or creates the entry with that number, and a line with "-->" sets
 * its times. The lines after it are converted to UTF-8 and joined by spaces into its text.
 * SubtitleTrack keeps the entries and a cursor that Find only moves forward until Replace resets
 * it.
 */
#include "filters/captionfx/SubRipTrack.h"

#include <glib.h>

#include <algorithm>
#include <map>

namespace tonecast::captionfx {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// atoi's reading, without its overflow: blanks, a sign, digits up to the
// first other character; values stop growing at a billion.
int64_t LenientNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (IsBlank(text[i]) || text[i] == '\r' || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  // Capping at each step keeps value * 10 well inside int64.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = std::min<int64_t>(value * 10 + (text[i] - '0'), 1'000'000'000);
  return negative ? -value : value;
}

// The text up to `separator` (all of it when there is none); `rest` moves past it.
std::string_view Field(std::string_view& rest, char separator) {
  const size_t at = rest.find(separator);
  const std::string_view field = rest.substr(0, at);
  // Without a separator the rest becomes empty, so fields read after it are empty and count as 0.
  rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
  return field;
}

std::string ToUtf8(std::string_view bytes) {
  // Valid UTF-8 is kept as it is; other bytes are read as Windows-1252, and a byte it cannot
  // convert becomes "?".
  if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return std::string(bytes);
  gsize written = 0;
  gchar* converted = g_convert_with_fallback(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8",
                                             "WINDOWS-1252", "?", nullptr, &written, nullptr);
  if (!converted) {
    // Bytes not even Windows-1252 knows: keep the valid part of the text.
    gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
    std::string text(valid);
    g_free(valid);
    return text;
  }
  std::string text(converted, written);
  g_free(converted);
  return text;
}

// Leading zeros are dropped so "007" and "7" name the same entry, while "000" keeps its last digit
// as "0".
std::string NumberKey(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return std::string(digits);
}

}  // namespace

// Fields are hours:minutes:seconds,milliseconds: "01:02:03,456" gives 456 + 3000 + 120000 +
// 3600000 = 3723456. Only three millisecond digits are read, so "00:00:01,4567" gives 1456.
int64_t ParseSubRipTime(std::string_view text) {
  std::string_view rest = Trim(text);
  const int64_t hours = LenientNumber(Field(rest, ':'));
  const int64_t minutes = LenientNumber(Field(rest, ':'));
  const int64_t seconds = LenientNumber(Field(rest, ','));
  const int64_t milliseconds = LenientNumber(rest.substr(0, 3));
  return milliseconds + seconds * 1000 + minutes * 60000 + hours * 3600000;
}

std::optional<std::vector<SubtitleEntry>> ParseSubRip(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kMaxSubRipBytes) return std::nullopt;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);  // a UTF-8 byte order mark

  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    std::string_view line = Field(bytes, '\n');
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines mark nothing here, since entries are delimited by number and timing lines, and
    // dropping them keeps them out of the line limit.
    if (line.empty()) continue;
    // More than kMaxSubRipLines non-empty lines rejects the whole file.
    if (lines.size() == kMaxSubRipLines) return std::nullopt;
    lines.push_back(line);
  }

  std::vector<SubtitleEntry> entries;
  std::map<std::string, size_t> entry_by_number;
  std::optional<size_t> current;
  bool awaiting_timing = false;  // a number line chose the entry the next timing fills
  bool in_text = false;
  for (const std::string_view line : lines) {
    if (IsDigits(line)) {
      // A repeated number keeps the first entry's place in the list: for "1", "2", "1", entry 0 is
      // cleared and refilled.
      const auto [found, inserted] = entry_by_number.try_emplace(NumberKey(line), entries.size());
      if (inserted) entries.emplace_back();
      else entries[found->second] = SubtitleEntry{};  // a later entry of that number replaces it
      current = found->second;
      awaiting_timing = true;
      in_text = false;
      continue;
    }
    const size_t arrow = line.find("-->");
    // The arrow must have a start time before it; a line that begins with "-->" is read as text.
    if (arrow != std::string_view::npos && arrow > 0) {
      // A file that leaves out the numbers still starts a new entry at each timing.
      if (!current || !awaiting_timing) {
        current = entries.size();
        entries.emplace_back();
      }
      SubtitleEntry& entry = entries[*current];
      entry.start_ms = ParseSubRipTime(line.substr(0, arrow));
      // Skips the arrow and the character after it, normally a space; when nothing follows, the
      // end time is 0.
      entry.end_ms = ParseSubRipTime(arrow + 4 <= line.size() ? line.substr(arrow + 4) : std::string_view());
      entry.text.clear();
      awaiting_timing = false;
      in_text = true;
      continue;
    }
    // Lines before the first timing are ignored; once in_text is set, current always names an
    // entry.
    if (!in_text) continue;
    std::string& text = entries[*current].text;
    if (!text.empty()) text += ' ';
    text += ToUtf8(line);
  }
  return entries;
}

void SubtitleTrack::Replace(std::vector<SubtitleEntry> entries) {
  entries_ = std::move(entries);
  cursor_ = 0;
}

const SubtitleEntry* SubtitleTrack::Find(int64_t time_ms) {
  // Zero and negative times never match, so even a caption starting at 0 is not found at time 0.
  if (time_ms <= 0) return nullptr;
  // The first entry whose closed range holds the time wins, and the search starts at the last
  // match, so earlier entries are not seen again until Replace.
  for (size_t i = cursor_; i < entries_.size(); ++i) {
    if (entries_[i].start_ms <= time_ms && time_ms <= entries_[i].end_ms) {
      cursor_ = i;
      return &entries_[i];
    }
  }
  return nullptr;
}

}  // namespace tonecast::captionfx
