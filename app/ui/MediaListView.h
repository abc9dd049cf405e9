#pragma once
// The media list panel's view: a grid of six columns with full-row selection,
// progress bars in the Status cell, file drops, and the list's context menu. The
// view's selection is mirrored into the JobList, which the scheduler and the side
// bar read.
#include <QStyledItemDelegate>
#include <QTableView>
#include <vector>

#include "app/conversion/JobList.h"

namespace tonecast::ui {

class MediaListModel;

// Draws the Status cell as a progress bar (with or without its text).
class StatusCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class MediaListView : public QTableView {
  Q_OBJECT
 public:
  MediaListView(conversion::JobList& list, MediaListModel& model, QWidget* parent = nullptr);

  // Name takes what the fixed columns leave.
  void RecomputeColumnWidths();
  // Makes the view's selection match the list's (the scheduler selects the row it
  // starts), announcing the change as a user's would be.
  void SyncSelectionFromList();

 signals:
  // The selection changed, by the user or by the list. chosen_row is the row that
  // has just become selected (with several, the current one, else the last), or -1
  // when rows only lost the selection.
  void RowsSelectionChanged(int chosen_row);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void MirrorSelectionIntoList();
  // Of the rows just selected: the current row if it is one of them, else the last.
  int ChosenAmong(const std::vector<int>& newly_selected) const;

  conversion::JobList& list_;
  bool syncing_ = false;
};

}  // namespace tonecast::ui
