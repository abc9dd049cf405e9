#pragma once
// The main window of the converter function: menu bar and context menus, the
// function switch, the media list, the side bar, the output panel and the status
// bar; tray mode; Help and About. Everything it does is a call into the core (job
// list, profile list, scheduler, settings); it only shows the results.
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "app/config/ProfileList.h"
#include "app/config/SkinManager.h"
#include "app/config/UserPrompt.h"
#include "app/conversion/JobList.h"
#include "app/ui/CdFunctionIds.h"

class QAction;
class QActionGroup;
class QMenu;
class QStackedWidget;
class QSystemTrayIcon;
class QTabBar;
class QToolBar;

namespace tonecast::ui {

class CCreatorPanel;
class CDRipDlg;
class BackgroundAdder;
class ConversionBridge;
class ConversionPlayList;
class DialogTexts;
class FileInfoWindow;
class FunctionTabBar;
class MediaListModel;
class MediaListView;
class OutputPanel;
class PlayerPanel;
class ProfileLoaderBridge;
class QtUserPrompt;
class SideBar;
class StatusPanel;

// Menu resource id of the converter function's menu bar and of its context menu.
inline constexpr uint32_t kConverterMenuId = 130;
inline constexpr uint32_t kConverterContextMenuId = 131;

// Command ids of the converter function (kept so that language files apply).
namespace command {
inline constexpr uint32_t kAddFiles = 32771;
inline constexpr uint32_t kAddFolder = 32772;
inline constexpr uint32_t kBackGround = 32773;
inline constexpr uint32_t kExit = 57665;
inline constexpr uint32_t kCheckAll = 32775;
inline constexpr uint32_t kCheckSelected = 32776;
inline constexpr uint32_t kUncheckAll = 32777;
inline constexpr uint32_t kUncheckSelected = 32778;
inline constexpr uint32_t kSelectAll = 32779;
inline constexpr uint32_t kSelectNone = 32780;
inline constexpr uint32_t kRemove = 32781;
inline constexpr uint32_t kClear = 32782;
inline constexpr uint32_t kEncode = 32783;
inline constexpr uint32_t kEncodeSelected = 32784;
inline constexpr uint32_t kPause = 32785;
inline constexpr uint32_t kPauseSelected = 32786;
inline constexpr uint32_t kStop = 32787;
inline constexpr uint32_t kStopSelected = 32788;
inline constexpr uint32_t kAfterShutDown = 32790;  // + the action's value 0..4
inline constexpr uint32_t kPreferences = 32795;
inline constexpr uint32_t kHelpContents = 32796;
inline constexpr uint32_t kSupport = 32797;
inline constexpr uint32_t kConfigureToAll = 32798;
inline constexpr uint32_t kAbout = 57664;
inline constexpr uint32_t kTrayOpen = 32799;
inline constexpr uint32_t kTrayExit = 32800;
inline constexpr uint32_t kChangeSkin = 34500;
inline constexpr uint32_t kShowFileInfo = 34501;
}  // namespace command

// A help page of <program folder>/help: the page in the language in use
// (index_de.html for "de") where one ships, else the page itself.
QString HelpPagePath(const std::filesystem::path& program_folder, const QString& page);

// The version the About box shows: the "version" setting when present, else the build's.
QString AboutVersion();

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  struct Options {
    // Holds data.pkg, help/ and xcoder; empty: the program folder of this run.
    std::filesystem::path program_folder;
    // The converter to start; empty: xcoder beside the program.
    std::string converter_program;
    // Answers the core's questions; null: message boxes.
    config::UserPrompt* prompt = nullptr;
  };

  explicit MainWindow(Options options);
  ~MainWindow() override;

  // Adds files (or a folder's files) at the end of the list, in the order given.
  // Returns at once: the files are probed on a worker, their rows appear as they
  // are probed, and the status bar says how far it got.
  void AddFiles(const QStringList& paths);
  void AddFolder(const QString& folder);
  // No added file is still waiting to be probed or inserted.
  bool AddingDone() const;
  // Runs a menu command by its id, as choosing it would.
  void RunCommand(uint32_t command);
  // The action of a command in the menu bar, or null.
  QAction* MenuAction(uint32_t command) const;
  // The menu bar's popup titles, in order.
  QStringList MenuTitles() const;
  // A language from the language menu: the texts change at once.
  bool ChooseLanguage(uint32_t command);
  // A skin from the skin menu (commands from 11300); the shell redraws at once.
  bool ChooseSkin(uint32_t command);
  config::SkinManager& Skins() { return *skins_; }
  FileInfoWindow* FileInfo() const { return file_info_; }
  // Applies the look in use (a skin's, or the desktop's) to every panel.
  void ApplyLook();
  // The after-conversion action the window holds (0..4).
  int AfterConvertAction() const { return after_convert_; }
  // Tray mode: hidden behind the icon (or minimised where there is no tray).
  bool InTray() const { return in_tray_; }
  void EnterTray();
  void LeaveTray();
  // The function switch: shows the function's panel and menus and stores the
  // choice in "last_run_function". False while a run keeps the switch locked.
  bool SwitchFunction(Function function);
  Function ActiveFunction() const { return function_; }
  CDRipDlg* RipPanel() const { return rip_panel_; }
  CCreatorPanel* CreatorPanel() const { return creator_panel_; }
  QTabBar* FunctionTabs() const;
  // Refreshes cells, progress and button states (the 1-second timer does this).
  void RefreshTick();

