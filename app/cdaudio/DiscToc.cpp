/*
 * Reads an audio CD's table of contents through libcdio, converts sector addresses (LSN) into
 * minute:second:frame positions and derives the position list, the track ends and the durations
 * from them. All libcdio use is serialised by LockDiscLibrary, whose first call also installs a
 * handler that drops every library message. ReadDiscToc fills a DiscToc; PositionList, ReadMciToc
 * and the duration functions work only on that result, and MsfText and DurationText format it.
 */
#include "app/cdaudio/DiscToc.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <cstdio>
#include <memory>
#include <mutex>

namespace tonecast::cdaudio {
namespace {

struct CdioCloser {
  void operator()(CdIo_t* cdio) const { cdio_destroy(cdio); }
};
using CdioHandle = std::unique_ptr<CdIo_t, CdioCloser>;

// Compares the last four bytes case-insensitively, with ASCII letters only, so "DISC.Cue" matches;
// names shorter than four bytes never match.
bool EndsWithCue(const std::string& source) {
  if (source.size() < 4) return false;
  std::string tail = source.substr(source.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return tail == ".cue";
}

// Drops every message, whatever its level.
void DiscardLibraryMessage(cdio_log_level_t, const char*) {}

}  // namespace

// The mutex is a function-local static, so it is created once; the lock is moved out to the
// caller, who holds it for as long as the caller's handle lives.
std::unique_lock<std::mutex> LockDiscLibrary() {
  static std::mutex disc_library_lock;
  std::unique_lock lock(disc_library_lock);
  // libcdio's own handler prints every oddity of an image and ends the process on
  // an error; the caller judges results and reports them itself.
  static bool quietened = false;
  // The flag is read and set only while the lock is held, so the handler is installed exactly
  // once.
  if (!quietened) {
    cdio_log_set_handler(DiscardLibraryMessage);
    quietened = true;
  }
  return lock;
}

// Worked example: LSN 33000 gives 33150 frames, i.e. 7 minutes (33150 / 4500), 22 seconds (442 %
// 60) and frame 0, so 07:22:00; LSN 0 gives 00:02:00.
TocEntry EntryOfLsn(int32_t lsn) {
  const int32_t frames = lsn + kLeadInFrames;
  return {frames / (60 * kFramesPerSecond), (frames / kFramesPerSecond) % 60, frames % kFramesPerSecond};
}

// FramesOf(EntryOfLsn(x)) equals x + 150 because the position includes the lead-in.
int32_t FramesOf(const TocEntry& entry) {
  return entry.minute * 60 * kFramesPerSecond + entry.second * kFramesPerSecond + entry.frame;
}

int DiscToc::AudioTrackCount() const {
  int count = 0;
  for (const TocTrack& track : tracks) count += track.audio ? 1 : 0;
  return count;
}

std::optional<DiscToc> ReadDiscToc(const std::string& source) {
  const auto library = LockDiscLibrary();
  CdioHandle cdio(EndsWithCue(source) ? cdio_open_cue(source.c_str()) : cdio_open(source.c_str(), DRIVER_DEVICE));
  if (!cdio) return std::nullopt;
  const track_t first = cdio_get_first_track_num(cdio.get());
  const track_t last = cdio_get_last_track_num(cdio.get());
  // Rejects unknown numbers, first track 0 (no disc), a reversed range and more than 99 tracks.
  if (first == CDIO_INVALID_TRACK || last == CDIO_INVALID_TRACK || first == 0 || last < first || last > 99) {
    return std::nullopt;
  }
  DiscToc toc;
  toc.first_track = first;
  toc.last_track = last;
  for (track_t number = first; number <= last; ++number) {
    const lsn_t lsn = cdio_get_track_lsn(cdio.get(), number);
    // One unreadable track start fails the whole read rather than giving a partial list.
    if (lsn == CDIO_INVALID_LSN) return std::nullopt;
    // Any format other than audio marks the track as data.
    toc.tracks.push_back({number, lsn, cdio_get_track_format(cdio.get(), number) == TRACK_FORMAT_AUDIO});
  }
  toc.leadout_lsn = cdio_get_track_lsn(cdio.get(), CDIO_CDROM_LEADOUT_TRACK);
  if (toc.leadout_lsn == CDIO_INVALID_LSN) return std::nullopt;
  return toc;
}

std::vector<TocEntry> PositionList(const DiscToc& toc) {
  std::vector<TocEntry> entries;
  // Three tracks give four entries, the last one being the lead-out.
  for (const TocTrack& track : toc.tracks) entries.push_back(EntryOfLsn(track.lsn));
  entries.push_back(EntryOfLsn(toc.leadout_lsn));
  return entries;
}

bool ReadMciToc(const std::string& source, std::vector<TocEntry>& toc) {
  // Cleared first, so a failed read leaves the caller's list empty.
  toc.clear();
  std::optional<DiscToc> read = ReadDiscToc(source);
  if (!read) return false;
  toc = PositionList(*read);
  return true;
}

// Example: start 01:50:40, next 04:10:20 gives 3 minutes and -40 seconds, borrowed to 2 and 20;
// frames -20 take one more second, so the result is 139.
int32_t TrackDurationSeconds(const TocEntry& start, const TocEntry& next) {
  int32_t minutes = next.minute - start.minute;
  int32_t seconds = next.second - start.second;
  if (seconds < 0) {
    seconds += 60;
    minutes -= 1;
  }
  if (next.frame - start.frame < 0) seconds -= 1;
  return minutes * 60 + seconds;
}

TocEntry TrackEndPosition(const DiscToc& toc, std::size_t i) {
  // Lead-out (6750), lead-in (4500) and pregap (150) of the second session.
  constexpr int32_t kSessionGapFrames = 11400;
  // The last track, and any index past it, ends at the lead-out.
  if (i + 1 >= toc.tracks.size()) return EntryOfLsn(toc.leadout_lsn);
  const TocTrack& track = toc.tracks[i];
  const TocTrack& next = toc.tracks[i + 1];
  // Only an audio-to-data step is moved back, and only if the moved end still lies after the
  // track's start. Example: data at LSN 150000 gives an end at 138600, i.e. 30:50:00.
  if (track.audio && !next.audio && next.lsn - kSessionGapFrames > track.lsn) {
    return EntryOfLsn(next.lsn - kSessionGapFrames);
  }
  return EntryOfLsn(next.lsn);
}

int32_t TrackDurationSeconds(const DiscToc& toc, std::size_t i) {
  // An index outside the list gives 0.
  if (i >= toc.tracks.size()) return 0;
  return TrackDurationSeconds(EntryOfLsn(toc.tracks[i].lsn), TrackEndPosition(toc, i));
}

std::string MsfText(const TocEntry& entry) {
  char text[32];
  // Fields are at least two digits wide; larger values widen the text.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", entry.minute, entry.second, entry.frame);
  return text;
}

std::string DurationText(int32_t seconds) {
  if (seconds < 0) seconds = 0;  // a damaged TOC whose entries run backwards
  char text[32];
  // 187 gives "03:07"; 6000 gives "100:00".
  std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
  return text;
}

}  // namespace tonecast::cdaudio
