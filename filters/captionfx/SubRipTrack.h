#pragma once
// SubRip subtitles: parsing (bounded: the input may be anything) and the
// forward-only lookup of the entry that shows at a time.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonecast::captionfx {

struct SubtitleEntry {
  int64_t start_ms = 0;
  int64_t end_ms = 0;
  std::string text;  // UTF-8; the entry's lines joined with one blank
};

// Files beyond these are not subtitles; feature films need a few thousand lines.
constexpr size_t kMaxSubRipBytes = 16 * 1024 * 1024;
constexpr size_t kMaxSubRipLines = 200'000;  // non-empty lines

// Parses a whole file's bytes; nullopt for an empty or oversized input. Text
// that is not UTF-8 is read as Windows-1252.
std::optional<std::vector<SubtitleEntry>> ParseSubRip(std::string_view bytes);

// "HH:MM:SS,mmm" read field by field the lenient way (a missing field is 0).
int64_t ParseSubRipTime(std::string_view text);

class SubtitleTrack {
 public:
  void Replace(std::vector<SubtitleEntry> entries);
  // The first entry from the last match on that shows at time_ms (start and
  // end inclusive); times of 0 and below show nothing. Frame times must grow:
  // the search never goes back.
  const SubtitleEntry* Find(int64_t time_ms);

 private:
  std::vector<SubtitleEntry> entries_;
  size_t cursor_ = 0;
};

}  // namespace tonecast::captionfx
