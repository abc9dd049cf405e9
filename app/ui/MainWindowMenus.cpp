// The main window's menus, tool bar, tray mode, Help and About.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QToolBar>
#include <QUrl>

#include "app/config/LanguageManager.h"
#include "app/config/LanguageTranslation.h"
#include "app/config/SettingsCatalogue.h"
#include "app/conversion/AfterConversion.h"
#include "app/ui/CdFunctionIds.h"
#include "app/ui/CdRipPanel.h"
#include "app/ui/DialogTexts.h"
#include "app/ui/CreatorPanel.h"
#include "app/ui/ConversionBridge.h"
#include "app/ui/FunctionTabBar.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MediaListModel.h"
#include "app/ui/MediaListView.h"
#include "app/ui/MenuTranslation.h"
#include "app/ui/PlayerPanel.h"
#include "app/ui/OutputPanel.h"
#include "app/ui/PlayerPanel.h"
#include "app/ui/PreferencesDialog.h"
#include "app/ui/QtTranslations.h"
#include "app/ui/SideBar.h"
#include "app/ui/StatusPanel.h"
#include "app/ui/UiLook.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {
namespace {

// String ids of the after-converting texts, by action value 0..4.
constexpr uint32_t kAfterConvertTexts[] = {250, 252, 251, 253, 254};
// String ids of the About box. The version text's "%1" is replaced by AboutVersion().
constexpr uint32_t kAboutVersionText = 35705;  // %1: the version
constexpr uint32_t kAboutSummaryText = 35706;
// Tool bar and tab texts (dialog keys of the main window).
constexpr uint32_t kMainWindowDialogId = 10001;

// Takes the icon of that name from the desktop's icon theme. Where the theme has none, the style's
// standard pixmap is used instead.
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
  return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

}  // namespace

// Every menu entry goes through here: it gets the English text, is tagged with its command id, and
// its triggered signal runs RunCommand(id), the same path the tool bar and the tray use. Only menu
// bar entries go into commands_. emplace keeps the first action stored under an id.
QAction* MainWindow::AddCommand(QMenu* menu, uint32_t id, const char* english, bool in_menu_bar) {
  QAction* action = menu->addAction(QString::fromUtf8(english));
  SetCommandId(action, id);
  connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
  if (in_menu_bar) commands_.emplace(id, action);
  return action;
}

// The File menu the converter and the creator share.
void MainWindow::AddFileMenu() {
  using namespace command;
  // Converter and creator share this File menu. The ripper builds its own, with the drive list in
  // place of Add and Add Folder.
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  AddCommand(file, kAddFiles, "&Add...")->setShortcut(QKeySequence::Open);
  AddCommand(file, kAddFolder, "Add Folder");
  file->addSeparator();
  AddCommand(file, kBackGround, "BackGround");
  file->addSeparator();
  AddCommand(file, kShowFileInfo, "Show File Infomation");
  file->addSeparator();
  AddCommand(file, kExit, "E&xit")->setShortcut(QKeySequence::Quit);
}

// Rebuilds the menu bar for the active function. The bar and commands_ are emptied first, so
// MenuAction never hands out an action from the previous function's menus. In converter mode the
// tool bar buttons must already exist, since their texts are set at the end of this method.
void MainWindow::BuildMenus() {
  using namespace command;
  QMenuBar* bar = menuBar();
  bar->clear();
  commands_.clear();
  // The ripper and the creator each build a complete bar of their own and return. The converter's
  // menus follow below.
  if (function_ == Function::kRipper) {
    BuildRipperMenus();
    return;
  }
  if (function_ == Function::kCreator) {
    BuildCreatorMenus();
    return;
  }

  AddFileMenu();

  QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
  AddCheckAndSelectCommands(edit);
  edit->addSeparator();
  AddCommand(edit, kRemove, "&Remove")->setShortcut(QKeySequence::Delete);
  AddCommand(edit, kClear, "&Clear");

  QMenu* action = bar->addMenu(QStringLiteral("&Action"));
  AddCommand(action, kEncode, "&Encode Checked Items");
  AddCommand(action, kEncodeSelected, "E&ncode Selected Item(s)");
  action->addSeparator();
  AddCommand(action, kPause, "&Pause Checked Items");
  AddCommand(action, kPauseSelected, "P&ause Selected Item(s)");
  action->addSeparator();
  AddCommand(action, kStop, "&Stop Checked Items");
  AddCommand(action, kStopSelected, "S&top Seleted Item(s)");

  AddCommonToolsAndHelp(true);

  // The menu texts are translated before the tool bar copies them. The Encode, Pause and Stop
  // buttons therefore show the translated Action texts, with the '&' mnemonic markers stripped.
  TranslateMenuBar(*bar, kConverterMenuId);
  // The tool bar buttons show what the Action menu says.
  encode_button_->setText(MenuAction(kEncode)->text().remove('&'));
  pause_button_->setText(MenuAction(kPause)->text().remove('&'));
  stop_button_->setText(MenuAction(kStop)->text().remove('&'));
}

