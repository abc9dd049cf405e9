#pragma once
// The CDDB disc id of a position list (N track starts and the lead-out) and the
// query string that names the disc to a CDDB server and in the batch file.
#include <cstdint>
#include <span>
#include <string>

#include "app/cdaudio/DiscToc.h"

namespace tonecast::cdaudio {

// Returned when the table of contents cannot be read.
inline constexpr uint32_t kUnknownDiscId = 0xFFFFFFFFu;

// ((n mod 255) << 24) | (t << 8) | N over the N + 1 entries; kUnknownDiscId for
// fewer than two entries.
uint32_t ComputeDiscId(std::span<const TocEntry> toc);
// The playing length t of the id: lead-out seconds less the first track's.
int32_t PlayingSeconds(std::span<const TocEntry> toc);
// "%08x" of an id.
std::string DiscIdText(uint32_t id);
// Disc id, track count, track offsets in frames and the disc length in seconds (the
// lead-out position), joined by "+": what "cddb query" takes.
std::string QueryString(std::span<const TocEntry> toc);

// The disc id of a drive or image; kUnknownDiscId when its TOC cannot be read.
uint32_t DiscIdOfSource(const std::string& source);

}  // namespace tonecast::cdaudio
