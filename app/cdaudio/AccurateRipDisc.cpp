#include "app/cdaudio/AccurateRipDisc.h"

#include <fstream>
#include <vector>

#include "app/cdaudio/DiscId.h"

namespace tonecast::cdaudio {

AccurateRipDiscIds AccurateRipIdsOf(const DiscToc& toc) {
  std::vector<int32_t> starts;
  int32_t leadout = toc.leadout_lsn;
  bool audio_seen = false;
  for (const TocTrack& track : toc.tracks) {
    if (track.audio) {
      starts.push_back(track.lsn);
      audio_seen = true;
    } else if (audio_seen) {
      leadout = track.lsn - kSessionGapSectors;
      break;
    }
  }
  return ComputeAccurateRipDiscIds(starts, leadout, ComputeDiscId(PositionList(toc)));
}

int AudioTrackPosition(const DiscToc& toc, int track_number) {
  int position = 0;
  for (const TocTrack& track : toc.tracks) {
    if (!track.audio) continue;
    ++position;
    if (track.number == track_number) return position;
  }
  return 0;
}

std::optional<AccurateRipAnswer> ReadAccurateRipAnswer(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the AccurateRip answer " + path;
    return std::nullopt;
  }
  std::string bytes(kMaxAccurateRipAnswerBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return ParseAccurateRipAnswer(bytes, error);
}

}  // namespace tonecast::cdaudio
