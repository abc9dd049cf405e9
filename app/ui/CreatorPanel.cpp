/*
 * Builds and runs the CD creator panel: the compilation list, the recorder choice, the burn
 * settings, the capacity bar and the burn controls. A RecorderMediaPoll reads the chosen recorder
 * on its own thread and a MediaChangeWatcher reports drive changes; both queue their reports to
 * the GUI thread, where MediaRead and MediaChanged update the disc line, speeds and capacity. Burn
 * builds a CdBurnProcedure from the widgets' choices and the settings. Its worker reports through
 * the panel's CdBurnEvents overrides, each queued to the GUI thread, and Ended leads to BurnEnded,
 * which clears the busy flag. Busy blocks adding, removing, rescanning, erasing and a second burn.
 */
#include "app/ui/CreatorPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/cdaudio/BurnTextIds.h"
#include "app/cdaudio/DiscCheck.h"
#include "app/cdaudio/ImageRecorderText.h"
#include "app/cdaudio/MediaChangeWatcher.h"
#include "app/config/FileProfile.h"
#include "app/config/LanguageManager.h"
#include "app/config/ProfileLookup.h"
#include "app/config/SettingsCatalogue.h"
#include "app/config/SettingsStore.h"
#include "app/ui/CdFunctionIds.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MediaListModel.h"
#include "app/ui/MediaListView.h"
#include "app/ui/SkinButtonBar.h"
#include "app/ui/UiLook.h"
#include "app/ui/UiText.h"
#include "app/ui/WaitingDiscDlg.h"
#include "burnkit/BurnerScsi.h"
#include "burnkit/CdRecorder.h"
#include "burnkit/ImageRecorder.h"

