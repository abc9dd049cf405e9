#pragma once
// The rip track list as a Qt table: draws the core's RipTrackModel (check box and
// title, number, duration, format, state) plus each track's AccurateRip result
// once a rip has ended. Changes the core makes on other threads reach the view
// queued, on the GUI thread.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <map>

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

  cdaudio::RipTrackModel& tracks_;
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