// Adds Tools (skins, language, After Converting when asked for, Preferences) and Help to the end
// of the bar. The creator passes false, so its Tools menu has no After Converting submenu.
void MainWindow::AddCommonToolsAndHelp(bool with_after_converting) {
  using namespace command;
  QMenuBar* bar = menuBar();
  QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
  AddSkinCommands(tools);
  QMenu* language = tools->addMenu(QStringLiteral("Language"));
  // An action group is exclusive by default, so checking one language unchecks the one checked
  // before.
  auto* language_group = new QActionGroup(language);
  // The language manager supplies each entry's command id, name and checked state. The entries go
  // into commands_ like any menu bar command, so RunCommand and MenuAction treat them the same
  // way.
  for (const config::LanguageManager::MenuItem& item : config::LanguageManager::Shared().LanguageMenu()) {
    QAction* entry = language->addAction(ToQt(item.name));
    SetCommandId(entry, item.command);
    entry->setCheckable(true);
    entry->setChecked(item.checked);
    language_group->addAction(entry);
    const uint32_t id = item.command;
    connect(entry, &QAction::triggered, this, [this, id] { RunCommand(id); });
    commands_.emplace(id, entry);
  }
  if (with_after_converting) {
  QMenu* after = tools->addMenu(QStringLiteral("After Converting"));
  // A new group is created on every rebuild and is owned by its submenu. The pointer always refers
  // to the current menus.
  after_convert_group_ = new QActionGroup(after);
  // Menu order: No action, Shut Down, Hibernate, Standby, Kill me; each item
  // stands for its action value and says what the string table says.
  struct AfterItem {
    int value;
    const char* english;
  };
  // The menu order differs from the value order. The command id is kAfterShutDown plus the value,
  // and the string id is looked up by value. For example, Hibernate has value 2, so its command is
  // 32792 and its text is kAfterConvertTexts[2], string 251.
  constexpr AfterItem kAfterItems[] = {{4, "No action"}, {0, "Shut Down"}, {2, "Hibernate"}, {1, "Standby"}, {3, "Kill me"}};
  for (const AfterItem& item : kAfterItems) {
    QAction* entry = AddCommand(after, kAfterShutDown + static_cast<uint32_t>(item.value), item.english);
    const QString text = Text(kAfterConvertTexts[item.value]);
    // When the string table has no text for that id, the English name given above stays in place.
    if (!text.isEmpty()) entry->setText(text);
    entry->setCheckable(true);
    // The checked item mirrors after_convert_, which starts at 4, so No action is checked until
    // something else is chosen.
    entry->setChecked(item.value == after_convert_);
    after_convert_group_->addAction(entry);
  }
  }
  tools->addSeparator();
  AddCommand(tools, kPreferences, "Preferences...")->setShortcut(QKeySequence::Preferences);

  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  AddCommand(help, kHelpContents, "Contents")->setShortcut(QKeySequence::HelpContents);
  help->addSeparator();
  AddCommand(help, kSupport, "Support");
  help->addSeparator();
  AddCommand(help, kAbout, "&About...");

}

