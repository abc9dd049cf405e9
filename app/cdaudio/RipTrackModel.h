#pragma once
// The rip track list without its view: one row per audio track of the disc with its
// check box, the texts of its columns and its RipTrack record. A view observes it
// and draws what Row() returns.
//
// Threads: rows_lock_ guards every field. The disc poll worker clears the list from
// its own thread, so every operation takes the lock; observers are told after the
// lock is released, on the thread that made the change.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cdaudio/DiscInfo.h"
#include "app/cdaudio/DiscToc.h"
#include "app/cdaudio/RipTrack.h"

namespace tonecast::cdaudio {

enum class RipColumn { kCheck = 0, kTitle = 1, kNumber = 2, kDuration = 3, kFormat = 4, kState = 5 };

class RipTrackObserver {
 public:
  virtual ~RipTrackObserver() = default;
  virtual void RowsReset() {}
  virtual void CellChanged(int /*row*/, RipColumn /*column*/) {}
};

struct RipRow {
  bool checked = true;
  std::string title;
  int toc_position = 0;  // track number less the disc's first track number
  std::string state = "-";
  RipTrack track;
};

class RipTrackModel {
 public:
  void SetObserver(RipTrackObserver* observer);

  // Replaces the rows by one per audio track of `toc`: titles from `names` by TOC
  // position where present and not empty, else "TrackNN".
  void Load(const DiscToc& toc, const DiscInfo& names, std::string_view root_path,
            const RipProfileValues& profile);
  void Clear();
  // Titles from a look-up, by TOC position; rows without a title keep theirs.
  void ApplyTitles(const DiscInfo& names);

  int RowCount() const;
  RipRow Row(int row) const;
  // The row, or nothing when the list has no such row (any more).
  std::optional<RipRow> FindRow(int row) const;
  std::vector<RipRow> Rows() const;
  std::string CellText(int row, RipColumn column) const;
  // The text a row shows in `column` (a view's copy of the row draws through this).
  static std::string CellTextOf(const RipRow& row, RipColumn column);
  int32_t TotalSeconds() const;

  void SetChecked(int row, bool checked);
  void SetTitle(int row, std::string_view title);
  void SetState(int row, std::string_view state);
  // The ripper's marks and the profile values it reads again before each track.
  void SetRipped(int row, bool ripped);
  void SetSelected(int row, bool selected);
  void SetProfileValues(int row, const RipProfileValues& profile);

 private:
  // Applies `change` to the row under the lock; false for a row out of range.
  template <typename Change>
  bool ChangeRow(int row, Change change);
  void Notify(int row, RipColumn column);
  void NotifyReset();

  mutable std::mutex rows_lock_;  // guards rows_, total_seconds_, observer_
  std::vector<RipRow> rows_;
  int32_t total_seconds_ = 0;
  RipTrackObserver* observer_ = nullptr;
};

}  // namespace tonecast::cdaudio