  conversion::JobList& Jobs() { return *jobs_; }
  config::ProfileList& Profiles() { return *profiles_; }
  SideBar* Side() const { return side_bar_; }
  MediaListView* ListView() const { return list_view_; }
  MediaListModel* ListModel() const { return model_.get(); }
  StatusPanel* Status() const { return status_panel_; }
  OutputPanel* Output() const { return output_panel_; }
  PlayerPanel* Player() const { return player_panel_; }
  QAction* EncodeButton() const { return encode_button_; }
  QAction* PauseButton() const { return pause_button_; }
  QAction* StopButton() const { return stop_button_; }
  // The context menu of the active function's list, as a right click shows it
  // (deleted when it closes).
  QMenu* BuildListContextMenu();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildPanels();
  void BuildMenus();
  void BuildToolBar();
  QMenu* BuildContextMenu();
  void BuildRipperMenus();
  QMenu* BuildRipperContextMenu();
  void BuildCreatorMenus();
  void AddFileMenu();
  QMenu* BuildCreatorContextMenu();
  void AddCommonToolsAndHelp(bool with_after_converting);
  QAction* AddCommand(QMenu* menu, uint32_t command, const char* english, bool in_menu_bar = true);
  void AddCheckAndSelectCommands(QMenu* edit);
  void RetranslateAll();
  void ShowListContextMenu(const QPoint& at);
  // The selection steps for the row just chosen (-1: rows only lost the selection).
  void SelectionChanged(int chosen_row);
  void DetachAllSinks();
  void AddFilesByDialog();
  void AddFolderByDialog();
  void SetAfterConvert(int action);
  void OpenHelp(const QString& page);
  void ShowAbout();
  void ShowPreferences();
  void OnRunEnded();
  void RestorePlacement();
  void StorePlacement();
  void CheckRows(bool checked, bool selected_only);
  void SetUpSkins();
  void AddSkinCommands(QMenu* tools);
  void ShowSkinChooser();
  void ShowSelectedFileInfo();
  // A copy of the media record of the row last chosen while it stays selected,
  // else of the first selected job.
  std::optional<conversion::MediaInfo> SelectedMedia() const;

  Options options_;
  std::filesystem::path program_folder_;
  std::unique_ptr<QtUserPrompt> own_prompt_;
  config::UserPrompt* prompt_ = nullptr;
  std::unique_ptr<ProfileLoaderBridge> loader_bridge_;
  std::unique_ptr<config::ProfileList> profiles_;
  std::unique_ptr<conversion::JobList> jobs_;
  // Destroyed before the job list it observes; the view copes with its model going.
  std::unique_ptr<MediaListModel> model_;
  std::unique_ptr<ConversionBridge> conversion_;
  std::unique_ptr<BackgroundAdder> adder_;  // probes added files off the GUI thread

  FunctionTabBar* function_tabs_ = nullptr;
  QStackedWidget* function_pages_ = nullptr;
  CDRipDlg* rip_panel_ = nullptr;
  CCreatorPanel* creator_panel_ = nullptr;
  Function function_ = Function::kConverter;
  MediaListView* list_view_ = nullptr;
  SideBar* side_bar_ = nullptr;
  OutputPanel* output_panel_ = nullptr;
  PlayerPanel* player_panel_ = nullptr;
  std::unique_ptr<ConversionPlayList> play_list_;
  StatusPanel* status_panel_ = nullptr;
  QToolBar* tool_bar_ = nullptr;
  QAction* encode_button_ = nullptr;
  QAction* pause_button_ = nullptr;
  QAction* stop_button_ = nullptr;
  std::unique_ptr<DialogTexts> window_texts_;  // the tool bar's and the function tab's
  std::map<uint32_t, QAction*> commands_;
  QActionGroup* after_convert_group_ = nullptr;
  QSystemTrayIcon* tray_icon_ = nullptr;
  QTimer refresh_timer_;
  QTimer side_bar_timer_;
  int after_convert_ = 4;
  // The row whose job the status bar and the log show (-1: none); rows are only
  // appended while it is set, and removing rows clears it.
  int chosen_row_ = -1;
  // Converters were alive at the last refresh (the end of a run empties the status text).
  bool converters_were_alive_ = false;
  bool in_tray_ = false;
  // Created before the panels' first look is applied; lives for the whole run.
  std::unique_ptr<config::SkinManager> skins_;
  std::unique_ptr<config::SkinnableWindow> shell_skin_;
  FileInfoWindow* file_info_ = nullptr;
  QActionGroup* skin_group_ = nullptr;
};

}  // namespace tonecast::ui
