/*
 * Keeps the rip list's rows, one per audio track, behind one mutex: Load builds them from a disc's
 * TOC and names, and Clear empties them. Readers get copies of rows or cell texts taken under the
 * lock. Setters go through ChangeRow, which applies a lambda to an in-range row while holding the
 * lock. Notify and NotifyReset read the observer under the lock but call it after releasing it, so
 * an observer that calls back into the model does not block on the non-recursive mutex. Because
 * another thread may clear the list, every indexed access rechecks the range.
 */
#include "app/cdaudio/RipTrackModel.h"

#include <cstdio>

#include "app/cdaudio/CdDrives.h"
#include "app/cdaudio/CdaSource.h"

namespace tonecast::cdaudio {

void RipTrackModel::SetObserver(RipTrackObserver* observer) {
  std::lock_guard lock(rows_lock_);
  observer_ = observer;
}

void RipTrackModel::Load(const DiscToc& toc, const DiscInfo& names, std::string_view root_path,
                         const RipProfileValues& profile) {
  std::vector<RipRow> rows;
  int32_t total = 0;
  // Data tracks are skipped, so row indices can differ from TOC indices; `i` stays the TOC index
  // for TrackDurationSeconds.
  for (std::size_t i = 0; i < toc.tracks.size(); ++i) {
    const TocTrack& track = toc.tracks[i];
    if (!track.audio) continue;
    RipRow row;
    // Position within the disc, e.g. first track 1 and track 3 give 2, which indexes names.titles.
    row.toc_position = track.number - toc.first_track;
    const auto position = static_cast<std::size_t>(row.toc_position);
    char name[16];
    // Fallback title when no non-empty name exists, e.g. track 7 gives "Track07".
    std::snprintf(name, sizeof name, "Track%02d", track.number);
    row.title = position < names.titles.size() && !names.titles[position].empty() ? names.titles[position] : name;
    row.track.source_path = MakeCdaSource(root_path, track.number);
    row.track.track_number = track.number;
    row.track.profile = profile;
    row.track.duration_seconds = TrackDurationSeconds(toc, i);
    total += row.track.duration_seconds;
    rows.push_back(std::move(row));
  }
  {
    std::lock_guard lock(rows_lock_);
    rows_ = std::move(rows);
    total_seconds_ = total;
  }
  NotifyReset();
}

void RipTrackModel::Clear() {
  {
    std::lock_guard lock(rows_lock_);
    rows_.clear();
    total_seconds_ = 0;
  }
  NotifyReset();
}

void RipTrackModel::ApplyTitles(const DiscInfo& names) {
  std::vector<int> changed;
  {
    std::lock_guard lock(rows_lock_);
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      const auto position = static_cast<std::size_t>(rows_[r].toc_position);
      if (position < names.titles.size() && !names.titles[position].empty()) {
        rows_[r].title = names.titles[position];
        // Only rows that received a title are reported; rows whose name is missing or empty keep
        // their current title.
        changed.push_back(static_cast<int>(r));
      }
    }
  }
  for (int row : changed) Notify(row, RipColumn::kTitle);
}

int RipTrackModel::RowCount() const {
  std::lock_guard lock(rows_lock_);
  return static_cast<int>(rows_.size());
}

// An out-of-range row yields a default RipRow (checked, state "-", empty title).
RipRow RipTrackModel::Row(int row) const { return FindRow(row).value_or(RipRow{}); }

std::optional<RipRow> RipTrackModel::FindRow(int row) const {
  std::lock_guard lock(rows_lock_);
  if (row < 0 || row >= static_cast<int>(rows_.size())) return std::nullopt;
  return rows_[static_cast<std::size_t>(row)];
}

std::vector<RipRow> RipTrackModel::Rows() const {
  std::lock_guard lock(rows_lock_);
  return rows_;
}

std::string RipTrackModel::CellTextOf(const RipRow& row, RipColumn column) {
  char text[32];
  switch (column) {
    case RipColumn::kCheck:
      return {};
    case RipColumn::kTitle:
      return row.title;
    case RipColumn::kNumber:
      std::snprintf(text, sizeof text, "%02d", row.track.track_number);
      return text;
    case RipColumn::kDuration:
      return DurationText(row.track.duration_seconds);
    case RipColumn::kFormat: {
      std::string format = row.track.profile.format;
      // ASCII-only uppercasing, e.g. "flac" becomes "FLAC"; other bytes are unchanged.
      for (char& c : format) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      return format;
    }
    case RipColumn::kState:
      return row.state;
  }
  // Reached only for a value outside the named columns.
  return {};
}

std::string RipTrackModel::CellText(int row, RipColumn column) const {
  std::lock_guard lock(rows_lock_);
  if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
  return CellTextOf(rows_[static_cast<std::size_t>(row)], column);
}

int32_t RipTrackModel::TotalSeconds() const {
  std::lock_guard lock(rows_lock_);
  return total_seconds_;
}

template <typename Change>
bool RipTrackModel::ChangeRow(int row, Change change) {
  std::lock_guard lock(rows_lock_);
  if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
  change(rows_[static_cast<std::size_t>(row)]);
  return true;
}

void RipTrackModel::SetChecked(int row, bool checked) {
  if (ChangeRow(row, [&](RipRow& r) { r.checked = checked; })) Notify(row, RipColumn::kCheck);
}

void RipTrackModel::SetTitle(int row, std::string_view title) {
  if (ChangeRow(row, [&](RipRow& r) { r.title = CutToField(title, kTitleFieldSize); })) Notify(row, RipColumn::kTitle);
}

void RipTrackModel::SetState(int row, std::string_view state) {
  if (ChangeRow(row, [&](RipRow& r) { r.state = std::string(state); })) Notify(row, RipColumn::kState);
}

void RipTrackModel::SetRipped(int row, bool ripped) {
  // No notification is sent, since no cell text depends on the ripped or selected marks.
  ChangeRow(row, [&](RipRow& r) { r.track.ripped = ripped; });
}

void RipTrackModel::SetSelected(int row, bool selected) {
  ChangeRow(row, [&](RipRow& r) { r.track.selected = selected; });
}

void RipTrackModel::SetProfileValues(int row, const RipProfileValues& profile) {
  if (ChangeRow(row, [&](RipRow& r) { r.track.profile = profile; })) Notify(row, RipColumn::kFormat);
}

void RipTrackModel::Notify(int row, RipColumn column) {
  // The pointer is copied under the lock and used after release, so the callback runs without the
  // mutex held.
  RipTrackObserver* observer = nullptr;
  {
    std::lock_guard lock(rows_lock_);
    observer = observer_;
  }
  if (observer != nullptr) observer->CellChanged(row, column);
}

void RipTrackModel::NotifyReset() {
  RipTrackObserver* observer = nullptr;
  {
    std::lock_guard lock(rows_lock_);
    observer = observer_;
  }
  if (observer != nullptr) observer->RowsReset();
}

}  // namespace tonecast::cdaudio
