/*
 * Derives AccurateRip inputs from a disc's table of contents: the disc ids over its audio tracks
 * and a track's place among the audio tracks. It also reads an answer file from disk and parses
 * it, turning any refusal into translated text.
 */
#include "app/cdaudio/AccurateRipDisc.h"

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "app/cdaudio/DiscId.h"
#include "app/config/TranslatedText.h"

namespace tonecast::cdaudio {
namespace {

// String-table ids of the texts for an unreadable or refused answer file; the first takes the path
// as its mark, the cut-header one the offset.
constexpr uint32_t kCannotReadAnswer = 37542;
constexpr uint32_t kAnswerEmpty = 37543;
constexpr uint32_t kAnswerTooLarge = 37544;
constexpr uint32_t kAnswerCutInHeader = 37545;
constexpr uint32_t kAnswerBlockWithoutTracks = 37546;
constexpr uint32_t kAnswerCutInTrackList = 37547;

}  // namespace

AccurateRipDiscIds AccurateRipIdsOf(const DiscToc& toc) {
  std::vector<int32_t> starts;
  int32_t leadout = toc.leadout_lsn;
  bool audio_seen = false;
  for (const TocTrack& track : toc.tracks) {
    if (track.audio) {
      starts.push_back(track.lsn);
      audio_seen = true;
    } else if (audio_seen) {
      // The first data track after audio ends the audio session: data at LSN 150000 puts the
      // lead-out at 138600. Later tracks are not counted, and data tracks before any audio are
      // skipped.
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
    // Data tracks are skipped before the number is compared, so a data track's number gives 0;
    // with data track 1 and audio tracks 2 and 3, track 3 is at position 2.
    if (track.number == track_number) return position;
  }
  return 0;
}

std::optional<AccurateRipAnswer> ReadAccurateRipAnswer(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = config::TranslatedText(kCannotReadAnswer, {path});
    return std::nullopt;
  }
  // One byte past the limit is read, so an over-long file arrives as kMaxAccurateRipAnswerBytes+1
  // bytes and the parser refuses it as too large without the rest being read.
  std::string bytes(kMaxAccurateRipAnswerBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  AccurateRipAnswerError refused;
  std::optional<AccurateRipAnswer> answer = ParseAccurateRipAnswer(bytes, refused);
  // On kNone the error text is left as the caller had it.
  switch (refused.fault) {
    case AccurateRipAnswerFault::kNone: break;
    case AccurateRipAnswerFault::kEmpty: error = config::TranslatedText(kAnswerEmpty); break;
    case AccurateRipAnswerFault::kTooLarge: error = config::TranslatedText(kAnswerTooLarge); break;
    case AccurateRipAnswerFault::kCutInBlockHeader:
      error = config::TranslatedText(kAnswerCutInHeader, {std::to_string(refused.offset)});
      break;
    case AccurateRipAnswerFault::kBlockWithoutTracks: error = config::TranslatedText(kAnswerBlockWithoutTracks); break;
    case AccurateRipAnswerFault::kCutInTrackList: error = config::TranslatedText(kAnswerCutInTrackList); break;
  }
  return answer;
}

}  // namespace tonecast::cdaudio
