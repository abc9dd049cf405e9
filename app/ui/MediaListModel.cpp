/*
 * Serves the job list to a Qt table view. Each query reads a copy of one row through list_.Row and
 * maps the column and role to text, a check state, a colour, an alignment, the list font, or the
 * status kind and percent that the status delegate paints. The model registers itself as the
 * list's observer on construction and unregisters in its destructor. It turns the list's
 * RowInserted, RowRemoved and CellChanged calls into insert, reset and dataChanged signals.
 * RemoveSelected wraps the list's removal in one reset, and resetting_ keeps the RowRemoved calls
 * made during it from starting resets of their own. Dropped local files are passed on through
 * PathsDropped, not inserted here.
 */
#include "app/ui/MediaListModel.h"

#include <QApplication>
#include <QMimeData>
#include <QPalette>
#include <QUrl>

#include "app/conversion/JobRowText.h"
#include "app/ui/ReadableColour.h"
#include "app/ui/UiLook.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {
namespace {

using conversion::JobColumn;
using conversion::JobStatus;

constexpr int kColumnCount = 6;

// The alpha is left at its default, so every status colour is opaque.
QColor ToQColor(conversion::RgbColour colour) { return QColor(colour.red, colour.green, colour.blue); }

}  // namespace

MediaListModel::MediaListModel(conversion::JobList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {
  list_.SetObserver(this);
}

MediaListModel::~MediaListModel() { list_.SetObserver(nullptr); }

int MediaListModel::rowCount(const QModelIndex& parent) const {
  // A flat table: an index with a parent has no children.
  return parent.isValid() ? 0 : list_.RowCount();
}

int MediaListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant MediaListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const conversion::JobRowView row = list_.Row(index.row());
  // The column number is cast straight to JobColumn, so columns 0 to 5 follow the enum's order
  // (kCheck is 0 and kName is 1, as setData and headerData also assume).
  const auto column = static_cast<JobColumn>(index.column());
  switch (role) {
    case Qt::CheckStateRole:
      if (column == JobColumn::kCheck) return row.checked ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::DisplayRole:
      switch (column) {
        case JobColumn::kName: return ToQt(row.name);
        case JobColumn::kDuration: return ToQt(row.duration);
        case JobColumn::kType: return ToQt(row.type);
        case JobColumn::kTarget: return ToQt(row.target);
        case JobColumn::kStatus: return ToQt(row.status.text);
        case JobColumn::kCheck: return {};
      }
      return {};
    case Qt::ToolTipRole:
      if (column == JobColumn::kName) return ToQt(row.source_path);
      return {};
    case Qt::ForegroundRole:
      // The list's background is the palette's base, the skin's when one is loaded.
      if (column == JobColumn::kStatus && row.status.text_colour) {
        // The status colour is passed through ReadableOn against the palette's Base colour. That
        // colour is the skin's once the main window's ApplyLook has set the application palette.
        return ReadableOn(ToQColor(*row.status.text_colour), QApplication::palette().color(QPalette::Base));
      }
      return {};
    case Qt::TextAlignmentRole:
      if (column == JobColumn::kName) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
      // Every column but Name is centred, in line with headerData.
      return QVariant::fromValue(Qt::AlignCenter);
    case Qt::FontRole: return CurrentLook().media_list.font;
    case kStatusKindRole: return static_cast<int>(row.status.kind);
    case kProgressRole: return row.status.percent;
    default: return {};
  }
}

QVariant MediaListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  // Section 1 is the Name column: left-aligned like its cells, while all other headers are
  // centred.
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(section == 1 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
  if (role != Qt::DisplayRole) return {};
  switch (static_cast<JobColumn>(section)) {
    case JobColumn::kCheck: return QString();
    case JobColumn::kName: return Text(conversion::text_id::kColumnName);
    case JobColumn::kDuration: return Text(conversion::text_id::kColumnDuration);
    case JobColumn::kType: return Text(conversion::text_id::kColumnType);
    case JobColumn::kTarget: return Text(conversion::text_id::kColumnTarget);
    case JobColumn::kStatus: return Text(conversion::text_id::kColumnStatus);
  }
  return {};
}

Qt::ItemFlags MediaListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = Qt::ItemIsDropEnabled;
  if (!index.isValid()) return flags;
  flags |= Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == static_cast<int>(JobColumn::kCheck)) {
    bool checkable = true;
    // During a run, a check box stays checkable only if its job is paused, which is read under the
    // list's lock. A row index past the list's end counts as not checkable.
    if (run_active_) {
      auto rows = list_.LockRows();
      checkable = index.row() < rows.Count() && rows.JobAt(index.row()).status.load() == JobStatus::kPaused;
    }
    if (checkable) flags |= Qt::ItemIsUserCheckable;
  }
  return flags;
}

bool MediaListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only the check column's CheckStateRole is accepted. The value is compared with Qt::Checked, so
  // a partial state counts as unchecked.
  if (!index.isValid() || role != Qt::CheckStateRole || index.column() != 0) return false;
  list_.SetChecked(index.row(), value.toInt() == Qt::Checked);
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

QStringList MediaListModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

Qt::DropActions MediaListModel::supportedDropActions() const { return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction; }

bool MediaListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const {
  return data != nullptr && data->hasUrls();
}

bool MediaListModel::dropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) {
  if (data == nullptr || !data->hasUrls()) return false;
  QStringList paths;
  for (const QUrl& url : data->urls()) {
    // URLs that are not local files are skipped. A drop made only of such URLs is refused.
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  if (paths.isEmpty()) return false;
  emit PathsDropped(paths);
  return true;
}

void MediaListModel::SetRunActive(bool active) {
  if (active == run_active_) return;
  run_active_ = active;
  // Only column 0 is announced, because only the check cells' flags depend on the run. With no
  // rows nothing is emitted, which avoids index(-1, 0).
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

void MediaListModel::RefreshStatuses() {
  if (rowCount() == 0) return;
  // The whole table is announced, and the early return above keeps the bottom-right index from
  // being row -1.
  emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

void MediaListModel::RetranslateHeaders() {
  emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
  RefreshStatuses();
}

void MediaListModel::RowInserted(int row) {
  // The list already holds the row; the view learns of it now.
  beginInsertRows({}, row, row);
  endInsertRows();
}

void MediaListModel::RowRemoved(int) {
  // Rows are only removed through RemoveSelected, which resets the view.
  if (!resetting_) {
    // Outside RemoveSelected, the view is simply reset rather than told which row left.
    beginResetModel();
    endResetModel();
  }
}

int MediaListModel::RemoveSelected() {
  beginResetModel();
  // Set only after beginResetModel, so every RowRemoved from list_.RemoveSelected falls inside the
  // one reset.
  resetting_ = true;
  const int removed = list_.RemoveSelected();
  resetting_ = false;
  endResetModel();
  return removed;
}

void MediaListModel::CellChanged(int row, conversion::JobColumn column) {
  if (row < 0 || row >= rowCount()) return;
  const QModelIndex cell = index(row, static_cast<int>(column));
  emit dataChanged(cell, cell);
}

}  // namespace tonecast::ui