namespace tonecast::ui {
namespace {

// Looks up a core string by id in the shared language manager; the creator list and the burn
// procedure get it as their text source.
std::string CoreText(uint32_t id) { return config::LanguageManager::Shared().GetString(id); }

// An audio CD holds 75 sectors per second, so 4500 per minute; the 80-minute default is 360000
// sectors when no disc's capacity is known.
constexpr int kSectorsPerMinute = 75 * 60;
constexpr int kDefaultDiscMinutes = 80;
// Past this share of the disc the capacity bar warns that it is nearly full.
constexpr double kNearOverflowShare = 0.9;

}  // namespace

CCreatorPanel::CCreatorPanel(config::UserPrompt& prompt, Options options, QWidget* parent)
    : QWidget(parent), prompt_(prompt), options_(std::move(options)) {
  // When no "wav" profile is found in the program folder, a default FileProfile stands in, so the
  // creator list is always given a profile.
  encode_profile_ = config::FindProfile("wav", options_.program_folder);
  if (encode_profile_ == nullptr) encode_profile_ = std::make_unique<config::FileProfile>();
  list_ = std::make_unique<cdaudio::CdCreatorList>(*encode_profile_, [](uint32_t id) { return CoreText(id); });
  model_ = std::make_unique<MediaListModel>(list_->Jobs());
  // A child of the panel, so Qt deletes it with the panel.
  waiting_ = new QtDiscWaitingView(this);
  // The poll's callback runs on the poll's worker; it copies the watch id and the reading into the
  // lambda and queues MediaRead to the GUI thread.
  media_poll_ = std::make_unique<cdaudio::RecorderMediaPoll>(
      options_.media_poll_period, [this](uint64_t watch, const cdaudio::RecorderMedia& media) {
        QMetaObject::invokeMethod(this, [this, watch, media] { MediaRead(watch, media); }, Qt::QueuedConnection);
      });
  // The widgets must exist before RescanRecorders, which fills recorder_box_ and starts watching
  // the chosen recorder.
  BuildWidgets();
  RescanRecorders();
  // Without a watcher, disc changes are seen only at the poll's regular passes.
  if (options_.watch_media) {
    watcher_ = std::make_unique<cdaudio::MediaChangeWatcher>([this](const platform::MediaChange& change) {
      QMetaObject::invokeMethod(this, [this, change] { MediaChanged(change); }, Qt::QueuedConnection);
    });
  }
  // While a burn runs, statuses are refreshed once a second in addition to the per-entry events.
  refresh_timer_.setInterval(1000);
  connect(&refresh_timer_, &QTimer::timeout, this, [this] { model_->RefreshStatuses(); });
  connect(model_.get(), &MediaListModel::PathsDropped, this, [this](const QStringList& paths) { AddFiles(paths); });
}

CCreatorPanel::~CCreatorPanel() {
  if (procedure_ != nullptr) {
    procedure_->StopNow();
    // Its questions still need this thread until it ends.
    while (procedure_->Busy()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      QThread::msleep(10);
    }
    // Busy is false by now, so Wait only joins the finished worker.
    procedure_->Wait();
    procedure_.reset();
  }
  // The watcher goes first, then the poll, then the recorders the poll may read.
  watcher_.reset();
  media_poll_.reset();  // no pass reads a recorder once they are released
  ReleaseRecorders();
}

// Lays out the list view, the disc line with the capacity bar, the settings grid and the skin
// button bar. The texts are set last by Retranslate, so they follow the current language.
void CCreatorPanel::BuildWidgets() {
  auto* layout = new QVBoxLayout(this);
  view_ = new MediaListView(list_->Jobs(), *model_, this);
  view_->setObjectName(QStringLiteral("CreatorListView"));  // the skin's list rules name it
  layout->addWidget(view_, 1);
  auto* medium = new QHBoxLayout;
  disc_line_ = new QLabel(this);
  capacity_ = new QProgressBar(this);
  capacity_->setObjectName(QStringLiteral("CapacityBar"));
  capacity_->setTextVisible(true);
  medium->addWidget(disc_line_);
  medium->addWidget(capacity_, 1);
  layout->addLayout(medium);

  auto* grid = new QGridLayout;
  // Each caption label is pushed into labels_ in creation order: disc type, recorder, speed,
  // copies, gap. Retranslate relies on that order to assign the texts.
  auto caption = [this](QWidget* buddy) {
    auto* label = new QLabel(this);
    label->setBuddy(buddy);
    labels_.push_back(label);
    return label;
  };
  disc_type_ = new QComboBox(this);
  recorder_box_ = new QComboBox(this);
  recorder_box_->setMinimumContentsLength(30);
  add_image_ = new QPushButton(this);
  speed_box_ = new QComboBox(this);
  copies_ = new QSpinBox(this);
  copies_->setRange(1, 99);
  // A stored value of 0 or less becomes 1; above 99 the spin box clamps it to 99.
  copies_->setValue(std::max(1, config::ReadIntSetting("burncopies")));
  gap_box_ = new QComboBox(this);
  grid->addWidget(caption(disc_type_), 0, 0);
  grid->addWidget(disc_type_, 0, 1);
  grid->addWidget(caption(recorder_box_), 0, 2);
  grid->addWidget(recorder_box_, 0, 3);
  grid->addWidget(add_image_, 0, 4);
  grid->addWidget(caption(speed_box_), 1, 0);
  grid->addWidget(speed_box_, 1, 1);
  grid->addWidget(caption(copies_), 1, 2);
  grid->addWidget(copies_, 1, 3);
  grid->addWidget(caption(gap_box_), 1, 4);
  grid->addWidget(gap_box_, 1, 5);
  // Column 3, which holds the recorder box and the copies box, takes the spare width.
  grid->setColumnStretch(3, 1);
  layout->addLayout(grid);

  button_bar_ = new SkinButtonBar(this);
  // Each button names its skin image and a desktop icon used when the skin has none.
  add_button_ = button_bar_->AddButton(QStringLiteral("Add.png"), style()->standardIcon(QStyle::SP_FileIcon));
  remove_button_ = button_bar_->AddButton(QStringLiteral("Remove.png"), style()->standardIcon(QStyle::SP_TrashIcon));
  clear_button_ = button_bar_->AddButton(QStringLiteral("Clear.png"), style()->standardIcon(QStyle::SP_DialogResetButton));
  status_ = new QLabel(this);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("BurnProgress"));
  progress_->setRange(0, 100);
  progress_->setValue(0);
  button_bar_->AddWidget(status_, 1);
  button_bar_->AddWidget(progress_, 1);
  // No skin image names the erase command: it keeps the desktop's icon.
  erase_button_ = button_bar_->AddButton(QString(), style()->standardIcon(QStyle::SP_DialogDiscardButton));
  burn_button_ = button_bar_->AddButton(QStringLiteral("Burn.png"), style()->standardIcon(QStyle::SP_DialogApplyButton));
  stop_button_ = button_bar_->AddButton(QStringLiteral("Stop.png"), style()->standardIcon(QStyle::SP_MediaStop));
  layout->addWidget(button_bar_);