// The buttons are created with empty text. Add, Add Folder and Remove get their names from
// window_texts_, and Encode, Pause and Stop get theirs from BuildMenus. Each button runs the same
// command id as its menu entry.
void MainWindow::BuildToolBar() {
  tool_bar_ = addToolBar(QStringLiteral("Main"));
  tool_bar_->setObjectName(QStringLiteral("MainToolBar"));
  tool_bar_->setMovable(false);
  tool_bar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tool_bar_->setIconSize(QSize(20, 20));
  QAction* add = tool_bar_->addAction(ThemeIcon("list-add", QStyle::SP_FileIcon), QString());
  connect(add, &QAction::triggered, this, [this] { RunCommand(command::kAddFiles); });
  QAction* add_folder = tool_bar_->addAction(ThemeIcon("folder-new", QStyle::SP_DirIcon), QString());
  connect(add_folder, &QAction::triggered, this, [this] { RunCommand(command::kAddFolder); });
  QAction* remove = tool_bar_->addAction(ThemeIcon("list-remove", QStyle::SP_TrashIcon), QString());
  connect(remove, &QAction::triggered, this, [this] { RunCommand(command::kRemove); });
  tool_bar_->addSeparator();
  encode_button_ = tool_bar_->addAction(ThemeIcon("media-playback-start", QStyle::SP_MediaPlay), QString());
  connect(encode_button_, &QAction::triggered, this, [this] { RunCommand(command::kEncode); });
  pause_button_ = tool_bar_->addAction(ThemeIcon("media-playback-pause", QStyle::SP_MediaPause), QString());
  connect(pause_button_, &QAction::triggered, this, [this] { RunCommand(command::kPause); });
  stop_button_ = tool_bar_->addAction(ThemeIcon("media-playback-stop", QStyle::SP_MediaStop), QString());
  connect(stop_button_, &QAction::triggered, this, [this] { RunCommand(command::kStop); });
  // Short names of the first three buttons, and the converter's function tab; the
  // other buttons show what the Action menu says.
  window_texts_ = std::make_unique<DialogTexts>(kMainWindowDialogId);
  // Returns a setter bound to one action. DialogTexts calls it with the text found for the key, or
  // with the English default.
  const auto action_text = [](QAction* action) { return [action](const QString& text) { action->setText(text); }; };
  window_texts_->AddText(1001, QStringLiteral("Add"), action_text(add));
  window_texts_->AddText(1002, QStringLiteral("Add Folder"), action_text(add_folder));
  window_texts_->AddText(1003, QStringLiteral("Remove"), action_text(remove));
  // Tab 0 is the converter's tab. function_tabs_ must already exist whenever these texts are
  // applied.
  window_texts_->AddText(1010, QStringLiteral("Converter"),
                         [this](const QString& text) { function_tabs_->setTabText(0, text); });
}

// The converter list's context menu. Encode Selected, Remove and Configure To All need a selected
// row. Pause and Stop Selected also need the bridge to report its pause or stop button as usable.
QMenu* MainWindow::BuildContextMenu() {
  using namespace command;
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  AddCommand(menu, kEncodeSelected, "&Encode Selected Item(s)", false);
  AddCommand(menu, kPauseSelected, "Pa&use Selected Item(s)", false);
  AddCommand(menu, kStopSelected, "&Stop Seleted Item(s)", false);
  menu->addSeparator();
  AddCommand(menu, kAddFiles, "&Add File", false);
  menu->addSeparator();
  AddCommand(menu, kCheckAll, "Check A&ll", false);
  AddCommand(menu, kUncheckAll, "U&ncheck All", false);
  menu->addSeparator();
  AddCommand(menu, kConfigureToAll, "Configure To All", false);
  menu->addSeparator();
  AddCommand(menu, kRemove, "&Remove", false);
  AddCommand(menu, kClear, "&Clear", false);
  menu->addSeparator();
  AddCommand(menu, kShowFileInfo, "Show File Infomation", false);
  uint32_t popup_number = config::FirstPopupNumber(kConverterContextMenuId);
  TranslateContextMenu(*menu, popup_number);
  const ConversionButtons buttons = conversion_->Buttons();
  // The lambda runs at once. The row scan only happens when no selected job is in progress, thanks
  // to short-circuit evaluation.
  const bool any_selected = jobs_->AnySelectedInProgress() || [this] {
    for (int row = 0; row < jobs_->RowCount(); ++row) {
      if (jobs_->Row(row).selected) return true;
    }
    return false;
  }();
  for (QAction* entry : menu->actions()) {
    const uint32_t id = CommandIdOf(entry);
    if (id == kEncodeSelected || id == kRemove || id == kConfigureToAll) entry->setEnabled(any_selected);
    if (id == kPauseSelected || id == kStopSelected) entry->setEnabled(any_selected && (buttons.pause || buttons.stop));
  }
  return menu;
}

