/*
 * Implements the CD rip panel. A disc loader fills tracks_ from a drive or a cue-sheet image, and
 * the table model displays tracks_. A rip session works through the tracks and reports through a
 * listener that posts every report to the GUI thread. A timer, and optionally a media-change
 * watcher, start poll passes on a separate std::thread that the GUI thread joins before it changes
 * the loader, and a single-shot timer completes a load. CDDB look-ups run through a modal dialog,
 * and UpdateControls derives every control's enabled state from the rip and look-up state.
 */
#include "app/ui/CdRipPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/cdaudio/AccurateRip.h"
#include "app/cdaudio/CdAudioTexts.h"
#include "app/cdaudio/CddbLookup.h"
#include "app/cdaudio/DiscNamesOrder.h"
#include "app/cdaudio/DiscToc.h"
#include "app/cdaudio/MediaChangeWatcher.h"
#include "app/cdaudio/RipDrive.h"
#include "app/config/LanguageManager.h"
#include "app/config/SettingsCatalogue.h"
#include "app/config/SettingsStore.h"
#include "app/ui/CdFunctionIds.h"
#include "app/ui/CddbLookupDlg.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RipTrackTableModel.h"
#include "app/ui/SkinButtonBar.h"
#include "app/ui/UiLook.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {
namespace {

// Poll passes run once a second while the panel is shown.
constexpr int kPollPeriodMs = 1000;

cdaudio::CddbTexts CoreTexts() {
  return [](uint32_t id) { return config::LanguageManager::Shared().GetString(id); };
}

cdaudio::LineEnds CacheLineEnds() {
  // A format setting of 1 writes cache files with Unix line ends; any other value gives Windows
  // line ends.
  return config::ReadIntSetting("format") == 1 ? cdaudio::LineEnds::kUnix : cdaudio::LineEnds::kWindows;
}

}  // namespace

// The rip session reports on its worker; everything is handed to the panel queued.
class CDRipDlg::QueuedRipListener final : public cdaudio::RipListener {
 public:
  explicit QueuedRipListener(CDRipDlg& panel) : panel_(panel) {}
  // Error lines are not shown in the status label.
  void LogLine(int, std::string_view line, bool error) override {
    if (error) return;
    // The line is converted and trimmed on the session's thread; only the label update runs on the
    // panel's thread.
    QMetaObject::invokeMethod(&panel_, [this, text = ToQt(line).trimmed()] { panel_.status_->setText(text); },
                              Qt::QueuedConnection);
  }
  void RipEnded(bool) override {
    QMetaObject::invokeMethod(&panel_, [this] { panel_.RipEnded(); }, Qt::QueuedConnection);
  }

 private:
  CDRipDlg& panel_;
};

CDRipDlg::CDRipDlg(config::ProfileList& profiles, config::UserPrompt& prompt, Options options, QWidget* parent)
    : QWidget(parent), profiles_(profiles), prompt_(prompt), options_(std::move(options)), loader_(tracks_, *this) {
  // The listener is created before any session, because each session takes a reference to it.
  listener_ = std::make_unique<QueuedRipListener>(*this);
  const cdaudio::LookupSettings lookup = cdaudio::LookupSettingsFromStore();
  loader_.SetCacheFolder(lookup.cddb_folder);
  loader_.SetNamesOrder(config::ReadIntSetting("cddborder"));
  // Reading the TOC and the CD-Text is supplied as functions of the drive's device path, which for
  // an image is the cue sheet's path.
  loader_.SetTocReader([](const cdaudio::CdDrive& drive) { return cdaudio::ReadDiscToc(drive.device); });
  loader_.SetCdTextReader([](const cdaudio::CdDrive& drive) { return cdaudio::ReadCdTextNames(drive.device); });
  // Drives are listed before the widgets are built, so the ShowDiscView call inside Retranslate
  // can already fill the drive box.
  loader_.SetDrives(cdaudio::ListCdDrives());
  BuildWidgets();
  ReloadProfiles();

  poll_timer_.setInterval(kPollPeriodMs);
  connect(&poll_timer_, &QTimer::timeout, this, [this] { StartPollPass(); });
  load_timer_.setSingleShot(true);
  // When the load delay ends, the loader finishes the load, earlier user edits are forgotten, and
  // the view is redrawn.
  connect(&load_timer_, &QTimer::timeout, this, [this] {
    loader_.LoadTimerFired();
    names_edited_ = false;
    ShowDiscView(true);
  });
  if (options_.watch_media) {
    // A udev change is answered by a poll pass at once rather than at the next tick.
    watcher_ = std::make_unique<cdaudio::MediaChangeWatcher>([this](const platform::MediaChange&) {
      // The watcher calls back on its own thread, so the pass is started through a queued call on
      // the panel's thread.
      QMetaObject::invokeMethod(this, [this] { StartPollPass(); }, Qt::QueuedConnection);
    });
  }
  // The first drive, if there is one, is loaded at once rather than at the first poll tick.
  if (!loader_.drives().empty()) LoadDrive(0);
  UpdateControls();
}

