/*
 * The main window of the program: it builds the job list, its table model, the profile list and
 * the three function pages, and joins them to the conversion scheduler, the background adder and
 * the profile loader through Qt signals. Scheduler and adder reports arrive queued on the GUI
 * thread, and a one-second timer polls the scheduler for button states and overall progress. Menu
 * and tool bar commands meet in RunCommand, which offers each one first to the ripper or creator
 * panel while that function is shown. The constructor creates the members before the panels, wires
 * everything, then starts loading and the scheduler; the destructor takes them apart in reverse
 * dependency order.
 */
#include "app/ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/config/LanguageManager.h"
#include "app/config/SettingsCatalogue.h"
#include "app/config/SettingsStore.h"
#include "app/conversion/MediaFileTypes.h"
#include "app/platform/ProgramPaths.h"
#include "app/conversion/ConverterCommandLine.h"
#include "app/ui/CdRipPanel.h"
#include "app/ui/DialogTexts.h"
#include "app/ui/CreatorPanel.h"
#include "app/ui/BackgroundAdder.h"
#include "app/ui/ConversionBridge.h"
#include "app/ui/ConversionPlayList.h"
#include "app/ui/MediaListModel.h"
#include "app/ui/MediaListView.h"
#include "app/ui/OutputPanel.h"
#include "app/ui/PlayerPanel.h"
#include "app/ui/ProfileLoaderBridge.h"
#include "app/ui/QtUserPrompt.h"
#include "app/ui/SideBar.h"
#include "app/ui/StatusPanel.h"
#include "app/ui/FileInfoWindow.h"
#include "app/ui/FunctionTabBar.h"
#include "app/ui/UiLook.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {
namespace {

// Period of RefreshTick, so buttons and the progress bar trail the scheduler by at most a second.
constexpr int kRefreshPeriodMs = 1000;
// With two or more rows selected the side bar waits this long, and QTimer::start restarts a
// running timer, so a burst of selection changes ends in a single ShowSelectedJobs.
constexpr int kSideBarDelayMs = 500;
// Used only when no stored placement with four parts exists.
constexpr QSize kDefaultSize{960, 640};

// Every setting this file writes goes to the default store.
config::SettingsStore& Store() { return config::SettingsStore::Default(); }

}  // namespace