  // The tab order follows the layout: the list, the grid row by row, then the buttons from left to
  // right.
  setTabOrder(view_, disc_type_);
  setTabOrder(disc_type_, recorder_box_);
  setTabOrder(recorder_box_, add_image_);
  setTabOrder(add_image_, speed_box_);
  setTabOrder(speed_box_, copies_);
  setTabOrder(copies_, gap_box_);
  setTabOrder(gap_box_, add_button_);
  setTabOrder(add_button_, remove_button_);
  setTabOrder(remove_button_, clear_button_);
  setTabOrder(clear_button_, erase_button_);
  setTabOrder(erase_button_, burn_button_);
  setTabOrder(burn_button_, stop_button_);

  // A new recorder restarts the poll's watch. A new disc type only redraws the capacity, since
  // audio is measured in minutes and data in megabytes.
  connect(recorder_box_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { WatchChosenRecorder(); });
  connect(disc_type_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { RefreshCapacity(); });
  // The copies count is written to the settings at once and is read back as the next start's
  // default.
  connect(copies_, QOverload<int>::of(&QSpinBox::valueChanged), this,
          [](int copies) { config::SettingsStore::Default().WriteInt("burncopies", copies); });
  connect(add_image_, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getSaveFileName(this, Text(rip_text::kAddImageRecorder), QString(),
                                                      Text(rip_text::kImageRecorderFilter) + QStringLiteral(" (*.cue)"));
    // A cancelled dialog returns an empty path and adds nothing; otherwise the "image:" prefix
    // forms the spec AddImageRecorder expects.
    if (!path.isEmpty()) AddImageRecorder(QStringLiteral("image:") + path);
  });
  connect(add_button_, &QToolButton::clicked, this, [this] { RunCommand(command::kAddFiles); });
  connect(remove_button_, &QToolButton::clicked, this, [this] { RunCommand(command::kRemove); });
  connect(clear_button_, &QToolButton::clicked, this, [this] { RunCommand(command::kClear); });
  connect(burn_button_, &QToolButton::clicked, this, [this] { Burn(); });
  connect(stop_button_, &QToolButton::clicked, this, [this] { StopBurn(); });
  connect(erase_button_, &QToolButton::clicked, this, [this] { EraseDisc(); });
  Retranslate();
  // The look is applied after the texts; ApplyLook recomputes column widths with the headers
  // already in place.
  ApplyLook();
}

void CCreatorPanel::ApplyLook() {
  const ListPanelLook& look = CurrentLook().creator;
  // A default font resets the panel to the window's.
  setFont(look.from_skin ? look.font : QFont());
  button_bar_->ApplyLook(look);
  // The row height is the skin's grid height or the font height plus 8, whichever is larger;
  // without a skin only the font counts. E.g. a grid of 18 and a font of 15 give 23.
  view_->verticalHeader()->setDefaultSectionSize(
      std::max(look.from_skin ? look.grid_height : 0, view_->fontMetrics().height() + 8));
  view_->RecomputeColumnWidths();
}

