#pragma once
// The table of contents of an audio CD as read through libcdio, from a drive or
// from a BIN/CUE image standing in for one, and the views of it the rip panel and
// the CDDB client use: the track list (data tracks marked), the position list of
// N + 1 entries with the lead-out, and the track durations.
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tonecast::cdaudio {

inline constexpr int32_t kFramesPerSecond = 75;
// Sector addresses (LSN) start after the 2-second lead-in; positions include it.
inline constexpr int32_t kLeadInFrames = 150;

// A position on the disc: minute, second, frame (1/75 s), lead-in included.
struct TocEntry {
  int32_t minute = 0;
  int32_t second = 0;
  int32_t frame = 0;
  bool operator==(const TocEntry&) const = default;
};

TocEntry EntryOfLsn(int32_t lsn);
// Absolute frames of a position (minute × 4500 + second × 75 + frame).
int32_t FramesOf(const TocEntry& entry);

struct TocTrack {
  int number = 0;      // 1..99
  int32_t lsn = 0;     // start sector
  bool audio = true;   // false for data tracks (control bit 0x04)
};

struct DiscToc {
  int first_track = 0;  // 0: the read failed or the drive holds no disc
  int last_track = 0;
  std::vector<TocTrack> tracks;  // first_track..last_track in order
  int32_t leadout_lsn = 0;

  int AudioTrackCount() const;
};

// libcdio keeps process-wide state that is not safe for threads: its cue-sheet
// parser uses strtok, and its logger a static recursion flag that ends the process
// when two threads log at once; yet the disc poll reads TOCs on its worker while the
// GUI thread loads a disc. Every call into libcdio holds this one lock for as long
// as it uses the library (declare it before the handle). The first also installs a
// message handler that neither prints nor ends the process.
[[nodiscard]] std::unique_lock<std::mutex> LockDiscLibrary();

// Reads the TOC of a drive (/dev/srN) or an image (*.cue). nullopt when the source
// cannot be opened or holds no disc (first track 0). A disc of one track is a disc.
std::optional<DiscToc> ReadDiscToc(const std::string& source);

// The track starts first..last followed by the lead-out: N + 1 entries.
std::vector<TocEntry> PositionList(const DiscToc& toc);

// Reads a source's position list; false (and an empty list) when the TOC cannot be read.
bool ReadMciToc(const std::string& source, std::vector<TocEntry>& toc);

// Whole seconds between a track start and the following entry, with one seconds
// borrow and then a single further second taken when the frames go negative.
int32_t TrackDurationSeconds(const TocEntry& start, const TocEntry& next);

// Where track i (0-based in toc.tracks) ends: the next entry, except that an audio
// track followed by a data track of a later session (an enhanced CD) ends at its
// own session's lead-out, 11400 frames before the data track.
TocEntry TrackEndPosition(const DiscToc& toc, std::size_t i);
// The duration rule applied to track i and its end.
int32_t TrackDurationSeconds(const DiscToc& toc, std::size_t i);

// "MM:SS:FF" and "MM:SS".
std::string MsfText(const TocEntry& entry);
std::string DurationText(int32_t seconds);

}  // namespace tonecast::cdaudio