// The program_folder_ initializer reads options_ after it has been moved in, which holds only
// while options_ is declared before program_folder_.
MainWindow::MainWindow(Options options)
    : options_(std::move(options)),
      program_folder_(options_.program_folder.empty() ? platform::ProgramFolder() : options_.program_folder) {
  setWindowTitle(ProgramTitle());
  setWindowIcon(CurrentLook().window.program_icon);
  // A prompt passed in is used without being owned; otherwise the window owns a QtUserPrompt and
  // prompt_ points into own_prompt_.
  if (options_.prompt != nullptr) {
    prompt_ = options_.prompt;
  } else {
    own_prompt_ = std::make_unique<QtUserPrompt>(this);
    prompt_ = own_prompt_.get();
  }
  loader_bridge_ = std::make_unique<ProfileLoaderBridge>();
  // The loader bridge must exist first, since the profile list is given its address.
  profiles_ = std::make_unique<config::ProfileList>(Store(), program_folder_, loader_bridge_.get());
  jobs_ = std::make_unique<conversion::JobList>(
      [](uint32_t id) { return config::LanguageManager::Shared().GetString(id); });
  model_ = std::make_unique<MediaListModel>(*jobs_);

  // These must run before the wiring below, which dereferences the panels they create and looks up
  // menu actions.
  BuildPanels();
  BuildToolBar();
  BuildMenus();

  jobs_->SetStatusSink(status_panel_);
  output_panel_->SetPrompt(prompt_);
  output_panel_->LoadFromSettings();
  // The stored choice is clamped to the five entries starting at kAfterShutDown; a stored 7
  // becomes 4 and ticks kAfterShutDown + 4. If no such action exists, nothing is ticked.
  after_convert_ = std::clamp(config::ReadIntSetting("afterconvert"), 0, 4);
  if (QAction* checked = MenuAction(command::kAfterShutDown + static_cast<uint32_t>(after_convert_))) {
    checked->setChecked(true);
  }

  ConversionBridge::Options conversion_options;
  conversion_options.converter_program = options_.converter_program;
  // Called on the scheduler's thread; the panel outlives the scheduler (see the destructor).
  conversion_options.output_folder = [this] {
    return output_panel_->Folder();
  };
  // The bridge keeps references to the job list and the prompt, both created above.
  conversion_ = std::make_unique<ConversionBridge>(*jobs_, *prompt_, std::move(conversion_options));
  // Always queued, even from the GUI thread: the scheduler reports with its locks
  // held, and the handlers read the list.
  connect(conversion_.get(), &ConversionBridge::JobsChanged, this, [this] {
            conversion_->AcknowledgeJobsChanged();
            model_->RefreshStatuses();
            // A job just started is selected by the scheduler: the status bar, the
            // log and the side bar follow it at once.
            list_view_->SyncSelectionFromList();
          }, Qt::QueuedConnection);
  connect(conversion_.get(), &ConversionBridge::RunEnded, this, [this] { OnRunEnded(); }, Qt::QueuedConnection);
  // The scheduler locks the tabs for a run; RefreshTick turns them back on once encoding is
  // allowed again.
  connect(conversion_.get(), &ConversionBridge::FunctionTabsEnabled, this,
          [this](bool enabled) { function_tabs_->setEnabled(enabled); }, Qt::QueuedConnection);
  connect(conversion_.get(), &ConversionBridge::MessagePosted, this, [this](const QString& text, int kind) {
            prompt_->ShowMessage(FromQt(text), static_cast<config::MessageKind>(kind));
          }, Qt::QueuedConnection);

  // With no connection type given, Qt queues these only when the bridge emits from another thread.
  connect(loader_bridge_.get(), &ProfileLoaderBridge::ListChanged, side_bar_, &SideBar::ReloadProfiles);
  connect(loader_bridge_.get(), &ProfileLoaderBridge::SystemListComplete, side_bar_,
          &SideBar::ChooseFirstProfileIfNone);
  connect(side_bar_, &SideBar::JobsChanged, this, [this] { model_->RefreshStatuses(); });
  // Created before the PathsDropped link below, which hands dropped paths to it.
  adder_ = std::make_unique<BackgroundAdder>(*jobs_);
  connect(adder_.get(), &BackgroundAdder::Progress, this,
          [this](const QString& text) { status_panel_->ShowStatus(FromQt(text)); }, Qt::QueuedConnection);
  // Column widths are recomputed once per finished batch rather than per file.
  connect(adder_.get(), &BackgroundAdder::AllAdded, this, [this] { list_view_->RecomputeColumnWidths(); });
  connect(model_.get(), &MediaListModel::PathsDropped, this, [this](const QStringList& paths) {
    std::vector<std::string> list;
    for (const QString& path : paths) list.push_back(FromQt(path));
    adder_->Add(std::move(list), BackgroundAdder::Source::kDropped);
  });
  refresh_timer_.setInterval(kRefreshPeriodMs);
  connect(&refresh_timer_, &QTimer::timeout, this, [this] { RefreshTick(); });
  side_bar_timer_.setSingleShot(true);
  side_bar_timer_.setInterval(kSideBarDelayMs);
  // A single-shot timer, so the side bar shows the multiple-selection state once.
  connect(&side_bar_timer_, &QTimer::timeout, side_bar_, &SideBar::ShowSelectedJobs);

  // The skin and the texts come before placement, so the minimum size hint used there matches the
  // final look and language.
  SetUpSkins();
  RetranslateAll();
  RestorePlacement();
  // Stored 1 picks the ripper and 2 the creator; anything else, including a missing setting, picks
  // the converter.
  const int last_function = config::ReadIntSetting("last_run_function");
  SwitchFunction(last_function == 1 ? Function::kRipper : last_function == 2 ? Function::kCreator : Function::kConverter);
  // Loading and the scheduler start only after every receiver is connected; the direct tick sets
  // the buttons before the first timer tick.
  profiles_->StartLoading();
  conversion_->Start();
  refresh_timer_.start();
  RefreshTick();
}