void CCreatorPanel::Retranslate() {
  using namespace rip_text;
  // The five ids are assigned to labels_ in creation order; the loop stops at the shorter of the
  // two.
  const uint32_t captions[] = {30576, kRecorderLabel, kSpeedLabel, kCopiesLabel, kGapLabel};
  for (std::size_t i = 0; i < labels_.size() && i < std::size(captions); ++i) labels_[i]->setText(Text(captions[i]));
  // Clearing a combo box loses its index, so the index is saved and restored. With no selection
  // (-1), disc type falls back to 0 (audio) and gap to 2.
  const int type = std::max(0, disc_type_->currentIndex());
  disc_type_->clear();
  disc_type_->addItems({Text(kAudioCd), Text(kDataDisc)});
  disc_type_->setCurrentIndex(type);
  const int gap = gap_box_->currentIndex() < 0 ? 2 : gap_box_->currentIndex();
  gap_box_->clear();
  // Entry i reads i seconds: 11 entries, 0 through 10. Burn therefore uses the gap box's index
  // directly as gap_seconds, and the default index 2 means 2 seconds.
  for (int seconds = 0; seconds <= 10; ++seconds) gap_box_->addItem(Text(kGapSeconds).arg(seconds));
  gap_box_->setCurrentIndex(gap);
  add_image_->setText(Text(kAddImageRecorder));
  add_button_->setText(Text(kAddButton));
  remove_button_->setText(Text(kRemoveButton));
  clear_button_->setText(Text(kClearButton));
  burn_button_->setText(Text(kBurnButton));
  stop_button_->setText(Text(kStopButton));
  erase_button_->setText(Text(kEraseDiscButton));
  model_->RetranslateHeaders();
  ShowDiscLine();
  RefreshCapacity();
  UpdateControls();
}

void CCreatorPanel::ReleaseRecorders() {
  // After this loop recorders_ holds no pointers to released recorders.
  for (RecorderEntry& entry : recorders_) entry.recorder->Release();
  recorders_.clear();
}

void CCreatorPanel::RescanRecorders() {
  // A running burn uses a recorder from recorders_, which the rescan would release.
  if (Busy()) return;
  // The earlier choice is found again by its text once the list is rebuilt.
  const QString chosen = recorder_box_->currentText();
  // Blocked so that clearing and refilling do not call WatchChosenRecorder for each item; it is
  // called once at the end.
  recorder_box_->blockSignals(true);
  recorder_box_->clear();
  // The poll is pointed at no recorder before the old ones are released, so no pass reads a
  // released one. The new watch id also makes any reading still queued from the old recorder stale
  // in MediaRead.
  media_watch_ = media_poll_->Watch(nullptr);
  ReleaseRecorders();
  burnkit::RecorderArray_t found{};
  // A negative result leaves the list empty, and the box then has no choice.
  if (burnkit::RetryRecorder(&found) >= 0) {
    for (int32_t i = 0; i < found.count; ++i) {
      burnkit::ICdRecorder* recorder = found.recorders[i];
      burnkit::CBurnerScsi* scsi = nullptr;
      QString name;
      uint8_t inquiry[36] = {};
      // The name comes from the 36-byte inquiry data only when SCSI access and the inquiry
      // succeed; otherwise it is empty and the entry shows only the drive letter, e.g. "[E:] ".
      if (recorder->GetScsi(&scsi) == 0 && scsi != nullptr && scsi->Inquiry(inquiry, sizeof inquiry) == 0) {
        char device_name[25] = {};
        burnkit::DeviceNameFromInquiry(inquiry, device_name);
        name = QString::fromLatin1(device_name).trimmed();
      }
      const QString text = QStringLiteral("[%1:] %2").arg(QChar(recorder->GetDriveLetter()), name);
      recorders_.push_back({text, recorder, name});
      recorder_box_->addItem(text);
    }
  }
  const int again = recorder_box_->findText(chosen);
  // The earlier choice is kept if its text reappears; otherwise the first recorder is chosen, or
  // none (-1) when none were found.
  recorder_box_->setCurrentIndex(again >= 0 ? again : (recorders_.empty() ? -1 : 0));
  recorder_box_->blockSignals(false);
  WatchChosenRecorder();
  UpdateControls();
}

