/*
 * Converts a duration between one microsecond count and the hour, minute, second and microsecond
 * fields, and lists the tags as named profile parameters.
 */
#include "app/conversion/MediaInfo.h"

namespace tonecast::conversion {

void MediaInfo::SetDurationMicroseconds(int64_t duration_us) {
  // Negative input counts as zero. For example, 3,723,500,000 µs gives 3723 whole seconds, which
  // is 1 h, 2 min, 3 s and 500000 µs. Hours do not wrap at 24.
  if (duration_us < 0) duration_us = 0;
  const int64_t whole_seconds = duration_us / 1'000'000;
  microseconds = static_cast<int>(duration_us % 1'000'000);
  hours = static_cast<int>(whole_seconds / 3600);
  minutes = static_cast<int>(whole_seconds / 60 % 60);
  seconds = static_cast<int>(whole_seconds % 60);
}

// Gives twelve pairs, leaving out track and the flag bytes.
std::vector<std::pair<std::string, std::string>> MediaTagParameters(const MediaTags& tags) {
  return {{"title", tags.title},       {"author", tags.author},
          {"copyright", tags.copyright}, {"comment", tags.comment},
          {"album", tags.album},       {"genre", tags.genre},
          {"composer", tags.composer}, {"origaritist", tags.orig_artist},
          {"url", tags.url},           {"encodedby", tags.encoded_by},
          {"year", tags.year},         {"timestamp", tags.timestamp}};
}

}  // namespace tonecast::conversion
