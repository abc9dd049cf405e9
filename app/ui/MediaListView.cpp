/*
 * Shows MediaListModel in a table whose selection is kept in step with the JobList in both
 * directions. Selection changes made in the view are copied into the list row by row and reported
 * through RowsSelectionChanged. After each model reset, the list's selected flags are pushed back
 * into the view. syncing_ keeps that push from being copied back by the selection handler.
 * StatusCellDelegate paints the Status cells as progress bars when the model's status kind asks
 * for one. Every column has a fixed width except Name, which takes the rest and is recomputed on
 * each resize.
 */
#include "app/ui/MediaListView.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "app/conversion/JobRowText.h"
#include "app/ui/MediaListModel.h"
#include "app/ui/UiLook.h"

namespace tonecast::ui {
namespace {

// Column widths of the fixed columns: check, duration, type, target, status.
constexpr int kCheckWidth = 32;
constexpr int kDurationWidth = 76;
constexpr int kTypeWidth = 40;
constexpr int kTargetWidth = 96;
// Wider than the 72 pixels of old: "Completed" and "Unknown file" fit in today's fonts.
constexpr int kStatusWidth = 100;
// 32 + 76 + 40 + 96 + 100 = 344 pixels are taken before Name gets any width.
constexpr int kFixedWidths = kCheckWidth + kDurationWidth + kTypeWidth + kTargetWidth + kStatusWidth;

}  // namespace

// Text statuses are painted the default way. Other statuses become a 0 to 100 bar inset by 2
// pixels, which shows the display text only for kProgressBarWithText.
void StatusCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto kind = static_cast<conversion::StatusCellKind>(index.data(MediaListModel::kStatusKindRole).toInt());
  if (kind == conversion::StatusCellKind::kText) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionProgressBar bar;
  bar.rect = option.rect.adjusted(2, 2, -2, -2);
  bar.minimum = 0;
  bar.maximum = 100;
  bar.progress = index.data(MediaListModel::kProgressRole).toInt();
  bar.state = option.state | QStyle::State_Horizontal;
  bar.palette = option.palette;
  bar.textAlignment = Qt::AlignCenter;
  bar.textVisible = kind == conversion::StatusCellKind::kProgressBarWithText;
  if (bar.textVisible) bar.text = index.data(Qt::DisplayRole).toString();
  const QWidget* widget = option.widget;
  // The view's own style is used when there is a widget, so the bar matches the table.
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
}

MediaListView::MediaListView(conversion::JobList& list, MediaListModel& model, QWidget* parent)
    : QTableView(parent), list_(list) {
  setModel(&model);
  setItemDelegateForColumn(static_cast<int>(conversion::JobColumn::kStatus), new StatusCellDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setShowGrid(CurrentLook().media_list.grid_lines);
  setAlternatingRowColors(false);
  setWordWrap(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  setDropIndicatorShown(false);
  setContextMenuPolicy(Qt::CustomContextMenu);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // Name is set to stretch, and RecomputeColumnWidths then gives it an explicit starting width.
  horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  RecomputeColumnWidths();
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection&) {
            // A change made by SyncSelectionFromList is skipped here, because that method emits
            // its own signal.
            if (syncing_) return;
            MirrorSelectionIntoList();
            std::vector<int> newly_selected;
            // selected.indexes() holds one index per cell of each full row, so keeping only column
            // 0 counts each newly selected row once.
            for (const QModelIndex& index : selected.indexes()) {
              if (index.column() == 0) newly_selected.push_back(index.row());
            }
            std::sort(newly_selected.begin(), newly_selected.end());
            emit RowsSelectionChanged(ChosenAmong(newly_selected));
          });
  connect(&model, &QAbstractItemModel::modelReset, this, [this] { SyncSelectionFromList(); });
}

void MediaListView::RecomputeColumnWidths() {
  setColumnWidth(0, kCheckWidth);
  setColumnWidth(2, kDurationWidth);
  setColumnWidth(3, kTypeWidth);
  setColumnWidth(4, kTargetWidth);
  setColumnWidth(5, kStatusWidth);
  // Name gets whatever the viewport leaves, but never less than 80. For example, a 600-pixel
  // viewport gives 600 - 344 = 256, while a 400-pixel one gives 80.
  setColumnWidth(1, std::max(80, viewport()->width() - kFixedWidths));
}

void MediaListView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  RecomputeColumnWidths();
}

void MediaListView::MirrorSelectionIntoList() {
  const int rows = model()->rowCount();
  for (int row = 0; row < rows; ++row) {
    // Every row is written, so rows that were deselected are cleared in the list too.
    list_.SetSelected(row, selectionModel()->isRowSelected(row, {}));
  }
}

int MediaListView::ChosenAmong(const std::vector<int>& newly_selected) const {
  if (newly_selected.empty()) return -1;
  const int current = selectionModel()->currentIndex().row();
  // For example, with newly selected rows {2, 5, 7} and current row 5, the result is 5; with
  // current row 9 it is 7.
  if (std::find(newly_selected.begin(), newly_selected.end(), current) != newly_selected.end()) return current;
  return newly_selected.back();
}

void MediaListView::SyncSelectionFromList() {
  const int rows = model()->rowCount();
  QItemSelection selection;
  std::vector<int> newly_selected;
  bool changed = false;
  for (int row = 0; row < rows; ++row) {
    // The list's selected flag is what the view must show.
    const bool wanted = list_.Row(row).selected;
    const bool shown = selectionModel()->isRowSelected(row, {});
    if (wanted) selection.select(model()->index(row, 0), model()->index(row, model()->columnCount() - 1));
    if (wanted && !shown) newly_selected.push_back(row);
    changed = changed || wanted != shown;
  }
  // When the view already agrees with the list, nothing is selected and nothing is emitted.
  if (!changed) return;
  syncing_ = true;
  // ClearAndSelect replaces the view's selection outright. An empty selection clears it.
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  // The row the list chose also becomes the current one, as a click would make it.
  if (newly_selected.size() == 1) {
    selectionModel()->setCurrentIndex(model()->index(newly_selected.front(), 0), QItemSelectionModel::NoUpdate);
  }
  syncing_ = false;
  // This is emitted after syncing_ is cleared. It carries -1 when rows were only deselected.
  emit RowsSelectionChanged(ChosenAmong(newly_selected));
}

}  // namespace tonecast::ui
