// The CD ripper function's menu bar and its track list's context menu.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>

#include "app/config/LanguageTranslation.h"
#include "app/ui/CdFunctionIds.h"
#include "app/ui/CdRipPanel.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MenuTranslation.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {

// Lists each drive under command kFirstDrive plus its index. The loop stops at kLastDrive, so
// drives past that id range get no entry. The entry of the panel's selected drive index is
// checked.
void MainWindow::BuildRipperMenus() {
  using namespace command;
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  QMenu* drives = file->addMenu(QStringLiteral("Select CD Rom"));
  auto* drive_group = new QActionGroup(drives);
  const int selected = rip_panel_->SelectedDrive();
  const auto& drive_list = rip_panel_->Drives();
  for (std::size_t i = 0; i < drive_list.size() && kFirstDrive + i <= kLastDrive; ++i) {
    const cdaudio::CdDrive& drive = drive_list[i];
    // The English text is empty because the entry is labelled with the drive letter and device
    // name right after.
    QAction* entry = AddCommand(drives, kFirstDrive + static_cast<uint32_t>(i), "");
    entry->setText(QStringLiteral("%1: %2").arg(QChar(drive.letter), ToQt(drive.device)));
    entry->setCheckable(true);
    entry->setChecked(static_cast<int>(i) == selected);
    drive_group->addAction(entry);
  }
  // The separator only appears when drives are listed. Open Disc Image is always offered.
  if (!drive_list.empty()) drives->addSeparator();
  QAction* image = AddCommand(drives, kOpenDiscImage, "");
  image->setText(Text(rip_text::kOpenDiscImage));
  image->setShortcut(QKeySequence::Open);
  file->addSeparator();
  AddCommand(file, kBackGround, "BackGround");
  file->addSeparator();
  AddCommand(file, kExit, "E&xit")->setShortcut(QKeySequence::Quit);

  QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
  AddCheckAndSelectCommands(edit);

  QMenu* action = bar->addMenu(QStringLiteral("&Action"));
  AddCommand(action, kRipChecked, "&Rip Checked Item(s)")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  AddCommand(action, kRipSelected, "R&ip Selected Item(s)");
  action->addSeparator();
  AddCommand(action, kStop, "&Stop Checked Items");
  AddCommand(action, kStopSelected, "S&top Seleted Item(s)");
  action->addSeparator();
  AddCommand(action, kPause, "&Pause Checked Items");
  AddCommand(action, kPauseSelected, "P&ause Selected Item(s)");
  QMenu* cddb = action->addMenu(QStringLiteral("CDDB"));
  AddCommand(cddb, kReadLocalCddb, "Read From Local CDDB");
  AddCommand(cddb, kReadRemoteCddb, "Read Remote CDDB")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  // The WinampDB path is kept for the settings page only; nothing reads that format.
  AddCommand(cddb, kReadWinampCddb, "Read WinampCDDB")->setEnabled(false);
  AddCommand(cddb, kCddbBatchQuery, "CDDB Batch Query");

  AddCommonToolsAndHelp(true);
  TranslateMenuBar(*bar, kRipperMenuId);

  // Rip needs tracks, and either no rip running or a paused one. Stop needs a running rip, Pause a
  // running one that is not paused. CDDB reads need tracks and no rip, and the drive submenu is
  // locked while ripping.
  const bool active = rip_panel_->RipActive();
  const bool has_rows = rip_panel_->Tracks().RowCount() > 0;
  for (uint32_t id : {kRipChecked, kRipSelected}) MenuAction(id)->setEnabled(has_rows && (!active || rip_panel_->RipPaused()));
  for (uint32_t id : {kStop, kStopSelected}) MenuAction(id)->setEnabled(active);
  for (uint32_t id : {kPause, kPauseSelected}) MenuAction(id)->setEnabled(active && !rip_panel_->RipPaused());
  for (uint32_t id : {kReadLocalCddb, kReadRemoteCddb}) MenuAction(id)->setEnabled(has_rows && !active);
  drives->setEnabled(!active);
}

// The ripper track list's context menu. Its entries stay out of commands_, and their states are
// set after translation from the rip state and the track view's selection.
QMenu* MainWindow::BuildRipperContextMenu() {
  using namespace command;
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  AddCommand(menu, kRipSelected, "R&ip Selected Item(s)", false);
  AddCommand(menu, kPauseSelected, "P&ause Selected Item(s)", false);
  AddCommand(menu, kStopSelected, "S&top Seleted Item(s)", false);
  menu->addSeparator();
  AddCommand(menu, kContextCddb, "CDDB", false);
  menu->addSeparator();
  AddCommand(menu, kCheckSelect, "Check Select", false);
  AddCommand(menu, kUncheckSelect, "UnCheck Select", false);
  menu->addSeparator();
  AddCommand(menu, kRename, "Rename", false);
  AddCommand(menu, kConfigureToAll, "Configure To All", false);
  uint32_t popup_number = config::FirstPopupNumber(kRipperContextMenuId);
  TranslateContextMenu(*menu, popup_number);
  const bool active = rip_panel_->RipActive();
  // Reads the selection from the track view's selection model, not from the track list.
  const bool any_selected = rip_panel_->TrackView()->selectionModel()->hasSelection();
  for (QAction* entry : menu->actions()) {
    switch (CommandIdOf(entry)) {
      case kRipSelected: entry->setEnabled(any_selected && !active); break;
      case kPauseSelected: entry->setEnabled(active && !rip_panel_->RipPaused()); break;
      case kStopSelected: entry->setEnabled(active); break;
      // The CDDB entry needs tracks and no running rip. Entries not named in the switch keep their
      // default state.
      case kContextCddb: entry->setEnabled(!active && rip_panel_->Tracks().RowCount() > 0); break;
      case kCheckSelect:
      case kUncheckSelect:
      case kRename: entry->setEnabled(any_selected && !active); break;
      case kConfigureToAll: entry->setEnabled(!active && rip_panel_->Tracks().RowCount() > 0); break;
      default: break;
    }
  }
  return menu;
}

}  // namespace tonecast::ui
