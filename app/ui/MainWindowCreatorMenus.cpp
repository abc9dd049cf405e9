// The CD creator function's menu bar and its list's context menu.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/config/LanguageTranslation.h"
#include "app/ui/CdFunctionIds.h"
#include "app/ui/CreatorPanel.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MenuTranslation.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {

// Builds the creator's menu bar: the shared File menu, Edit, Action, then Tools and Help without
// the After Converting submenu. The enabled states are set last, after translation, through
// MenuAction. MenuAction can only find ids that AddCommand registered here, because BuildMenus
// clears the command map before calling this.
void MainWindow::BuildCreatorMenus() {
  using namespace command;
  QMenuBar* bar = menuBar();
  AddFileMenu();

  QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
  AddCommand(edit, kRemove, "&Remove")->setShortcut(QKeySequence::Delete);
  AddCommand(edit, kClear, "&Clear");
  edit->addSeparator();
  AddCommand(edit, kSelectAll, "Select &All")->setShortcut(QKeySequence::SelectAll);
  AddCommand(edit, kSelectNone, "Select &None");

  QMenu* action = bar->addMenu(QStringLiteral("&Action"));
  AddCommand(action, kBurnCd, "Burn CD")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
  AddCommand(action, kStopBurnCd, "Stop Burn CD");
  AddCommand(action, kEraseRewritableCd, "Erase ReWritable CD");

  AddCommonToolsAndHelp(false);
  TranslateMenuBar(*bar, kCreatorMenuId);

  // While a burn runs, Stop Burn CD is the only one of these commands left enabled. Burn CD also
  // needs at least one entry in the creator's list, so an empty list keeps it greyed out.
  const bool busy = creator_panel_->Busy();
  MenuAction(kBurnCd)->setEnabled(!busy && creator_panel_->List().Count() > 0);
  MenuAction(kStopBurnCd)->setEnabled(busy);
  for (uint32_t id : {kEraseRewritableCd, kAddFiles, kAddFolder, kRemove, kClear}) MenuAction(id)->setEnabled(!busy);
}

// Its entries are added with in_menu_bar false, so they never replace the menu bar's actions in
// the command map. WA_DeleteOnClose deletes the menu once it closes.
QMenu* MainWindow::BuildCreatorContextMenu() {
  using namespace command;
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  AddCommand(menu, kBurnCd, "Burn CD", false);
  AddCommand(menu, kStopBurnCd, "BurnStop", false);
  menu->addSeparator();
  AddCommand(menu, kAddFiles, "AddFile", false);
  AddCommand(menu, kRemove, "Remove", false);
  AddCommand(menu, kClear, "Clear", false);
  menu->addSeparator();
  AddCommand(menu, kShowFileInfo, "Show File Infomation", false);
  uint32_t popup_number = config::FirstPopupNumber(kCreatorContextMenuId);
  TranslateContextMenu(*menu, popup_number);
  const bool busy = creator_panel_->Busy();
  // Stop Burn CD follows the busy flag. Entries whose id reads as 0 keep their state, and Show
  // File Infomation stays enabled at all times.
  for (QAction* entry : menu->actions()) {
    const uint32_t id = CommandIdOf(entry);
    if (id == kStopBurnCd) entry->setEnabled(busy);
    else if (id != 0 && id != kShowFileInfo) entry->setEnabled(!busy);  // the page only reads
  }
  return menu;
}

}  // namespace tonecast::ui