CDRipDlg::~CDRipDlg() {
  // Teardown runs in order: no new timer passes, no watcher callbacks, then the running pass is
  // joined before the look-up and the session are ended.
  poll_timer_.stop();
  watcher_.reset();
  JoinPollWorker();
  // A look-up in flight may still ask the user something; serve it until it ends.
  WaitServingEvents(lookup_);
  // The explicit reset runs before any member is destroyed, so the session never outlives the
  // rip_drive_ and listener_ it refers to.
  session_.reset();
  // The table observes tracks_, which is gone before the widget's children are.
  delete table_model_;
  table_model_ = nullptr;
}

void CDRipDlg::BuildWidgets() {
  auto* layout = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  // Captions are appended to labels_ in creation order, and Retranslate assigns its ids by that
  // position, so a new caption must be added at the matching place in both.
  auto caption = [this](QWidget* buddy) {
    auto* label = new QLabel(this);
    label->setBuddy(buddy);
    labels_.push_back(label);
    return label;
  };
  drive_box_ = new QComboBox(this);
  drive_box_->setMinimumContentsLength(28);
  door_button_ = new QPushButton(this);
  drive_label_ = new QLabel(this);
  top->addWidget(caption(drive_box_), 0, 0);
  top->addWidget(drive_box_, 0, 1);
  top->addWidget(door_button_, 0, 2);
  top->addWidget(drive_label_, 0, 3, 1, 3);
  artist_ = new QLineEdit(this);
  album_ = new QLineEdit(this);
  year_ = new QLineEdit(this);
  genre_ = new QLineEdit(this);
  // Each field accepts one character fewer than its cdaudio size constant: a size of 64 allows 63
  // characters.
  artist_->setMaxLength(static_cast<int>(cdaudio::kArtistFieldSize) - 1);
  album_->setMaxLength(static_cast<int>(cdaudio::kAlbumFieldSize) - 1);
  year_->setMaxLength(static_cast<int>(cdaudio::kYearFieldSize) - 1);
  genre_->setMaxLength(static_cast<int>(cdaudio::kGenreFieldSize) - 1);
  top->addWidget(caption(artist_), 1, 0);
  top->addWidget(artist_, 1, 1, 1, 2);
  top->addWidget(caption(album_), 1, 3);
  top->addWidget(album_, 1, 4, 1, 2);
  top->addWidget(caption(year_), 2, 0);
  top->addWidget(year_, 2, 1, 1, 2);
  top->addWidget(caption(genre_), 2, 3);
  top->addWidget(genre_, 2, 4, 1, 2);
  profile_box_ = new QComboBox(this);
  output_ = new QLineEdit(ToQt(config::ReadTextSetting("OutputCDDir")), this);
  top->addWidget(caption(profile_box_), 3, 0);
  top->addWidget(profile_box_, 3, 1, 1, 2);
  top->addWidget(caption(output_), 3, 3);
  top->addWidget(output_, 3, 4, 1, 2);
  top->setColumnStretch(1, 1);
  top->setColumnStretch(4, 1);
  layout->addLayout(top);

  table_model_ = new RipTrackTableModel(tracks_, this);
  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("RipTrackView"));  // the skin's list rules name it
  view_->setModel(table_model_);
  view_->setItemDelegateForColumn(RipTrackTableModel::kState, new RipStateDelegate(view_));
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Titles are edited with the edit key or a double click; UpdateControls decides through
  // SetEditable whether editing is allowed at all.
  view_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
  view_->verticalHeader()->hide();
  view_->setTabKeyNavigation(false);  // Tab leaves the list; the arrows move in it
  view_->horizontalHeader()->setSectionResizeMode(RipTrackTableModel::kTitle, QHeaderView::Stretch);
  view_->horizontalHeader()->setSectionResizeMode(RipTrackTableModel::kAccurateRip, QHeaderView::ResizeToContents);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(view_, 1);

  button_bar_ = new SkinButtonBar(this);
  cddb_button_ = button_bar_->AddButton(QStringLiteral("freedb.png"), style()->standardIcon(QStyle::SP_BrowserReload));
  status_ = new QLabel(this);
  button_bar_->AddWidget(status_, 1);
  rip_button_ = button_bar_->AddButton(QStringLiteral("Rip.png"), style()->standardIcon(QStyle::SP_MediaPlay));
  pause_button_ = button_bar_->AddButton(QStringLiteral("Pause.png"), style()->standardIcon(QStyle::SP_MediaPause));
  stop_button_ = button_bar_->AddButton(QStringLiteral("Stop.png"), style()->standardIcon(QStyle::SP_MediaStop));
  layout->addWidget(button_bar_);

  setTabOrder(drive_box_, door_button_);
  setTabOrder(door_button_, artist_);
  setTabOrder(artist_, album_);
  setTabOrder(album_, year_);
  setTabOrder(year_, genre_);
  setTabOrder(genre_, profile_box_);
  setTabOrder(profile_box_, output_);
  setTabOrder(output_, view_);
  setTabOrder(view_, cddb_button_);
  setTabOrder(cddb_button_, rip_button_);
  setTabOrder(rip_button_, pause_button_);
  setTabOrder(pause_button_, stop_button_);

  // activated fires only for user choices, not for setCurrentIndex in ShowDiscView, so refilling
  // the box does not reload a drive.
  connect(drive_box_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
    // The last entry of the list opens a disc image.
    if (index >= static_cast<int>(loader_.drives().size())) {
      // The view is redrawn either way, which moves the box back from the image entry to the
      // selected drive.
      ChooseImageByDialog();
      ShowDiscView(true);
      return;
    }
    LoadDrive(index);
  });
  connect(door_button_, &QPushButton::clicked, this, [this] { ToggleDoor(); });
  for (QLineEdit* field : {artist_, album_, year_, genre_}) {
    connect(field, &QLineEdit::textEdited, this, [this] { NamesEditedByUser(); });
  }
  // Title edits in the table count as user edits, so a later look-up asks before replacing them.
  connect(table_model_, &RipTrackTableModel::EditedByUser, this, [this] { names_edited_ = true; });
  connect(profile_box_, QOverload<int>::of(&QComboBox::activated), this, [this] { ProfileChosen(); });
  connect(output_, &QLineEdit::editingFinished, this, [this] {
    // The output folder is saved as soon as editing ends, not when preferences are applied.
    config::SettingsStore::Default().WriteString("OutputCDDir", FromQt(output_->text().trimmed()));
  });
  connect(cddb_button_, &QToolButton::clicked, this, [this] { LookUpDisc(); });
  connect(rip_button_, &QToolButton::clicked, this, [this] { StartRip(cdaudio::RipMode::kChecked); });
  connect(pause_button_, &QToolButton::clicked, this, [this] { PauseRip(); });
  connect(stop_button_, &QToolButton::clicked, this, [this] { StopRip(); });
  Retranslate();
  ApplyLook();
}

