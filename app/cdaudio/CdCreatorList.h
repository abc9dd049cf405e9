#pragma once
// The CD creator's list: one Job per entry, cue sheets expanded one entry per
// track ("SHEET.cue|N"), each entry holding a clone of the profile its temporary
// encode uses. The list's length is what the capacity gauge shows: every entry's
// duration plus 2 seconds.
#include <memory>
#include <string>

#include "app/config/Profile.h"
#include "app/conversion/JobList.h"

namespace tonecast::cdaudio {

class CdCreatorList {
 public:
  // encode_profile: the profile of the temporary encode (normally "WAV - CD quality").
  CdCreatorList(const config::Profile& encode_profile, conversion::TextLookup texts);

  conversion::JobList& Jobs() { return jobs_; }
  // One entry, or one per track of a cue sheet; the row of the first, -1 when
  // nothing was added.
  int Add(const std::string& path);
  int Count() const { return jobs_.RowCount(); }
  // Seconds of every entry plus 2 seconds each.
  double TotalSeconds() const;

 private:
  mutable conversion::JobList jobs_;
};

}  // namespace tonecast::cdaudio