// Picks the context menu builder for the function shown. The converter's menu is the fallback
// after the switch.
QMenu* MainWindow::BuildListContextMenu() {
  switch (function_) {
    case Function::kRipper: return BuildRipperContextMenu();
    case Function::kCreator: return BuildCreatorContextMenu();
    case Function::kConverter: break;
  }
  return BuildContextMenu();
}

// Pops the converter list's menu at the click, mapping the position from the viewport's
// coordinates to screen coordinates.
void MainWindow::ShowListContextMenu(const QPoint& at) {
  BuildContextMenu()->popup(list_view_->viewport()->mapToGlobal(at));
}

// Null for ids that are context menu only, or that belong to another function's bar.
QAction* MainWindow::MenuAction(uint32_t id) const {
  const auto found = commands_.find(id);
  return found == commands_.end() ? nullptr : found->second;
}

// The titles are returned as the actions hold them, translated and still carrying their '&'
// markers.
QStringList MainWindow::MenuTitles() const {
  QStringList titles;
  for (QAction* action : menuBar()->actions()) titles << action->text();
  return titles;
}

// When the language manager rejects the id, nothing is retranslated and the call returns false.
bool MainWindow::ChooseLanguage(uint32_t id) {
  if (!config::LanguageManager::Shared().ChooseLanguage(id)) return false;
  RetranslateAll();
  return true;
}

// Qt's own translations are switched first, then the menus are rebuilt, which translates them as
// part of the build. After that come the tool bar and tab texts and every panel. The tooltip loses
// the function name that EnterTray adds.
void MainWindow::RetranslateAll() {
  UseQtTranslations(config::LanguageManager::Shared().GetLanguageCode());
  BuildMenus();
  window_texts_->Apply();
  function_tabs_->setTabText(1, Text(rip_text::kRipperTab));
  function_tabs_->setTabText(2, Text(rip_text::kCreatorTab));
  rip_panel_->Retranslate();
  creator_panel_->Retranslate();
  model_->RetranslateHeaders();
  side_bar_->Retranslate();
  output_panel_->Retranslate();
  status_panel_->Retranslate();
  player_panel_->Retranslate();
  if (tray_icon_ != nullptr) tray_icon_->setToolTip(ProgramTitle());
}

// Without a system tray the window is only minimised, and the method returns before in_tray_ is
// set. The tray icon and its menu are created on the first call and reused on later calls.
void MainWindow::EnterTray() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    // Many desktops have no tray: the window goes to the task bar instead.
    showMinimized();
    return;
  }
  if (tray_icon_ == nullptr) {
    tray_icon_ = new QSystemTrayIcon(windowIcon(), this);
    auto* menu = new QMenu(this);
    QAction* open = menu->addAction(MenuText(command::kTrayOpen, "Open"));
    QFont bold = open->font();
    bold.setBold(true);
    // The bold font marks Open as the default item of the tray menu.
    open->setFont(bold);  // the default item
    connect(open, &QAction::triggered, this, [this] { RunCommand(command::kTrayOpen); });
    QAction* exit = menu->addAction(MenuText(command::kTrayExit, "Exit"));
    connect(exit, &QAction::triggered, this, [this] { RunCommand(command::kTrayExit); });
    tray_icon_->setContextMenu(menu);
    // Double-clicking the icon is the other way back besides the Open entry.
    connect(tray_icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::DoubleClick) LeaveTray();
    });
  }
  tray_icon_->setToolTip(ProgramTitle() + QStringLiteral(" - ") + function_tabs_->tabText(function_tabs_->currentIndex()));
  tray_icon_->show();
  // The stay-on-top flag is set before hiding because changing window flags can hide a visible
  // window in Qt. LeaveTray clears the flag again.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  hide();
  in_tray_ = true;
}