void CDRipDlg::ApplyLook() {
  const ListPanelLook& look = CurrentLook().rip;
  // A default font resets the panel to the window's.
  setFont(look.from_skin ? look.font : QFont());
  button_bar_->ApplyLook(look);
  // Rows are at least the font height plus 6: with a 14-pixel font and a skin grid height of 18,
  // rows are 20 pixels high.
  const int row_height = std::max(look.from_skin ? look.grid_height : 0, view_->fontMetrics().height() + 6);
  view_->verticalHeader()->setDefaultSectionSize(row_height);
  ShowDoorIcon();
  const QIcon drive = DriveIcon();
  // Only drive entries get the icon; the last entry, which opens an image, has none.
  for (int index = 0; index < static_cast<int>(loader_.drives().size()) && index < drive_box_->count(); ++index) {
    drive_box_->setItemIcon(index, drive);
  }
}

QIcon CDRipDlg::DriveIcon() const {
  const QIcon skin = CurrentLook().rip.Button(QStringLiteral("CD.png"));
  // The style's CD icon is used when the skin has no CD.png.
  return skin.isNull() ? style()->standardIcon(QStyle::SP_DriveCDIcon) : skin;
}

void CDRipDlg::ShowDoorIcon() {
  // The button shows what pressing it does: open a closed door, close an open one.
  const bool open = door_.believed_open();
  const QIcon skin = CurrentLook().rip.Button(open ? QStringLiteral("CDClose.bmp") : QStringLiteral("CDOpen.bmp"));
  if (!skin.isNull()) {
    door_button_->setIcon(skin);
    door_button_->setIconSize(QSize(24, 24));
  } else {
    door_button_->setIcon(style()->standardIcon(open ? QStyle::SP_ArrowUp : QStyle::SP_DriveCDIcon));
    door_button_->setIconSize(QSize(16, 16));
  }
}

