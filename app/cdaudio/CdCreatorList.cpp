/*
 * Wraps a JobList that is given the encode profile at construction; Add passes paths straight to
 * it, and TotalSeconds sums the rows while holding its row lock.
 */
#include "app/cdaudio/CdCreatorList.h"

namespace tonecast::cdaudio {

CdCreatorList::CdCreatorList(const config::Profile& encode_profile, conversion::TextLookup texts)
    : jobs_(std::move(texts)) {
  jobs_.SetCurrentProfile(encode_profile);
}

int CdCreatorList::Add(const std::string& path) { return jobs_.AddFile(path); }

double CdCreatorList::TotalSeconds() const {
  const conversion::JobList::LockedRows rows = jobs_.LockRows();
  double total = 0;
  // Three 60-second rows give 186.
  for (int row = 0; row < rows.Count(); ++row) total += rows.JobAt(row).media.DurationSeconds() + 2;
  return total;
}

}  // namespace tonecast::cdaudio