void MainWindow::LeaveTray() {
  if (tray_icon_ != nullptr) tray_icon_->hide();
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
  // showNormal also restores a window that was only minimised. raise and activateWindow bring it
  // to the front with focus.
  showNormal();
  raise();
  activateWindow();
  in_tray_ = false;
}

// Builds <program folder>/help/<page> and asks the language manager for its localised variant.
// That variant is used only when a file exists at that path, else the plain path is returned.
QString HelpPagePath(const std::filesystem::path& program_folder, const QString& page) {
  const std::string plain = (program_folder / "help" / FromQt(page)).string();
  // The help pages lie beside the program, not in data.pkg: whether the localised
  // page exists is asked of the disk.
  const QString localised = ToQt(config::LanguageManager::Shared().LocalizedPath(plain, false));
  return QFileInfo::exists(localised) ? localised : ToQt(plain);
}

void MainWindow::OpenHelp(const QString& page) {
  const QString path = HelpPagePath(program_folder_, page);
  // One warning, with the path in quotes, covers both a missing file and the desktop refusing to
  // open it.
  if (!QFileInfo::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
    QMessageBox::warning(this, ProgramTitle(), Text(conversion::end_of_run_text::kCannotOpen) + QStringLiteral(" \"%1\"").arg(path));
  }
}

QString AboutVersion() {
  // The "version" setting names the version when present; else the build's own.
  const std::string configured = config::ReadTextSetting("version");
  // TONECAST_VERSION is the build's version, used when the setting is empty or absent.
  return configured.empty() ? QStringLiteral(TONECAST_VERSION) : ToQt(configured);
}

// Each part is HTML-escaped before it goes into the rich-text box. The version goes in through
// replace, so the version text itself may contain other '%' signs.
void MainWindow::ShowAbout() {
  QMessageBox::about(this, ProgramTitle(),
                     QStringLiteral("<h3>%1</h3><p>%2</p><p>%3</p>")
                         .arg(ProgramTitle().toHtmlEscaped(),
                              Text(kAboutVersionText).replace(QStringLiteral("%1"), AboutVersion()).toHtmlEscaped(),
                              Text(kAboutSummaryText).toHtmlEscaped()));
}

// A modal dialog. On each Applied signal, the limits and the after-conversion action are re-read
// from the settings. The stored value is clamped to 0..4, so 7 becomes 4 and -1 becomes 0.
void MainWindow::ShowPreferences() {
  PreferencesDialog dialog(*prompt_, this);
  connect(&dialog, &PreferencesDialog::Applied, this, [this] {
    conversion_->ApplyLimitsFromSettings();
    SetAfterConvert(std::clamp(config::ReadIntSetting("afterconvert"), 0, 4));
  });
  dialog.exec();
}

// The check and selection commands of the converter's and the ripper's Edit menus.
void MainWindow::AddCheckAndSelectCommands(QMenu* edit) {
  using namespace command;
  QMenu* check = edit->addMenu(QStringLiteral("Check"));
  AddCommand(check, kCheckAll, "&All");
  AddCommand(check, kCheckSelected, "&Selected Items");
  QMenu* uncheck = edit->addMenu(QStringLiteral("Uncheck"));
  AddCommand(uncheck, kUncheckAll, "&All");
  AddCommand(uncheck, kUncheckSelected, "&Selected Items");
  edit->addSeparator();
  AddCommand(edit, kSelectAll, "Select &All")->setShortcut(QKeySequence::SelectAll);
  AddCommand(edit, kSelectNone, "Select &None");
}

}  // namespace tonecast::ui