MainWindow::~MainWindow() {
  // Stopped first so no tick touches the scheduler after it is reset below.
  refresh_timer_.stop();
  player_panel_->SetActiveList(nullptr);  // the list goes before the panel
  // The scheduler and the adder stop telling us things before the list and the views go.
  conversion_.reset();
  adder_.reset();
  // The job list stops writing to the status panel before the child widgets are deleted after this
  // body.
  DetachAllSinks();
  jobs_->SetStatusSink(nullptr);
  // Blocks until the profile loading started in the constructor has finished, before the profile
  // list and its bridge go.
  profiles_->WaitUntilLoaded();
  if (tray_icon_ != nullptr) tray_icon_->hide();
}

// The tabs are added as converter, ripper, creator and the pages in the same order, since Function
// values are cast straight to tab and page indexes.
void MainWindow::BuildPanels() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  function_tabs_ = new FunctionTabBar(central);
  function_tabs_->addTab(QIcon::fromTheme(QStringLiteral("media-playlist-repeat")), QString());
  function_tabs_->addTab(QIcon::fromTheme(QStringLiteral("media-optical-audio"),
                                          style()->standardIcon(QStyle::SP_DriveCDIcon)), QString());
  function_tabs_->addTab(QIcon::fromTheme(QStringLiteral("media-optical-burn"),
                                          style()->standardIcon(QStyle::SP_DriveDVDIcon)), QString());
  // ApplyLook turns the base line off again when the skin draws every tab.
  function_tabs_->setDrawBase(true);
  function_tabs_->setExpanding(false);
  layout->addWidget(function_tabs_);

  function_pages_ = new QStackedWidget(central);
  auto* splitter = new QSplitter(Qt::Horizontal, function_pages_);
  side_bar_ = new SideBar(*profiles_, *jobs_, *prompt_, splitter);
  side_bar_->setMinimumWidth(230);
  auto* right = new QWidget(splitter);
  auto* right_layout = new QVBoxLayout(right);
  right_layout->setContentsMargins(0, 0, 0, 0);
  right_layout->setSpacing(0);
  list_view_ = new MediaListView(*jobs_, *model_, right);
  output_panel_ = new OutputPanel(right);
  player_panel_ = new PlayerPanel(*prompt_, right);
  // The play list reads the job list and the list view, so it must come after both.
  play_list_ = std::make_unique<ConversionPlayList>(*jobs_, *list_view_);
  player_panel_->SetActiveList(play_list_.get());
  // List and player share the height 3:2; the output panel keeps its own height.
  right_layout->addWidget(list_view_, 3);
  right_layout->addWidget(player_panel_, 2);
  right_layout->addWidget(output_panel_);
  splitter->addWidget(side_bar_);
  splitter->addWidget(right);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({260, 700});
  function_pages_->addWidget(splitter);
  CDRipDlg::Options rip_options;
  // An empty converter path falls back to the program's default converter, and the creator gets
  // the same path.
  rip_options.converter = options_.converter_program.empty() ? conversion::ConverterProgramPath()
                                                             : std::filesystem::path(options_.converter_program);
  rip_panel_ = new CDRipDlg(*profiles_, *prompt_, rip_options, function_pages_);
  function_pages_->addWidget(rip_panel_);
  CCreatorPanel::Options creator_options;
  creator_options.program_folder = program_folder_;
  creator_options.converter = rip_options.converter;
  creator_panel_ = new CCreatorPanel(*prompt_, creator_options, function_pages_);
  function_pages_->addWidget(creator_panel_);
  layout->addWidget(function_pages_, 1);
  status_panel_ = new StatusPanel(central);
  layout->addWidget(status_panel_);
  setCentralWidget(central);

  connect(list_view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowListContextMenu(at); });
  connect(list_view_, &MediaListView::RowsSelectionChanged, this, [this](int chosen_row) { SelectionChanged(chosen_row); });
  // Skips the index the tabs already show: after SwitchFunction sets the index, or puts it back on
  // a refused switch, function_ already equals it, so the handler does not re-enter. -1 comes only
  // from an empty tab bar.
  connect(function_tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0 && index != static_cast<int>(function_)) SwitchFunction(static_cast<Function>(index));
  });
  connect(rip_panel_, &CDRipDlg::DrivesChanged, this, [this] { BuildMenus(); });
  connect(rip_panel_, &CDRipDlg::RipStateChanged, this, [this](bool active) { function_tabs_->setEnabled(!active); });
  connect(creator_panel_, &CCreatorPanel::BurnStateChanged, this, [this](bool busy) {
    function_tabs_->setEnabled(!busy);
    BuildMenus();
  });
  // Each right click builds a fresh menu and pops it up at the viewport point mapped to the
  // screen.
  connect(creator_panel_->ListView(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    BuildCreatorContextMenu()->popup(creator_panel_->ListView()->viewport()->mapToGlobal(at));
  });
  connect(rip_panel_->TrackView(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    BuildRipperContextMenu()->popup(rip_panel_->TrackView()->viewport()->mapToGlobal(at));
  });
}

