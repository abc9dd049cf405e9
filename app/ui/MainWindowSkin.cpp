// The main window's side of skins: the skin manager, the shell's own skinnable
// part (every panel of the main window), the skin menu and chooser, and the
// file-information window that follows the selection.
#include <QActionGroup>
#include <filesystem>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>

#include "app/config/SettingsStore.h"
#include "app/config/SkinFile.h"
#include "app/config/SkinManager.h"
#include "app/platform/ProgramPaths.h"
#include "app/ui/CdRipPanel.h"
#include "app/ui/CreatorPanel.h"
#include "app/ui/FileInfoWindow.h"
#include "app/ui/FunctionTabBar.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MediaListView.h"
#include "app/ui/MenuTranslation.h"
#include "app/ui/OutputPanel.h"
#include "app/ui/PlayerPanel.h"
#include "app/ui/SideBar.h"
#include "app/ui/SkinChooserDialog.h"
#include "app/ui/SkinImageSheet.h"
#include "app/ui/SkinLook.h"
#include "app/ui/StatusPanel.h"
#include "app/ui/UiLook.h"

namespace tonecast::ui {
namespace {

// The panels of the main window read their sections together: one look is built
// from the skin and handed to the window.
class ShellSkin : public config::SkinnableWindow {
 public:
  explicit ShellSkin(MainWindow& window) : window_(window) {}
  // Reads the skin folder into a fresh SkinFile and derives a look from it, starting from the
  // current look and the window's device pixel ratio. It then adds an image sheet cached under the
  // user cache folder and makes that look current. It returns true whatever the skin holds.
  bool ApplySkin(const std::string& skin_folder) override {
    config::SkinFile skin;
    skin.SetFolder(skin_folder);
    UiLook look = LookFromSkin(skin, CurrentLook(), window_.devicePixelRatioF());
    // The cache subfolder is the skin folder's last path component: a folder ".../Skins/Dark" is
    // cached under "skin/Dark".
    const std::string name = std::filesystem::path(skin_folder).filename().string();
    look.shell.image_sheet = SkinImageSheet(skin, platform::UserCacheFolder() / "skin" / name);
    // SetLook comes first because ApplyLook reads CurrentLook().
    SetLook(look);
    window_.ApplyLook();
    return true;
  }

