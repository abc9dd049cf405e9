#pragma once
// The media list's table model over the core's JobList: six columns, check boxes,
// status texts with their colours, and progress values for the Status cell. The
// model reads copies of the rows (JobList::Row); it never holds the list's lock.
//
// GUI thread only. News from other threads (the scheduler, converter exits) reaches
// it through RefreshStatuses, which the owner calls by a queued signal.
#include <QAbstractTableModel>

#include "app/conversion/JobList.h"

namespace tonecast::ui {

class MediaListModel : public QAbstractTableModel, public conversion::JobListObserver {
  Q_OBJECT
 public:
  // Role of the Status cell: the StatusCellKind (int); percent in ProgressRole.
  static constexpr int kStatusKindRole = Qt::UserRole + 1;
  static constexpr int kProgressRole = Qt::UserRole + 2;

  explicit MediaListModel(conversion::JobList& list, QObject* parent = nullptr);
  ~MediaListModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QStringList mimeTypes() const override;
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;
  Qt::DropActions supportedDropActions() const override;

  // Deletes the selected rows (their converters are stopped) as one reset of the
  // view. Returns the number deleted.
  int RemoveSelected();

  // While a run is active the check boxes of rows that are not paused are disabled.
  void SetRunActive(bool active);
  // Redraws every Status and Target cell (statuses and progress change on their own).
  void RefreshStatuses();
  // New column titles after a language switch.
  void RetranslateHeaders();

  // JobListObserver (called on the GUI thread after the change).
  void RowInserted(int row) override;
  void RowRemoved(int row) override;
  void CellChanged(int row, conversion::JobColumn column) override;

 signals:
  // Paths dropped onto the list.
  void PathsDropped(const QStringList& paths);

 private:
  conversion::JobList& list_;
  bool run_active_ = false;
  bool resetting_ = false;  // RowRemoved calls inside a reset are covered by it
};

}  // namespace tonecast::ui