QTabBar* MainWindow::FunctionTabs() const { return function_tabs_; }

// Switching away is refused while a conversion runs (encode is disabled), a rip is active or the
// creator is busy; choosing the function already shown always passes. A refused switch puts the
// tab back so it matches the visible page.
bool MainWindow::SwitchFunction(Function function) {
  const bool busy = function_ != function &&
                    (!conversion_->Buttons().encode || rip_panel_->RipActive() || creator_panel_->Busy());
  if (busy) {
    function_tabs_->setCurrentIndex(static_cast<int>(function_));
    return false;
  }
  function_ = function;
  function_tabs_->setCurrentIndex(static_cast<int>(function));
  function_pages_->setCurrentIndex(static_cast<int>(function));
  const bool converter = function == Function::kConverter;
  // The tool bar and the status panel belong to the converter page only.
  tool_bar_->setVisible(converter);
  status_panel_->setVisible(converter);
  // Read back by the constructor at the next start.
  Store().WriteInt("last_run_function", static_cast<int>(function));
  BuildMenus();
  return true;
}

void MainWindow::RefreshTick() {
  list_view_->SyncSelectionFromList();
  model_->RefreshStatuses();
  const ConversionButtons buttons = conversion_->Buttons();
  encode_button_->setEnabled(buttons.encode);
  pause_button_->setEnabled(buttons.pause);
  stop_button_->setEnabled(buttons.stop);
  // The tick only ever turns the tabs on; locking them comes from the signals wired in the
  // constructor and BuildPanels.
  if (buttons.encode) function_tabs_->setEnabled(true);
  model_->SetRunActive(!buttons.encode);
  // converters_were_alive_ holds the previous tick's answer, so for live counts 2, 1, 0, 0 the
  // status line is cleared only on the third tick.
  const bool converters_alive = conversion_->LiveCount() != 0;
  if (!converters_alive) {
    status_panel_->SetOverallProgress(0);
    // The run is over: the last converter's status line goes with it (queued behind
    // any line of its that is still on its way). Only then, so that texts shown
    // between runs ("Load Finished!") stay.
    if (converters_were_alive_) status_panel_->ShowStatus({});
  } else {
    status_panel_->SetOverallProgress(conversion_->OverallProgress());
  }
  converters_were_alive_ = converters_alive;
}

// Adding runs in the background and this returns at once; AddingDone reports when the adder is
// idle.
void MainWindow::AddFiles(const QStringList& paths) {
  std::vector<std::string> list;
  for (const QString& path : paths) list.push_back(FromQt(path));
  adder_->Add(std::move(list), BackgroundAdder::Source::kFiles);
}

void MainWindow::AddFolder(const QString& folder) {
  adder_->Add({FromQt(folder)}, BackgroundAdder::Source::kFolder);
}

bool MainWindow::AddingDone() const { return adder_->Idle(); }