void CDRipDlg::Retranslate() {
  using namespace rip_text;
  // Entry i captions labels_[i], so this list must stay in BuildWidgets' caption order; entries
  // beyond the shorter of the two lists are skipped.
  const uint32_t captions[] = {kDriveLabel, kArtistLabel, 232, 234, 235, kProfileLabel, kRipOutputFolder};
  for (std::size_t i = 0; i < labels_.size() && i < std::size(captions); ++i) labels_[i]->setText(Text(captions[i]));
  door_button_->setText(Text(kDoorButton));
  cddb_button_->setText(Text(kCddbButton));
  rip_button_->setText(RipPaused() ? Text(kResumeButton) : Text(kRipButton));
  pause_button_->setText(Text(105));
  stop_button_->setText(Text(kStopButton));
  table_model_->RetranslateHeaders();
  drive_box_->setToolTip(Text(kOpenDiscImage));
  // Forced so that the drive box's last entry is rebuilt in the new language.
  ShowDiscView(true);
}

void CDRipDlg::ReloadProfiles() {
  profile_box_->clear();
  for (const std::string& text : profiles_.DisplayTexts()) profile_box_->addItem(ToQt(text));
  const std::optional<std::size_t> last = profiles_.IndexOfPath(config::ReadTextSetting("lastcd_profile_path"));
  // With no saved profile path, the first profile is chosen, or none (-1) when the list is empty.
  profile_box_->setCurrentIndex(last ? static_cast<int>(*last) : (profile_box_->count() > 0 ? 0 : -1));
  if (config::FileProfile* profile = ChosenProfile()) {
    loader_.SetProfile(cdaudio::RipProfileValues::FromProfile(*profile, profile_box_->currentIndex()));
  }
}

config::FileProfile* CDRipDlg::ChosenProfile() const {
  const int index = profile_box_->currentIndex();
  return index < 0 ? nullptr : profiles_.At(static_cast<std::size_t>(index));
}

void CDRipDlg::ProfileChosen() {
  config::FileProfile* profile = ChosenProfile();
  if (profile == nullptr) return;
  // Passes start only from this thread, so after the join no pass runs while the profile is
  // swapped.
  JoinPollWorker();
  config::SettingsStore::Default().WriteString("lastcd_profile_path", profile->GetPath());
  const auto values = cdaudio::RipProfileValues::FromProfile(*profile, profile_box_->currentIndex());
  loader_.SetProfile(values);
  // Every listed track takes the new profile's values, not only tracks loaded later.
  for (int row = 0; row < tracks_.RowCount(); ++row) tracks_.SetProfileValues(row, values);
}

