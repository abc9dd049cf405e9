#pragma once
// The AccurateRip view of a disc's table of contents: its identifiers, where a
// track stands among the audio tracks, and the answer file a user gives.
#include <optional>
#include <string>

#include "app/cdaudio/AccurateRip.h"
#include "app/cdaudio/DiscToc.h"

namespace tonecast::cdaudio {

// Sectors between the audio session's lead-out and a following data session.
inline constexpr int32_t kSessionGapSectors = 11400;

// The identifiers over the audio tracks; when a data track follows them (an
// enhanced CD), the audio session ends 11400 sectors before it.
AccurateRipDiscIds AccurateRipIdsOf(const DiscToc& toc);

// 1-based position of the track among the disc's audio tracks; 0 when it is none.
int AudioTrackPosition(const DiscToc& toc, int track_number);

// Reads and parses an answer file; nullopt with a reason.
std::optional<AccurateRipAnswer> ReadAccurateRipAnswer(const std::string& path, std::string& error);

}  // namespace tonecast::cdaudio