// A filter "MP3 Files" with patterns "*.mp3;*.mp2" becomes "MP3 Files (*.mp3 *.mp2)".
void MainWindow::AddFilesByDialog() {
  const QString start = ToQt(config::ReadTextSetting("last_openpath"));
  QStringList filters;
  for (const conversion::FileFilter& filter : conversion::AddFileDialogFilters()) {
    // Descriptions that carry their patterns ("MP3 Files(*.mp3)") are shown as
    // they are; Qt reads the patterns from the parentheses at the end.
    QString description = ToQt(filter.description);
    const QString patterns = ToQt(filter.patterns).replace(';', ' ');
    if (!description.endsWith(')')) description += QStringLiteral(" (") + patterns + ')';
    // "*.*" would skip files without an extension here.
    filters << description.replace(';', ' ').replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
  }
  QFileDialog dialog(this, QString(), start);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters(filters);
  if (dialog.exec() != QDialog::Accepted) return;
  AddFiles(dialog.selectedFiles());
  // The folder the user ended in becomes the start folder of the next dialog.
  Store().WriteString("last_openpath", FromQt(dialog.directory().absolutePath()));
}

void MainWindow::AddFolderByDialog() {
  const QString folder = QFileDialog::getExistingDirectory(this, Text(129));
  // An empty name means the dialog was cancelled.
  if (!folder.isEmpty()) AddFolder(folder);
}

// With selected_only, every row is walked and only the selected ones change; the model refresh
// redraws the check boxes.
void MainWindow::CheckRows(bool checked, bool selected_only) {
  if (!selected_only) {
    checked ? jobs_->CheckAll() : jobs_->UncheckAll();
  } else {
    for (int row = 0; row < jobs_->RowCount(); ++row) {
      if (jobs_->Row(row).selected) jobs_->SetChecked(row, checked);
    }
  }
  model_->RefreshStatuses();
}

void MainWindow::SelectionChanged(int chosen_row) {
  if (chosen_row >= 0) {
    chosen_row_ = chosen_row;
    // Through the panel's own queue, behind whatever the previous job's converter
    // queued before it let go: the clearing comes after the last stale line.
    player_panel_->ShowDuration(jobs_->ShowSelectedJob(chosen_row, status_panel_, status_panel_));
  } else {
    // Rows only lost the selection: the status bar keeps the job it shows.
    player_panel_->ShowDuration(0);
  }
  // Fewer than two selected rows show at once; more go through the delay timer.
  int selected = 0;
  for (int row = 0; row < jobs_->RowCount(); ++row) selected += jobs_->Row(row).selected ? 1 : 0;
  // The info window gets the record of the new selection whenever it has been created.
  if (file_info_ != nullptr) file_info_->SetMediaInfo(SelectedMedia());
  if (selected < 2) {
    side_bar_->ShowSelectedJobs();
  } else {
    side_bar_timer_.start();
  }
}

// Row -1 with no sinks stops the job list from writing to the status panel; this comes before rows
// are removed and in the destructor.
void MainWindow::DetachAllSinks() {
  chosen_row_ = -1;
  jobs_->ShowSelectedJob(-1, nullptr, nullptr);
}