bool CDRipDlg::LookupRunning() const { return lookup_ != nullptr && !lookup_->done; }

int CDRipDlg::SelectedDrive() const { return loader_.View().selected_drive; }

bool CDRipDlg::LoadDrive(int index) {
  // Loading is refused during a rip and for any index outside the drive list, including the image
  // entry.
  if (RipActive() || index < 0 || index >= static_cast<int>(loader_.drives().size())) return false;
  JoinPollWorker();
  // The profile may have been listed after the panel was built.
  if (profile_box_->count() == 0) ReloadProfiles();
  const bool loaded = loader_.LoadDrive(index);
  // A fresh load discards the record of user edits.
  names_edited_ = false;
  ShowDiscView(true);
  return loaded;
}

bool CDRipDlg::OpenDiscImage(const QString& cue_path) {
  const std::string path = FromQt(QFileInfo(cue_path).absoluteFilePath());
  // A cue sheet whose TOC cannot be read is rejected before it is added to the list.
  if (!cdaudio::ReadDiscToc(path)) return false;
  std::vector<cdaudio::CdDrive> drives = loader_.drives();
  int index = -1;
  for (std::size_t i = 0; i < drives.size(); ++i) {
    if (drives[i].device == path) index = static_cast<int>(i);
  }
  // An image not yet listed is appended to images_, and the drive list is rebuilt from the drives
  // plus every image opened so far.
  if (index < 0) {
    images_.push_back(path);
    JoinPollWorker();
    loader_.SetDrives(cdaudio::ListCdDrives(images_));
    drives = loader_.drives();
    for (std::size_t i = 0; i < drives.size(); ++i) {
      if (drives[i].device == path) index = static_cast<int>(i);
    }
    if (index < 0) return false;  // no letter left for it
    // Emitted only when the list has grown, so listeners can refresh their drive lists.
    emit DrivesChanged();
  }
  return LoadDrive(index);
}

void CDRipDlg::ChooseImageByDialog() {
  const QString path = QFileDialog::getOpenFileName(this, Text(rip_text::kOpenDiscImage), QString(),
                                                    Text(rip_text::kImageFilter) + QStringLiteral(" (*.cue)"));
  if (!path.isEmpty() && !OpenDiscImage(path)) prompt_.ShowMessage(FromQt(Text(rip_text::kNoDisc)), config::MessageKind::kWarning);
}

void CDRipDlg::ShowDiscView(bool force) {
  const cdaudio::DiscPanelView view = loader_.View();
  const bool disc_changed = view.selected_drive != shown_view_.selected_drive ||
                            view.current_root != shown_view_.current_root || view.no_disc != shown_view_.no_disc ||
                            view.disc_id != shown_view_.disc_id;
  // An unforced call redraws only when the drive, its root, disc presence or disc id differs from
  // what was last drawn, so names the user typed survive poll passes.
  if (force || disc_changed) {
    drive_box_->clear();
    const QIcon icon = DriveIcon();
    for (const cdaudio::CdDrive& drive : loader_.drives()) {
      drive_box_->addItem(icon, QStringLiteral("[%1:] %2").arg(QChar(drive.letter), ToQt(drive.device)));
    }
    drive_box_->addItem(Text(rip_text::kOpenDiscImage));
    // The box was just cleared, so this also restores the selection after the image entry was
    // activated.
    drive_box_->setCurrentIndex(view.selected_drive);
    artist_->setText(ToQt(view.names.artist));
    album_->setText(ToQt(view.names.album));
    year_->setText(ToQt(view.names.year));
    genre_->setText(ToQt(view.names.genre));
    drive_label_->setText(view.no_disc ? Text(rip_text::kNoDisc) : ToQt(view.current_root));
    // Kept so the next unforced call can tell whether anything changed.
    shown_view_ = view;
  }
  UpdateControls();
}