 private:
  MainWindow& window_;
};

// A null action or an empty icon leaves the current icon, so a skin without that image keeps the
// default one.
void SetIconIfAny(QAction* action, const QIcon& icon) {
  if (action != nullptr && !icon.isNull()) action->setIcon(icon);
}

}  // namespace

void MainWindow::SetUpSkins() {
  // Order matters here. The file-info window must exist before the handler that uses it. The shell
  // is registered before the startup skin loads, so that load reaches it. BuildMenus runs after
  // the load, so the skin entries show the loaded skin as checked.
  skins_ = std::make_unique<config::SkinManager>(program_folder_.string());
  shell_skin_ = std::make_unique<ShellSkin>(*this);
  file_info_ = new FileInfoWindow(this);
  skins_->Register(shell_skin_.get());
  // Told after every load, whatever the windows answered.
  skins_->SetSkinChangedHandler([this] { file_info_->ApplySkin(skins_->CurrentSkinFolder()); });
  skins_->LoadStartupSkin(config::SettingsStore::Default());
  BuildMenus();
}

void MainWindow::AddSkinCommands(QMenu* tools) {
  AddCommand(tools, command::kChangeSkin, "Change &Skin...");
  // Without a skin manager, only the chooser command is added.
  if (!skins_) return;
  // QActionGroup is exclusive by default, so checking one skin unchecks the others.
  skin_group_ = new QActionGroup(tools);
  for (const config::SkinManager::MenuItem& item : skins_->SkinMenu()) {
    config::SkinFile skin;
    skin.SetFolder(skins_->SkinFolderOf(item.folder_name));
    const std::string name = skin.GetName();
    // The skin's own name is the label, or the folder name when the skin file gives none.
    QAction* entry = tools->addAction(QString::fromStdString(name.empty() ? item.folder_name : name));
    SetCommandId(entry, item.command);
    entry->setCheckable(true);
    entry->setChecked(item.checked);
    skin_group_->addAction(entry);
    // The id is copied so the lambda captures a value, not the loop's item.
    const uint32_t id = item.command;
    connect(entry, &QAction::triggered, this, [this, id] { RunCommand(id); });
    commands_.emplace(id, entry);
  }
  tools->addSeparator();
}

bool MainWindow::ChooseSkin(uint32_t command) {
  // When the manager refuses the command, false is returned and the check marks stay as they are.
  // Otherwise every entry's mark is re-read from the manager.
  if (!skins_->ChooseSkin(command)) return false;
  for (const config::SkinManager::MenuItem& item : skins_->SkinMenu()) {
    if (QAction* action = MenuAction(item.command)) action->setChecked(item.checked);
  }
  return true;
}

void MainWindow::ShowSkinChooser() {
  SkinChooserDialog dialog(*skins_, this);
  dialog.exec();
  // Check marks are refreshed after the modal dialog closes, whether or not a skin was picked.
  for (const config::SkinManager::MenuItem& item : skins_->SkinMenu()) {
    if (QAction* action = MenuAction(item.command)) action->setChecked(item.checked);
  }
}

// Returns the job the information window should show, or nullopt when no row is selected. On the
// creator page it is the first selected creator job from the top. Elsewhere, chosen_row_ wins if
// it is still in range and selected; otherwise it is the first selected row.
std::optional<conversion::MediaInfo> MainWindow::SelectedMedia() const {
  // The creator's entries are jobs of their own list; the page is the same.
  if (function_ == Function::kCreator) {
    auto rows = creator_panel_->List().Jobs().LockRows();
    for (int row = 0; row < rows.Count(); ++row) {
      if (rows.Selected(row)) return rows.JobAt(row).media;
    }
    return std::nullopt;
  }
  auto rows = jobs_->LockRows();
  // The range check matters because chosen_row_ can be -1 or lie past the list after rows were
  // removed.
  if (chosen_row_ >= 0 && chosen_row_ < rows.Count() && rows.Selected(chosen_row_)) {
    return rows.JobAt(chosen_row_).media;
  }
  for (int row = 0; row < rows.Count(); ++row) {
    if (rows.Selected(row)) return rows.JobAt(row).media;
  }
  return std::nullopt;
}

void MainWindow::ShowSelectedFileInfo() {
  file_info_->SetMediaInfo(SelectedMedia());
  file_info_->ShowFileInfo(true);
}

void MainWindow::ApplyLook() {
  const UiLook& look = CurrentLook();
  const ShellLook& shell = look.shell;
  // The style sheet joins the shell's, both list panels' and the skin's image sheet, in that
  // order.
  setStyleSheet(ShellStyleSheet(shell) + ListPanelStyleSheet(look.rip, QStringLiteral("RipTrackView")) +
                ListPanelStyleSheet(look.creator, QStringLiteral("CreatorListView")) + shell.image_sheet);
  function_tabs_->ApplyLook(shell);
  if (file_info_ != nullptr) file_info_->ApplyLook();
  rip_panel_->ApplyLook();
  creator_panel_->ApplyLook();
  // A look that does not come from a skin stops here, so fonts, icons and palette stay as they
  // were.
  if (!shell.from_skin) return;
  menuBar()->setFont(shell.menu_font);
  if (tool_bar_ != nullptr) {
    tool_bar_->setIconSize(QSize(32, 32));
    const QList<QAction*> actions = tool_bar_->actions();
    // The tool bar holds Add, Add Folder, Remove, then Encode, Pause, Stop.
    if (actions.size() >= 3) {
      SetIconIfAny(actions[0], shell.add);
      SetIconIfAny(actions[1], shell.add);
      SetIconIfAny(actions[2], shell.remove);
    }
  }
  SetIconIfAny(encode_button_, shell.encode);
  SetIconIfAny(pause_button_, shell.pause);
  SetIconIfAny(stop_button_, shell.stop);
  list_view_->setFont(look.media_list.font);
  list_view_->horizontalHeader()->setFont(look.media_list.font);
  // Rows are at least the font's height plus 4. For example, a grid height of 13 with a 16-pixel
  // font gives 20.
  list_view_->verticalHeader()->setDefaultSectionSize(std::max(shell.grid_height, QFontMetrics(look.media_list.font).height() + 4));
  side_bar_->setFont(look.side_bar.caption_font);
  output_panel_->ApplyLook();
  player_panel_->ApplyLook();
  status_panel_->ApplyLook();
  if (!shell.status_bar_background.isNull()) {
    QPalette strip = status_panel_->palette();
    // The image keeps its width and is scaled to the panel's height in device pixels. For example,
    // a 24-pixel panel at ratio 2 gives 48.
    strip.setBrush(QPalette::Window, QBrush(shell.status_bar_background.scaled(
                                         shell.status_bar_background.width(), status_panel_->height() * shell.status_bar_background.devicePixelRatio())));
    status_panel_->setAutoFillBackground(true);
    status_panel_->setPalette(strip);
  }
  // Without a valid background colour, the palette is left unchanged.
  if (!shell.background.isValid()) return;
  QPalette colours = palette();
  colours.setColor(QPalette::Window, shell.background);
  colours.setColor(QPalette::WindowText, shell.text);
  colours.setColor(QPalette::Base, shell.property_background);
  colours.setColor(QPalette::Text, shell.list_text);
  // Header buttons take the background colour when the skin gives no header colour.
  colours.setColor(QPalette::Button, shell.header_color.isValid() ? shell.header_color : shell.background);
  colours.setColor(QPalette::ButtonText, shell.button_text);
  colours.setColor(QPalette::Highlight, shell.menu_select);
  colours.setColor(QPalette::HighlightedText, shell.menu_selected_text);
  // Dialogs are windows of their own: the skin's colours are the application's.
  QApplication::setPalette(colours);
}

}  // namespace tonecast::ui