// On refusal the reason is shown as a warning and the recorders are left as they were. On success
// the rescan lists the new recorder, and the loop selects the entry with the drive letter assigned
// to this spec. Selecting it is not blocked here, so WatchChosenRecorder follows. Returns false
// when no letter is found for the spec.
bool CCreatorPanel::AddImageRecorder(const QString& spec) {
  burnkit::ImageRecorderRefusal refusal;
  if (burnkit::AddImageRecorder(FromQt(spec).c_str(), &refusal) != 0) {
    prompt_.ShowMessage(cdaudio::ImageRecorderRefusalText(refusal), config::MessageKind::kWarning);
    return false;
  }
  RescanRecorders();
  const char letter = burnkit::LetterForDevice(FromQt(spec).c_str());
  for (std::size_t i = 0; i < recorders_.size(); ++i) {
    if (recorders_[i].recorder->GetDriveLetter() == letter) recorder_box_->setCurrentIndex(static_cast<int>(i));
  }
  return letter != 0;
}

// Null when nothing is chosen or the index no longer fits recorders_.
burnkit::ICdRecorder* CCreatorPanel::ChosenRecorder() const {
  const int index = recorder_box_->currentIndex();
  return index < 0 || index >= static_cast<int>(recorders_.size()) ? nullptr
                                                                    : recorders_[static_cast<std::size_t>(index)].recorder;
}

void CCreatorPanel::WatchChosenRecorder() {
  // Until the poll's first reading, nothing is known of the new recorder's disc.
  media_.reset();
  // No speeds are offered until the new recorder's first reading fills them.
  speed_box_->clear();
  // Each Watch call returns a new id; MediaRead drops readings that carry an older one.
  media_watch_ = media_poll_->Watch(ChosenRecorder());
  ShowDiscLine();
  RefreshCapacity();
}

void CCreatorPanel::MediaRead(uint64_t watch, const cdaudio::RecorderMedia& media) {
  // Only an earlier recorder's reading is dropped. The poll is paused while a burn
  // runs, and its report after the burn may arrive before the burn's end does: it
  // is the only report of the disc the burn left, so it is kept whenever it comes.
  if (watch != media_watch_) return;
  media_ = media;
  FillSpeeds(media.speed_factors);
  ShowDiscLine();
  RefreshCapacity();
}

// The erase dialog is told of every change. The poll reads at once only when RecorderDeviceChange
// returns nonzero for the chosen recorder's drive letter; otherwise the next regular pass sees the
// change.
void CCreatorPanel::MediaChanged(const platform::MediaChange& change) {
  if (erase_dialog_ != nullptr) erase_dialog_->MediaChanged(change);
  burnkit::ICdRecorder* recorder = ChosenRecorder();
  if (recorder != nullptr && cdaudio::RecorderDeviceChange(change, recorder->GetDriveLetter()) != 0) {
    media_poll_->ReadNow();
  }
}

// The poll must not read the recorder while a burn or an erase uses it. Until the
// burn procedure and the eraser pause it themselves, the panel does so around them.
void CCreatorPanel::PauseMediaPoll() { media_poll_->Pause(); }
void CCreatorPanel::ResumeMediaPoll() { media_poll_->Resume(); }

void CCreatorPanel::ShowDiscLine() {
  // Nothing is shown before the first reading or when the reading's profile is negative.
  if (!media_.has_value() || media_->profile < 0) {
    disc_line_->clear();
    return;
  }
  QString disc = ToQt(CoreText(cdaudio::DiscProfileTextId(media_->profile)));
  if (media_->state_known) {
    const uint32_t states[] = {rip_text::kDiscBlank, rip_text::kDiscAppendable, rip_text::kDiscFinalized};
    // The state text wraps the profile name: status 0, 1 and 2 pick blank, appendable and
    // finalized. Any other status, or an unknown state, leaves the bare name.
    if (media_->status >= 0 && media_->status <= 2) disc = Text(states[media_->status]).arg(disc);
  }
  disc_line_->setText(Text(rip_text::kDiscLine).arg(disc));
}

