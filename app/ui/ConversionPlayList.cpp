/*
 * Reads and sets job-row selection for the player panel, keeping the list view in step with the
 * job list.
 */
#include "app/ui/ConversionPlayList.h"

#include "app/ui/MediaListView.h"

namespace tonecast::ui {

int ConversionPlayList::FirstSelectedRow() const {
  auto rows = jobs_.LockRows();
  for (int row = 0; row < rows.Count(); ++row) {
    if (rows.Selected(row)) return row;
  }
  // No row is selected, or the list is empty.
  return -1;
}

void ConversionPlayList::SetRowSelected(int row, bool selected) {
  jobs_.SetSelected(row, selected);
  view_.SyncSelectionFromList();
}

}  // namespace tonecast::ui
