#pragma once
// The conversion list as the player panel's active list: rows are jobs, a row's
// source is the job's source path, and selecting a row shows in the list view.
#include "app/conversion/JobList.h"
#include "app/ui/PlayerPanel.h"

namespace tonecast::ui {

class MediaListView;

class ConversionPlayList : public PlayableList {
 public:
  ConversionPlayList(conversion::JobList& jobs, MediaListView& view) : jobs_(jobs), view_(view) {}
  int RowCount() const override { return jobs_.RowCount(); }
  int FirstSelectedRow() const override;
  void SetRowSelected(int row, bool selected) override;
  std::string SourcePath(int row) const override { return jobs_.Row(row).source_path; }

 private:
  conversion::JobList& jobs_;
  MediaListView& view_;
};

}  // namespace tonecast::ui