void CCreatorPanel::FillSpeeds(const std::vector<int>& factors) {
  speed_box_->clear();
  // Each entry shows the factor right-aligned in two characters plus "x", e.g. 8 gives " 8x", and
  // keeps the factor as item data for Burn.
  for (int factor : factors) speed_box_->addItem(QStringLiteral("%1x").arg(factor, 2), factor);
  speed_box_->setCurrentIndex(speed_box_->count() > 0 ? 0 : -1);
}

// Audio compares minutes: the list's total seconds over 60 against the capacity in sectors over
// 4500. Data compares megabytes: the sources' summed file sizes against capacity × 2048 bytes.
// E.g. the 80-minute default gives 80.0 minutes, or 360000 × 2048 / 1048576 = 703.1 MB.
void CCreatorPanel::RefreshCapacity() {
  // An index of -1 counts as audio, as in Burn.
  const bool audio = disc_type_->currentIndex() <= 0;
  // The disc's own capacity is used only when its state is known and the capacity is positive;
  // otherwise the default is used and the note below is appended.
  const bool known = media_.has_value() && media_->state_known && media_->capacity > 0;
  const int32_t capacity_sectors = known ? media_->capacity : kDefaultDiscMinutes * kSectorsPerMinute;
  double used = 0;
  double total = 0;
  QString text;
  if (audio) {
    used = list_->TotalSeconds() / 60.0;
    total = capacity_sectors / static_cast<double>(kSectorsPerMinute);
    text = Text(rip_text::kCapacityMinutes);
  } else {
    const conversion::JobList::LockedRows rows = list_->Jobs().LockRows();
    // The sizes are read from disk on each refresh while the rows stay locked; a missing file
    // counts as 0 bytes.
    for (int row = 0; row < rows.Count(); ++row) used += QFileInfo(ToQt(rows.JobAt(row).source_path)).size();
    used /= 1048576.0;
    total = capacity_sectors * 2048.0 / 1048576.0;
    text = Text(rip_text::kCapacityMegabytes);
  }
  // The bar works in tenths so that one decimal shows; the range is at least 1, and an overflowing
  // compilation caps the value at the maximum. E.g. 85.3 of 80.0 minutes gives a range of 800 and
  // a value of 800.
  capacity_->setRange(0, std::max(1, static_cast<int>(total * 10)));
  capacity_->setValue(std::min(capacity_->maximum(), static_cast<int>(used * 10)));
  // Used, total and remaining, each with one decimal; the remainder is floored at 0 when the
  // compilation overflows.
  QString shown = text.arg(used, 0, 'f', 1).arg(total, 0, 'f', 1).arg(std::max(0.0, total - used), 0, 'f', 1);
  if (!known) shown += QStringLiteral(" (") + Text(rip_text::kCapacityNoDisc) + ')';
  capacity_->setFormat(shown);
  // The skin draws each level with its own image; the desktop look marks only overflow.
  const QString level = used > total ? QStringLiteral("over") : used > total * kNearOverflowShare ? QStringLiteral("near")
                                                                                                   : QStringLiteral("normal");
  // Style-sheet rules that match on a dynamic property take effect only after re-polishing, so
  // this is done only when the level changes.
  if (capacity_->property("level").toString() != level) {
    capacity_->setProperty("level", level);
    capacity_->style()->unpolish(capacity_);
    capacity_->style()->polish(capacity_);
  }
  // The red chunk is set only for "over" with a skin that has no overflow image; every other case
  // clears the style sheet.
  capacity_->setStyleSheet(level == QLatin1String("over") && !CurrentLook().shell.overflow_image
                               ? QStringLiteral("QProgressBar::chunk { background-color: #d03030; }")
                               : QString());
}

// Paths are made absolute first. Each Add's effect is measured by the count before and after,
// since one Add may add other than one row; a negative result counts as nothing added.
int CCreatorPanel::AddFiles(const QStringList& paths) {
  if (Busy()) return 0;
  int added = 0;
  for (const QString& path : paths) {
    const int before = list_->Count();
    if (list_->Add(FromQt(QFileInfo(path).absoluteFilePath())) >= 0) added += list_->Count() - before;
  }
  view_->RecomputeColumnWidths();
  RefreshCapacity();
  UpdateControls();
  return added;
}

