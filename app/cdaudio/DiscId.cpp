/*
 * Computes the CDDB disc id and query string from a position list of track starts plus the
 * lead-out. It also gives the id of a drive or image by reading its MCI table of contents.
 */
#include "app/cdaudio/DiscId.h"

#include <cstdio>

namespace tonecast::cdaudio {
namespace {

// Sum of decimal digits, e.g. 125 gives 8; zero and negative values give 0.
int32_t DigitSum(int32_t value) {
  int32_t sum = 0;
  for (; value > 0; value /= 10) sum += value % 10;
  return sum;
}

int32_t WholeSeconds(const TocEntry& entry) { return entry.minute * 60 + entry.second; }

}  // namespace

uint32_t ComputeDiscId(std::span<const TocEntry> toc) {
  if (toc.size() < 2) return kUnknownDiscId;
  const std::size_t tracks = toc.size() - 1;
  uint32_t n = 0;
  // n sums the digit sums of every track start in whole seconds; the lead-out entry is excluded.
  for (std::size_t i = 0; i < tracks; ++i) n += static_cast<uint32_t>(DigitSum(WholeSeconds(toc[i])));
  const auto t = static_cast<uint32_t>(PlayingSeconds(toc));
  // Example: starts at 2 s and 200 s with the lead-out at 302 s give n = 2 + 2 = 4, t = 300 and
  // tracks = 2, so the id is 0x04012C02.
  return ((n % 255) << 24) | (t << 8) | static_cast<uint32_t>(tracks);
}

int32_t PlayingSeconds(std::span<const TocEntry> toc) {
  if (toc.size() < 2) return 0;
  return WholeSeconds(toc.back()) - WholeSeconds(toc.front());
}

std::string DiscIdText(uint32_t id) {
  char text[16];
  // Always eight lowercase hexadecimal digits, zero-padded.
  std::snprintf(text, sizeof text, "%08x", id);
  return text;
}

std::string QueryString(std::span<const TocEntry> toc) {
  if (toc.size() < 2) return {};
  std::string text = DiscIdText(ComputeDiscId(toc)) + "+" + std::to_string(toc.size() - 1);
  for (std::size_t i = 0; i + 1 < toc.size(); ++i) text += "+" + std::to_string(FramesOf(toc[i]));
  // The protocol's last field is the disc's length in seconds (the lead-out
  // position), which is also what other clients send.
  text += "+" + std::to_string(WholeSeconds(toc.back()));
  return text;
}

uint32_t DiscIdOfSource(const std::string& source) {
  std::vector<TocEntry> toc;
  if (!ReadMciToc(source, toc)) return kUnknownDiscId;
  return ComputeDiscId(toc);
}

}  // namespace tonecast::cdaudio
