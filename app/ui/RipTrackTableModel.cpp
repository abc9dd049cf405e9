#include "app/ui/RipTrackTableModel.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionProgressBar>

#include "app/ui/CdFunctionIds.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {
namespace {

cdaudio::RipColumn CoreColumn(int column) {
  switch (column) {
    case RipTrackTableModel::kNumber: return cdaudio::RipColumn::kNumber;
    case RipTrackTableModel::kDuration: return cdaudio::RipColumn::kDuration;
    case RipTrackTableModel::kFormat: return cdaudio::RipColumn::kFormat;
    case RipTrackTableModel::kState: return cdaudio::RipColumn::kState;
    default: break;
  }
  return cdaudio::RipColumn::kTitle;
}

// The percentage of a state such as "42%", or -1 for any other text.
int PercentOf(const QString& state) {
  if (!state.endsWith('%')) return -1;
  bool ok = false;
  const int percent = state.chopped(1).toInt(&ok);
  return ok ? percent : -1;
}

}  // namespace

RipTrackTableModel::RipTrackTableModel(cdaudio::RipTrackModel& tracks, QObject* parent)
    : QAbstractTableModel(parent), tracks_(tracks) {
  tracks_.SetObserver(this);
}

RipTrackTableModel::~RipTrackTableModel() { tracks_.SetObserver(nullptr); }

int RipTrackTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : tracks_.RowCount();
}

int RipTrackTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant RipTrackTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= tracks_.RowCount()) return {};
  const int row = index.row();
  if (index.column() == kAccurateRip) {
    if (role != Qt::DisplayRole) return {};
    const auto found = accuraterip_.find(row);
    return found == accuraterip_.end() ? QVariant() : QVariant(found->second);
  }
  if (role == Qt::CheckStateRole && index.column() == kTitle) {
    return tracks_.Row(row).checked ? Qt::Checked : Qt::Unchecked;
  }
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    return ToQt(tracks_.CellText(row, CoreColumn(index.column())));
  }
  if (role == Qt::TextAlignmentRole && index.column() != kTitle) return int(Qt::AlignCenter);
  return {};
}

bool RipTrackTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != kTitle || !editable_) return false;
  if (role == Qt::CheckStateRole) {
    tracks_.SetChecked(index.row(), value.toInt() == Qt::Checked);
  } else if (role == Qt::EditRole) {
    const QString title = value.toString().trimmed();
    if (title.isEmpty()) return false;
    tracks_.SetTitle(index.row(), FromQt(title));
  } else {
    return false;
  }
  emit EditedByUser();
  return true;
}

Qt::ItemFlags RipTrackTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.column() == kTitle && editable_) flags |= Qt::ItemIsUserCheckable | Qt::ItemIsEditable;
  return flags;
}

QVariant RipTrackTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kTitle: return Text(183);
    case kNumber: return Text(rip_text::kNumberColumn);
    case kDuration: return Text(107);
    case kFormat: return Text(rip_text::kFormatColumn);
    case kState: return Text(110);
    case kAccurateRip: return Text(rip_text::kAccurateRipColumn);
    default: break;
  }
  return {};
}

void RipTrackTableModel::SetAccurateRipText(int row, const QString& text) {
  accuraterip_[row] = text;
  emit dataChanged(index(row, kAccurateRip), index(row, kAccurateRip));
}

void RipTrackTableModel::ClearAccurateRip() {
  if (accuraterip_.empty()) return;
  accuraterip_.clear();
  if (rowCount() > 0) emit dataChanged(index(0, kAccurateRip), index(rowCount() - 1, kAccurateRip));
}

void RipTrackTableModel::RetranslateHeaders() { emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1); }

// The core calls these on whichever thread changed the list (the disc poll, the
// rip worker); the view is touched only on the GUI thread.
void RipTrackTableModel::RowsReset() {
  QMetaObject::invokeMethod(this, [this] {
        beginResetModel();
        accuraterip_.clear();
        endResetModel();
      }, Qt::QueuedConnection);
}

void RipTrackTableModel::CellChanged(int row, cdaudio::RipColumn column) {
  QMetaObject::invokeMethod(this, [this, row, column] {
        if (row >= rowCount()) return;
        const int view_column = column == cdaudio::RipColumn::kCheck    ? kTitle
                                : column == cdaudio::RipColumn::kNumber  ? kNumber
                                : column == cdaudio::RipColumn::kDuration ? kDuration
                                : column == cdaudio::RipColumn::kFormat  ? kFormat
                                : column == cdaudio::RipColumn::kState   ? kState
                                                                         : kTitle;
        emit dataChanged(index(row, view_column), index(row, view_column));
      }, Qt::QueuedConnection);
}

void RipStateDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int percent = PercentOf(index.data().toString());
  if (percent < 0) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionProgressBar bar;
  bar.rect = option.rect.adjusted(2, 2, -2, -2);
  bar.minimum = 0;
  bar.maximum = 100;
  bar.progress = percent;
  bar.text = index.data().toString();
  bar.textVisible = true;
  bar.state = option.state | QStyle::State_Horizontal;
  QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, painter);
}

}  // namespace tonecast::ui
