/*
 * Builds and parses CD track source names of the form "<root>TrackNN.cda" and recognises cue sheet
 * image paths, matching the fixed parts of the name without regard to ASCII letter case.
 */
#include "app/cdaudio/CdaSource.h"

#include <cstdio>

namespace tonecast::cdaudio {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (LowerAscii(text[i]) != lower[i]) return false;
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string MakeCdaSource(std::string_view root, int track) {
  char name[16];
  // Track 3 with root "/dev/sr0/" gives "/dev/sr0/Track03.cda".
  std::snprintf(name, sizeof name, "Track%02d.cda", track);
  return std::string(root) + name;
}

std::optional<CdaSource> SplitCdaSource(std::string_view source) {
  const std::size_t slash = source.rfind('/');
  // A slash at position 0 would leave no disc before the name.
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  const std::string_view name = source.substr(slash + 1);
  // Eleven characters: "Track", two digits and ".cda".
  if (name.size() != 11 || !EqualsIgnoringCase(name.substr(0, 5), "track") ||
      !EqualsIgnoringCase(name.substr(7), ".cda") || !IsDigit(name[5]) || !IsDigit(name[6]))
    return std::nullopt;
  const int track = (name[5] - '0') * 10 + (name[6] - '0');
  // "Track00.cda" is rejected, so the track is always 1..99.
  if (track < 1) return std::nullopt;
  return CdaSource{std::string(source.substr(0, slash)), track};
}

bool IsCueImagePath(std::string_view disc) {
  // The path must be longer than ".cue" itself: "a.cue" matches, ".cue" alone does not.
  return disc.size() > 4 && EqualsIgnoringCase(disc.substr(disc.size() - 4), ".cue");
}

}  // namespace tonecast::cdaudio