bool CCreatorPanel::Burn() {
  if (Busy()) return false;
  // A procedure left from the last burn is joined and dropped before a new one is built.
  if (procedure_ != nullptr) {
    procedure_->Wait();
    procedure_.reset();
  }
  cdaudio::CdBurnChoices choices;
  choices.recorder = ChosenRecorder();
  const int chosen = recorder_box_->currentIndex();
  // The waiting dialog puts the drive letter before the name itself.
  if (chosen >= 0 && chosen < static_cast<int>(recorders_.size())) {
    choices.device_name = FromQt(recorders_[static_cast<std::size_t>(chosen)].device_name);
  }
  // Index -1 counts as audio, as in RefreshCapacity.
  choices.kind = disc_type_->currentIndex() <= 0 ? cdaudio::CompilationKind::kAudioCd
                                                 : cdaudio::CompilationKind::kDataDisc;
  choices.copies = copies_->value();
  // -1 when no speeds are listed, else the factor stored with the entry.
  choices.speed = speed_box_->currentIndex() < 0 ? -1 : speed_box_->currentData().toInt();
  choices.gap_seconds = std::max(0, gap_box_->currentIndex());
  // Verify is on only when the setting is exactly 1.
  choices.verify = config::ReadIntSetting("verifyburn") == 1;
  choices.encoder_threads = config::ReadIntSetting("max_running_processes");
  choices.burn_temp = config::ReadTextSetting("burntemp");
  choices.converter = options_.converter;
  choices.working_directory = options_.program_folder;
  choices.poll_pause = media_poll_.get();
  // The panel passes itself as the event sink through its private CdBurnEvents base; the
  // procedure's reports arrive in the overrides below.
  procedure_ = std::make_unique<cdaudio::CdBurnProcedure>(*list_, choices, prompt_, *waiting_, static_cast<cdaudio::CdBurnEvents&>(*this),
                                                          [](uint32_t id) { return CoreText(id); });
  progress_->setValue(0);
  // The procedure holds the poll's pause from its first look at the disc to its end.
  const bool started = procedure_->Start();
  // burning_ is set only when Start succeeds, and it stays set until BurnEnded, not merely until
  // the worker finishes.
  burning_ = started;
  waiting_->Close();
  // The once-a-second status refresh runs only for a started burn.
  if (started) refresh_timer_.start();
  UpdateControls();
  emit BurnStateChanged(Busy());
  return started;
}

bool CCreatorPanel::StopBurn() {
  if (!Busy()) return false;
  // Returns AskAndStop's answer. Busy stays true until Ended has reached BurnEnded.
  const bool stopped = procedure_->AskAndStop();
  UpdateControls();
  return stopped;
}

