#pragma once
// The CD-TEXT of an audio compilation: the disc's title and performer and each
// entry's title and performer, gathered from what the user gave, from cue sheets
// and from the entries' own tags, then encoded for the tracks that were burned.
#include <string>
#include <vector>

#include "app/conversion/JobList.h"

namespace tonecast::burnkit {
class CdTextEncoder;
}

namespace tonecast::cdaudio {

struct CompilationText {
  std::string title;
  std::string performer;
  std::vector<std::string> track_titles;      // by list row
  std::vector<std::string> track_performers;  // by list row

  bool Empty() const;
  // Fills what this text leaves empty from `fallback`: the disc's fields and each row's.
  void FillMissingFrom(const CompilationText& fallback);
};

// What the entries' tags say: each entry's title and artist by row; the album and
// the artist of the disc when every entry carries the same one.
CompilationText TextFromEntryTags(conversion::JobList& jobs);

// Fills `encoder` (English block) for the entries at `rows`, which became tracks 1,
// 2, ... in that order. A track's performer is left out where it is the disc's
// own. False when the texts do not fit into CD-TEXT.
bool EncodeCompilationText(const CompilationText& text, const std::vector<int>& rows,
                           burnkit::CdTextEncoder* encoder);

}  // namespace tonecast::cdaudio
