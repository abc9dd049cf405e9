/*
 * Adapts the core's rip track model to a Qt table through a private copy of its rows. The
 * constructor registers as observer and takes the first copy. RowsReset and CellChanged may be
 * called from any thread; they move to this object's thread through OnThreadOf and there re-read
 * the whole list or one row from the core. Title edits and check marks are written to the core,
 * not to the copy, and are announced by EditedByUser. AccurateRip texts are kept apart, keyed by
 * row, and dropped on every reset.
 */
#include "app/ui/RipTrackTableModel.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionProgressBar>
#include <QThread>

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
  // kTitle and any column not listed map to the core's title column; data never asks about
  // kAccurateRip here because it returns earlier.
  return cdaudio::RipColumn::kTitle;
}

// The percentage of a state such as "42%", or -1 for any other text.
int PercentOf(const QString& state) {
  if (!state.endsWith('%')) return -1;
  bool ok = false;
  // For example, "42%" chops to "42" and gives 42, while "Done" or "x%" gives -1 and is drawn as
  // plain text.
  const int percent = state.chopped(1).toInt(&ok);
  return ok ? percent : -1;
}

// Runs `apply` on the thread of `owner`: at once when called there, else queued.
template <typename Apply>
void OnThreadOf(QObject* owner, Apply apply) {
  if (QThread::currentThread() == owner->thread()) {
    apply();
  } else {
    // The queued call runs apply later in the owner's event loop, and the caller does not wait for
    // it.
    QMetaObject::invokeMethod(owner, std::move(apply), Qt::QueuedConnection);
  }
}

}  // namespace

RipTrackTableModel::RipTrackTableModel(cdaudio::RipTrackModel& tracks, QObject* parent)
    : QAbstractTableModel(parent), tracks_(tracks) {
  // Observed first: a change made meanwhile is taken again by its notification.
  tracks_.SetObserver(this);
  shown_ = tracks_.Rows();
}

// Detaching stops the core from calling an object that is being destroyed.
RipTrackTableModel::~RipTrackTableModel() { tracks_.SetObserver(nullptr); }

int RipTrackTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int RipTrackTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant RipTrackTableModel::data(const QModelIndex& index, int role) const {
  // Rows are bounded by the copy, not the core, so a view never reads past what it was told about.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const int row = index.row();
  // Rows with no result show nothing, and only the display role is answered.
  if (index.column() == kAccurateRip) {
    if (role != Qt::DisplayRole) return {};
    const auto found = accuraterip_.find(row);
    return found == accuraterip_.end() ? QVariant() : QVariant(found->second);
  }
  const cdaudio::RipRow& shown = shown_[static_cast<std::size_t>(row)];
  if (role == Qt::CheckStateRole && index.column() == kTitle) return shown.checked ? Qt::Checked : Qt::Unchecked;
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    return ToQt(cdaudio::RipTrackModel::CellTextOf(shown, CoreColumn(index.column())));
  }
  if (role == Qt::TextAlignmentRole && index.column() != kTitle) return int(Qt::AlignCenter);
  return {};
}

bool RipTrackTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= rowCount() || index.column() != kTitle || !editable_) return false;
  if (role == Qt::CheckStateRole) {
    // Changes go to the core only; the copy shown here changes only when the core's change
    // notification arrives.
    tracks_.SetChecked(index.row(), value.toInt() == Qt::Checked);
  } else if (role == Qt::EditRole) {
    const QString title = value.toString().trimmed();
    // A title that is blank after trimming is refused, and the old title stays.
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
  if (row < 0 || row >= rowCount()) return;
  accuraterip_[row] = text;
  emit dataChanged(index(row, kAccurateRip), index(row, kAccurateRip));
}

void RipTrackTableModel::ClearAccurateRip() {
  if (accuraterip_.empty()) return;
  accuraterip_.clear();
  // A single notification covers the whole column, from the first row to the last.
  if (rowCount() > 0) emit dataChanged(index(0, kAccurateRip), index(rowCount() - 1, kAccurateRip));
}

void RipTrackTableModel::RetranslateHeaders() { emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1); }

// The core calls these on whichever thread changed the list (the disc poll, the
// rip worker, or the GUI thread itself), after it let go of its lock.
void RipTrackTableModel::RowsReset() {
  OnThreadOf(this, [this] { TakeRows(); });
}

void RipTrackTableModel::CellChanged(int row, cdaudio::RipColumn /*column*/) {
  OnThreadOf(this, [this, row] { TakeRow(row); });
}

void RipTrackTableModel::TakeRows() {
  beginResetModel();
  shown_ = tracks_.Rows();
  // Results are keyed by row index, so they are dropped along with the old rows.
  accuraterip_.clear();
  endResetModel();
}

void RipTrackTableModel::TakeRow(int row) {
  if (row < 0 || row >= rowCount()) return;
  // The list may have been replaced since; a row it no longer has waits for the
  // reset that is on its way.
  std::optional<cdaudio::RipRow> current = tracks_.FindRow(row);
  if (!current) return;
  shown_[static_cast<std::size_t>(row)] = std::move(*current);
  // Only the title through state columns are announced, because the AccurateRip cell is not part
  // of the core row.
  emit dataChanged(index(row, kTitle), index(row, kState));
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
  // The horizontal state flag makes styles draw a horizontal bar.
  bar.state = option.state | QStyle::State_Horizontal;
  QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, painter);
}

}  // namespace tonecast::ui