void MainWindow::RunCommand(uint32_t id) {
  using namespace command;
  // Only the panel of the function shown is asked, and at most one; a command it does not take
  // falls through to the switch.
  const bool panel_ran = (function_ == Function::kRipper && rip_panel_->RunCommand(id)) ||
                         (function_ == Function::kCreator && creator_panel_->RunCommand(id));
  if (panel_ran) {
    BuildMenus();  // the drive ticks and the enabled commands follow
    return;
  }
  switch (id) {
    case kAddFiles: AddFilesByDialog(); break;
    case kAddFolder: AddFolderByDialog(); break;
    case kBackGround: EnterTray(); break;
    case kExit: close(); break;
    case kCheckAll: CheckRows(true, false); break;
    case kCheckSelected: CheckRows(true, true); break;
    case kUncheckAll: CheckRows(false, false); break;
    case kUncheckSelected: CheckRows(false, true); break;
    case kSelectAll:
      jobs_->SelectAll();
      list_view_->SyncSelectionFromList();
      break;
    case kSelectNone:
      jobs_->UnselectAll();
      list_view_->SyncSelectionFromList();
      break;
    case kRemove:
      // Sinks are detached first so none is left pointing at a removed job.
      DetachAllSinks();
      model_->RemoveSelected();
      list_view_->RecomputeColumnWidths();
      break;
    case kClear:
      DetachAllSinks();
      // Clearing goes through the selection, so the previous selection is lost.
      jobs_->SelectAll();
      model_->RemoveSelected();
      break;
    case kConfigureToAll:
      jobs_->ConfigureToAll();
      model_->RefreshStatuses();
      break;
    case kEncode:
      // A folder still being typed is committed before the scheduler asks for the output folder.
      output_panel_->CommitTypedFolder();
      conversion_->Encode();
      break;
    case kEncodeSelected:
      output_panel_->CommitTypedFolder();
      conversion_->EncodeSelected();
      break;
    case kPause: conversion_->Pause(); break;
    case kPauseSelected: conversion_->PauseSelected(); break;
    case kStop: conversion_->Stop(); break;
    case kStopSelected: conversion_->StopSelected(); break;
    case kPreferences: ShowPreferences(); break;
    case kChangeSkin: ShowSkinChooser(); break;
    case kShowFileInfo: ShowSelectedFileInfo(); break;
    case kHelpContents: OpenHelp(QStringLiteral("index.html")); break;
    case kSupport: OpenHelp(QStringLiteral("support.html")); break;
    case kAbout: ShowAbout(); break;
    case kTrayOpen: LeaveTray(); break;
    case kTrayExit:
      if (tray_icon_ != nullptr) tray_icon_->hide();
      close();
      break;
    default:
      // After-convert commands take five ids from kAfterShutDown and skins a hundred from
      // kFirstSkinCommand; language commands are the ids from kFirstLanguageCommand up to the
      // first skin id.
      if (id >= kAfterShutDown && id <= kAfterShutDown + 4) SetAfterConvert(static_cast<int>(id - kAfterShutDown));
      else if (id >= config::kFirstSkinCommand && id < config::kFirstSkinCommand + 100) ChooseSkin(id);
      else if (id >= config::kFirstLanguageCommand && id < config::kFirstSkinCommand) ChooseLanguage(id);
      break;
  }
  // Run commands tick at once instead of waiting up to a second for the buttons to follow.
  if (id >= kEncode && id <= kStopSelected) RefreshTick();
}

// No clamping here; the callers pass 0 to 4.
void MainWindow::SetAfterConvert(int action) {
  after_convert_ = action;
  Store().WriteInt("afterconvert", action);
  if (QAction* item = MenuAction(command::kAfterShutDown + static_cast<uint32_t>(action))) item->setChecked(true);
}

// Stored as "left,top,right,bottom" with exclusive right and bottom, so "100,50,1060,690" gives a
// window at 100,50 of 960x640; the -1 turns those into QRect's inclusive corners. A part that is
// not a number reads as 0.
void MainWindow::RestorePlacement() {
  const QStringList parts = ToQt(config::ReadTextSetting("window_rect")).split(',');
  const QSize minimum = minimumSizeHint().expandedTo(QSize(640, 420));
  if (parts.size() != 4) {
    resize(kDefaultSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      move(screen->availableGeometry().center() - rect().center());
    }
    return;
  }
  int values[4] = {};
  for (int i = 0; i < 4; ++i) values[i] = parts[i].trimmed().toInt();
  QRect placed(QPoint(values[0], values[1]), QPoint(values[2] - 1, values[3] - 1));
  // A negative corner is moved to the screen origin with its size kept; the size then grows to at
  // least the hint and 640x420.
  if (placed.left() < 0) placed.moveLeft(0);
  if (placed.top() < 0) placed.moveTop(0);
  placed.setSize(placed.size().expandedTo(minimum));
  setGeometry(placed);
}

// Writes left + width, the exclusive right edge that RestorePlacement takes 1 off.
void MainWindow::StorePlacement() {
  const QRect frame = geometry();
  Store().WriteString("window_rect", FromQt(QStringLiteral("%1,%2,%3,%4")
                                                .arg(frame.left())
                                                .arg(frame.top())
                                                .arg(frame.left() + frame.width())
                                                .arg(frame.top() + frame.height())));
}

// Placement and skin are saved on every close, and the close is always accepted; hiding the tray
// icon keeps it from staying behind.
void MainWindow::closeEvent(QCloseEvent* event) {
  StorePlacement();
  skins_->SaveCurrentSkin(Store());
  if (tray_icon_ != nullptr) tray_icon_->hide();
  event->accept();
}

}  // namespace tonecast::ui