void CDRipDlg::NamesEditedByUser() {
  names_edited_ = true;
  // Starts from the loader's current names, so fields other than the four texts are kept.
  cdaudio::DiscInfo names = loader_.View().names;
  names.SetNames(FromQt(artist_->text()), FromQt(album_->text()), FromQt(year_->text()), FromQt(genre_->text()));
  loader_.SetNames(names);
}

void CDRipDlg::UpdateControls() {
  const bool active = RipActive();
  const bool paused = RipPaused();
  const bool has_rows = tracks_.RowCount() > 0;
  const bool looking_up = lookup_ != nullptr && !lookup_->done;
  // Every input that changes the disc or the output is disabled during a rip, whether it is paused
  // or not.
  for (QWidget* widget : std::initializer_list<QWidget*>{drive_box_, door_button_, artist_, album_, year_, genre_,
                                                         profile_box_, output_}) {
    widget->setEnabled(!active);
  }
  cddb_button_->setEnabled(!active && has_rows && !looking_up);
  // Rip stays enabled while paused because it then resumes; with no tracks it is always disabled.
  rip_button_->setEnabled(has_rows && (!active || paused));
  rip_button_->setText(paused ? Text(rip_text::kResumeButton) : Text(rip_text::kRipButton));
  pause_button_->setEnabled(active && !paused);
  stop_button_->setEnabled(active);
  table_model_->SetEditable(!active);
}

void CDRipDlg::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Polling runs only while the panel is visible.
  poll_timer_.start();
}

void CDRipDlg::hideEvent(QHideEvent* event) {
  poll_timer_.stop();
  QWidget::hideEvent(event);
}

void CDRipDlg::StartPollPass() {
  // At most one pass runs at a time, and none runs during a rip.
  if (poll_running_ || RipActive()) return;
  // A finished thread must still be joined before poll_worker_ is assigned again, since assigning
  // to a joinable std::thread terminates the program.
  JoinPollWorker();
  poll_running_ = true;
  poll_worker_ = std::thread([this] {
    // The pass runs off the GUI thread; a queued call on the panel's thread then joins the
    // finished thread and refreshes the view.
    loader_.PollPass();
    QMetaObject::invokeMethod(this, [this] {
          JoinPollWorker();
          // The call is unforced, so a pass that found the same disc leaves the fields alone.
          ShowDiscView(false);
        }, Qt::QueuedConnection);
    poll_running_ = false;
  });
}

void CDRipDlg::JoinPollWorker() {
  if (poll_worker_.joinable()) poll_worker_.join();
}

void CDRipDlg::ArmLoadTimer(std::chrono::milliseconds delay) {
  // Arming and cancelling go through queued calls, so they can be requested from the poll thread
  // while load_timer_ itself is touched only on the panel's thread.
  QMetaObject::invokeMethod(this, [this, delay] { load_timer_.start(static_cast<int>(delay.count())); },
                            Qt::QueuedConnection);
}

void CDRipDlg::CancelLoadTimer() {
  QMetaObject::invokeMethod(this, [this] { load_timer_.stop(); }, Qt::QueuedConnection);
}

void CDRipDlg::ToggleDoor() {
  const int index = SelectedDrive();
  if (index < 0 || index >= static_cast<int>(loader_.drives().size())) return;
  door_.Toggle(loader_.drives()[static_cast<std::size_t>(index)]);
  // The icon follows the state the door object now believes.
  ShowDoorIcon();
}

