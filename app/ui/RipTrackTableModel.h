#pragma once
// The rip track list as a Qt table: draws the core's RipTrackModel (check box and
// title, number, duration, format, state) plus each track's AccurateRip result
// once a rip has ended.
//
// Threads: the disc poll and the rip worker change the core list on their own
// threads, and a view may ask for rows at any moment between such a change and its
// notification. So the table draws a copy of the rows that is touched only on the
// GUI thread: a reset takes a new copy between beginResetModel/endResetModel, a cell
// change copies its row again and says so. Changes made on the GUI thread are taken
// at once, others through a queued call; either way the copy is re-read from the
// core, so notifications overtaking each other cannot leave it behind.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <map>
#include <vector>

#include "app/cdaudio/RipTrackModel.h"

namespace tonecast::ui {

class RipTrackTableModel : public QAbstractTableModel, private cdaudio::RipTrackObserver {
  Q_OBJECT
 public:
  enum Column { kTitle = 0, kNumber, kDuration, kFormat, kState, kAccurateRip, kColumnCount };

  explicit RipTrackTableModel(cdaudio::RipTrackModel& tracks, QObject* parent = nullptr);
  ~RipTrackTableModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Titles may be renamed only while no rip runs.
  void SetEditable(bool editable) { editable_ = editable; }
  void SetAccurateRipText(int row, const QString& text);
  void ClearAccurateRip();
  void RetranslateHeaders();

 signals:
  // The user renamed a title or ticked a box.
  void EditedByUser();

 private:
  void RowsReset() override;
  void CellChanged(int row, cdaudio::RipColumn column) override;
  void TakeRows();
  void TakeRow(int row);

  cdaudio::RipTrackModel& tracks_;
  std::vector<cdaudio::RipRow> shown_;  // the rows the view knows; GUI thread only
  std::map<int, QString> accuraterip_;  // row -> result text
  bool editable_ = true;
};

// Draws a state of "NN%" as a progress bar.
class RipStateDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace tonecast::ui