// Serves events in 50 ms slices with 10 ms sleeps, so that a queued Ended can run BurnEnded and
// clear burning_. The final processEvents takes in anything queued during the last sleep. E.g. a
// timeout of 0 skips the loop and makes one pass of events.
bool CCreatorPanel::WaitForBurnEnd(int timeout_ms) {
  QElapsedTimer clock;
  clock.start();
  while (Busy() && clock.elapsed() < timeout_ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  QCoreApplication::processEvents();
  return !Busy();
}

cdaudio::CdBurnOutcome CCreatorPanel::Outcome() const {
  // A default outcome when no burn has been started yet.
  return procedure_ != nullptr ? procedure_->Outcome() : cdaudio::CdBurnOutcome{};
}

void CCreatorPanel::EraseDisc() {
  if (Busy()) return;
  // The dialog reads the recorders from its opening on, not only while erasing.
  PauseMediaPoll();
  // exec is modal but runs an event loop, so queued poll reports and udev changes still reach the
  // panel while the dialog is open.
  CEraseRewritableDiscDlg dialog(recorders_, recorder_box_->currentIndex(), prompt_, this);
  // While set, MediaChanged forwards changes to the dialog. The pointer is cleared before the poll
  // resumes.
  erase_dialog_ = &dialog;
  dialog.exec();
  erase_dialog_ = nullptr;
  ResumeMediaPoll();
}

// Everything but Stop is disabled while busy. Burn also needs a non-empty list and at least one
// recorder.
void CCreatorPanel::UpdateControls() {
  const bool busy = Busy();
  for (QWidget* widget : std::initializer_list<QWidget*>{disc_type_, recorder_box_, add_image_, speed_box_, copies_,
                                                         gap_box_, erase_button_, add_button_, remove_button_,
                                                         clear_button_}) {
    widget->setEnabled(!busy);
  }
  burn_button_->setEnabled(!busy && list_->Count() > 0 && !recorders_.empty());
  stop_button_->setEnabled(busy);
  model_->SetRunActive(busy);
}

void CCreatorPanel::BurnEnded() {
  // Does nothing without a procedure or while its worker is still busy. Otherwise it joins the
  // worker and clears burning_ before UpdateControls, so the controls show the idle state.
  if (procedure_ == nullptr || procedure_->Busy()) return;
  procedure_->Wait();
  burning_ = false;
  refresh_timer_.stop();
  waiting_->Close();
  model_->RefreshStatuses();
  progress_->setValue(0);
  UpdateControls();
  RefreshCapacity();
  // The same signal Burn emitted with true now reports the end.
  emit BurnStateChanged(false);
}

void CCreatorPanel::Status(const std::string& text) {
  // Each CdBurnEvents override runs on a procedure thread and only queues work to the GUI thread;
  // the text is converted before the hop, so the lambda owns its copy.
  QMetaObject::invokeMethod(this, [this, shown = ToQt(text)] {
        status_->setText(shown);
        waiting_->Close();  // the burn went on: whatever it waited for has come
      }, Qt::QueuedConnection);
}

void CCreatorPanel::Progress(int percent) {
  QMetaObject::invokeMethod(this, [this, percent] { progress_->setValue(percent); }, Qt::QueuedConnection);
}

// The row number is ignored; all statuses are refreshed.
void CCreatorPanel::EntryChanged(int) {
  QMetaObject::invokeMethod(this, [this] { model_->RefreshStatuses(); }, Qt::QueuedConnection);
}

void CCreatorPanel::Ended() {
  // Queued after any status and progress reports sent earlier by the same thread, so BurnEnded
  // runs after they are shown.
  QMetaObject::invokeMethod(this, [this] { BurnEnded(); }, Qt::QueuedConnection);
}

// Returns true for every command it handles, even when Busy made it do nothing, and false for any
// other id.
bool CCreatorPanel::RunCommand(uint32_t id) {
  using namespace command;
  switch (id) {
    case kBurnCd: Burn(); return true;
    case kStopBurnCd: StopBurn(); return true;
    case kEraseRewritableCd: EraseDisc(); return true;
    case kAddFiles: {
      const QStringList files = QFileDialog::getOpenFileNames(this);
      if (!files.isEmpty()) AddFiles(files);
      return true;
    }
    case kAddFolder: {
      const QString folder = QFileDialog::getExistingDirectory(this, Text(129));
      if (!folder.isEmpty() && !Busy()) {
        // Added only when idle, as with AddFiles.
        list_->Jobs().AddFolder(std::filesystem::path(FromQt(folder)));
        RefreshCapacity();
        UpdateControls();
      }
      return true;
    }
    case kRemove:
      if (!Busy()) model_->RemoveSelected();
      // The capacity and controls are refreshed even when Busy skipped the removal.
      RefreshCapacity();
      UpdateControls();
      return true;
    case kClear:
      if (!Busy()) {
        // Clear selects all rows, then removes them by the same path as Remove.
        list_->Jobs().SelectAll();
        model_->RemoveSelected();
      }
      RefreshCapacity();
      UpdateControls();
      return true;
    // Selection does not check Busy; the view is synced because the list's flags changed outside
    // it.
    case kSelectAll: list_->Jobs().SelectAll(); view_->SyncSelectionFromList(); return true;
    case kSelectNone: list_->Jobs().UnselectAll(); view_->SyncSelectionFromList(); return true;
    default: break;
  }
  return false;
}

}  // namespace tonecast::ui