bool CDRipDlg::LookUpDisc() {
  // No look-up starts during a rip, with no tracks, or while another runs; names typed since the
  // last load are replaced only after the user agrees.
  if (RipActive() || tracks_.RowCount() == 0 || (lookup_ != nullptr && !lookup_->done)) return false;
  if (names_edited_ &&
      !prompt_.AskYesNo(config::LanguageManager::Shared().GetString(cdaudio::text_id::kRenamedNamesQuestion),
                        config::MessageKind::kQuestion)) {
    return false;
  }
  const cdaudio::LookupSettings settings = cdaudio::LookupSettingsFromStore();
  const cdaudio::LineEnds line_ends = CacheLineEnds();
  CddbLookupDlg dialog(this);
  // The end handler checks a QPointer and does nothing if the panel has been deleted by then.
  QPointer<CDRipDlg> panel(this);
  lookup_cancelled_ = false;
  lookup_ = dialog.Start(
      [this, settings, line_ends](cdaudio::LookupReport& report) {
        // The look-up works on the loaded disc, with the cache line ends chosen when the look-up
        // started.
        return cdaudio::LookUpLoadedDisc(loader_, settings, CoreTexts(), prompt_, report, false, line_ends);
      },
      [panel](bool) {
        if (!panel) return;
        // The handler redraws at every end, and clears the names again when the dialog was
        // cancelled.
        if (panel->lookup_cancelled_) panel->ClearDiscNames();
        panel->ShowDiscView(true);
      });
  UpdateControls();
  const bool accepted = dialog.exec() == QDialog::Accepted;
  names_edited_ = false;
  if (!accepted) {
    // Cancel leaves the disc without names, whatever the look-up still brings when
    // it ends; the panel does not wait for it.
    lookup_cancelled_ = true;
    ClearDiscNames();
  }
  ShowDiscView(true);
  // True only for an accepted dialog whose look-up succeeded.
  return accepted && lookup_->succeeded;
}

void CDRipDlg::ClearDiscNames() {
  cdaudio::DiscInfo names = loader_.View().names;
  names.SetNames("", "", "", "");
  loader_.SetNames(names);
}

void CDRipDlg::RunBatchQuery() {
  if (lookup_ != nullptr && !lookup_->done) return;
  const cdaudio::LookupSettings settings = cdaudio::LookupSettingsFromStore();
  CddbLookupDlg dialog(this);
  lookup_ = dialog.Start(
      [this, settings](cdaudio::LookupReport& report) {
        cdaudio::CddbLookup lookup(settings, CoreTexts(), prompt_, report);
        // The batch counts as successful only when RunBatch reports nothing remaining.
        return lookup.RunBatch().remaining == 0;
      },
      {});
  dialog.exec();
  // Unlike LookUpDisc, this waits for the batch to finish, serving events meanwhile, before
  // returning.
  WaitServingEvents(lookup_);
}

void CDRipDlg::StartRip(cdaudio::RipMode mode) {
  // The Rip action resumes a paused session instead of starting a new one.
  if (RipPaused()) {
    session_->Resume();
    UpdateControls();
    return;
  }
  if (RipActive()) return;
  config::FileProfile* profile = ChosenProfile();
  const int index = SelectedDrive();
  if (profile == nullptr || index < 0 || tracks_.RowCount() == 0) return;
  if (mode == cdaudio::RipMode::kSelected) {
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    // Selected mode rips the rows selected in the view: every row is unselected first, then the
    // view's selection is copied over.
    for (int row = 0; row < tracks_.RowCount(); ++row) tracks_.SetSelected(row, false);
    for (const QModelIndex& row : rows) tracks_.SetSelected(row.row(), true);
  }
  JoinPollWorker();
  const cdaudio::DiscPanelView view = loader_.View();
  const cdaudio::RipDiscNames names{view.names.artist, view.names.album, view.names.genre, view.names.year};
  cdaudio::RipSettings settings = cdaudio::RipSettings::Read();
  // A typed output folder overrides the stored root; an empty field keeps the stored root.
  if (!output_->text().trimmed().isEmpty()) settings.output_root = FromQt(output_->text().trimmed());
  // The old session is destroyed before rip_drive_ is replaced, because it refers to the previous
  // drive.
  session_.reset();
  rip_drive_ = std::make_unique<cdaudio::RipDrive>(loader_.drives()[static_cast<std::size_t>(index)], door_);
  session_ = std::make_unique<cdaudio::RipSession>(tracks_, *rip_drive_, prompt_, *listener_, options_.converter);
  rip_mode_ = mode;
  table_model_->ClearAccurateRip();
  // A failed start leaves no session, so RipActive stays false.
  if (!session_->Start(mode, *profile, names, settings)) {
    session_.reset();
    return;
  }
  UpdateControls();
  emit RipStateChanged(RipActive());
  // A session that already finished during Start gets its end handling at once.
  if (!RipActive()) RipEnded();
}

void CDRipDlg::PauseRip() {
  if (session_ != nullptr && session_->Pause()) UpdateControls();
}

void CDRipDlg::StopRip() {
  if (session_ == nullptr || !session_->Stop()) return;
  UpdateControls();
}

void CDRipDlg::RipEnded() {
  if (session_ == nullptr) return;
  // A report that arrives while the session is still active is ignored.
  if (session_->IsActive()) return;
  for (const cdaudio::RipTrackOutcome& outcome : session_->Outcomes()) {
    // Only tracks with both checksums get a text; the rest keep the column cleared at the start of
    // the rip.
    if (!outcome.accuraterip_v1 || !outcome.accuraterip_v2) continue;
    table_model_->SetAccurateRipText(outcome.row, Text(rip_text::kAccurateRipResult)
                                                      .arg(ToQt(cdaudio::ChecksumHex(*outcome.accuraterip_v1)),
                                                           ToQt(cdaudio::ChecksumHex(*outcome.accuraterip_v2))));
  }
  status_->clear();
  UpdateControls();
  emit RipStateChanged(false);
}

bool CDRipDlg::WaitForRipEnd(int timeout_ms) {
  QElapsedTimer clock;
  clock.start();
  // Events are processed while waiting, so the session's queued RipEnded calls can arrive; a 3000
  // ms limit gives up after about 3 seconds.
  while (RipActive() && clock.elapsed() < timeout_ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  // One last pass delivers anything queued just before the loop ended.
  QCoreApplication::processEvents();
  return !RipActive();
}

bool CDRipDlg::RunCommand(uint32_t id) {
  using namespace command;
  const auto selected_rows = [this] {
    std::vector<int> rows;
    for (const QModelIndex& index : view_->selectionModel()->selectedRows()) rows.push_back(index.row());
    return rows;
  };
  switch (id) {
    case kOpenDiscImage: ChooseImageByDialog(); return true;
    case kRipChecked: StartRip(cdaudio::RipMode::kChecked); return true;
    case kRipSelected: StartRip(cdaudio::RipMode::kSelected); return true;
    case kPause:
    case kPauseSelected: PauseRip(); return true;
    case kStop:
    case kStopSelected: StopRip(); return true;
    case kReadRemoteCddb:
    case kContextCddb: LookUpDisc(); return true;
    case kReadLocalCddb: LoadDrive(SelectedDrive()); return true;  // the cache is read on every load
    case kCddbBatchQuery: RunBatchQuery(); return true;
    case kCheckAll:
    case kUncheckAll:
      if (!RipActive()) {
        for (int row = 0; row < tracks_.RowCount(); ++row) tracks_.SetChecked(row, id == kCheckAll);
      }
      return true;
    case kCheckSelected:
    case kCheckSelect:
    case kUncheckSelected:
    case kUncheckSelect:
      if (!RipActive()) {
        for (int row : selected_rows()) tracks_.SetChecked(row, id == kCheckSelected || id == kCheckSelect);
      }
      return true;
    case kSelectAll: view_->selectAll(); return true;
    case kSelectNone: view_->clearSelection(); return true;
    case kRename:
      if (!RipActive() && view_->currentIndex().isValid()) {
        view_->edit(table_model_->index(view_->currentIndex().row(), RipTrackTableModel::kTitle));
      }
      return true;
    case kConfigureToAll: ProfileChosen(); return true;
    default: break;
  }
  // A drive menu item such as 33652 loads drive index 2; LoadDrive ignores indexes beyond the
  // drive list.
  if (id >= kFirstDrive && id <= kLastDrive) {
    LoadDrive(static_cast<int>(id - kFirstDrive));
    return true;
  }
  // false tells the caller that the id is not one of this panel's commands.
  return false;
}

}  // namespace tonecast::ui
