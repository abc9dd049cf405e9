/*
 * Lets the user choose a recorder and an erase kind, then blanks the disc on the eraser worker
 * while a repeating timer moves the progress bar forward one percent per step. StartErase sets
 * busy_ and disables the controls. The worker's completion callback is posted to the GUI thread
 * and runs EraseEnded, which joins the worker, resets the bar, warns on failure and offers to
 * eject. While busy_ is set, a second start, a device change and reject() are all refused. The
 * destructor stops the timer and joins the worker.
 */
#include "app/ui/EraseRewritableDiscDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/cdaudio/BurnTextIds.h"
#include "app/cdaudio/RecorderMediaPoll.h"
#include "app/config/LanguageManager.h"
#include "burnkit/CdRecorder.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {
namespace {

// The erase prompts come from the shared language manager.
std::string CoreText(uint32_t id) { return config::LanguageManager::Shared().GetString(id); }

}  // namespace

CEraseRewritableDiscDlg::CEraseRewritableDiscDlg(std::vector<RecorderEntry> recorders, int selected,
                                                 config::UserPrompt& prompt, QWidget* parent)
    : QDialog(parent), recorders_(std::move(recorders)), prompt_(prompt) {
  using namespace cdaudio::burn_text;
  setWindowTitle(Text(kEraseCaption));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(Text(kChooseRecorder), this);
  recorder_box_ = new QComboBox(this);
  label->setBuddy(recorder_box_);
  for (const RecorderEntry& entry : recorders_) recorder_box_->addItem(entry.text);
  // An out-of-range selection falls back to the first recorder. An empty list gives index -1, for
  // which ChosenRecorder returns nullptr.
  const bool valid = selected >= 0 && selected < static_cast<int>(recorders_.size());
  recorder_box_->setCurrentIndex(recorders_.empty() ? -1 : (valid ? selected : 0));
  layout->addWidget(label);
  layout->addWidget(recorder_box_);
  quick_ = new QRadioButton(Text(kQuickErase), this);
  full_ = new QRadioButton(Text(kFullErase), this);
  quick_->setChecked(true);
  layout->addWidget(quick_);
  layout->addWidget(full_);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  layout->addWidget(progress_);
  auto* buttons = new QHBoxLayout;
  erase_ = new QPushButton(Text(kEraseButton), this);
  cancel_ = new QPushButton(Text(2), this);
  erase_->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(erase_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  setMinimumWidth(380);

  // The timer repeats. Its interval is set per erase kind in StartErase.
  progress_timer_.setSingleShot(false);
  connect(&progress_timer_, &QTimer::timeout, this, [this] {
    // The bar is clamped at its maximum of 100, so an erase that takes longer than its estimate
    // holds at 100 until it ends.
    progress_->setValue(std::min(progress_->maximum(), progress_->value() + 1));
  });
  // A change of recorder re-evaluates Erase for the new drive, and Erase stays off while an erase
  // runs.
  connect(recorder_box_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          [this] { erase_->setEnabled(!busy_ && cdaudio::EraseEnabled(ChosenRecorder())); });
  connect(erase_, &QPushButton::clicked, this, [this] { StartErase(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  erase_->setEnabled(cdaudio::EraseEnabled(ChosenRecorder()));
}

CEraseRewritableDiscDlg::~CEraseRewritableDiscDlg() {
  progress_timer_.stop();
  // The worker sends drive commands only; it never waits for this thread.
  eraser_.Wait();
}

burnkit::ICdRecorder* CEraseRewritableDiscDlg::ChosenRecorder() const {
  const int index = recorder_box_->currentIndex();
  // An index of -1 or beyond the list yields nullptr, which every caller treats as "no recorder".
  return index < 0 || index >= static_cast<int>(recorders_.size()) ? nullptr
                                                                    : recorders_[static_cast<std::size_t>(index)].recorder;
}

void CEraseRewritableDiscDlg::SetControlsEnabled(bool enabled) {
  // Cancel is disabled together with the rest, and reject() also refuses while busy_ is set.
  cancel_->setEnabled(enabled);
  quick_->setEnabled(enabled);
  full_->setEnabled(enabled);
  recorder_box_->setEnabled(enabled);
  erase_->setEnabled(enabled && cdaudio::EraseEnabled(ChosenRecorder()));
}

void CEraseRewritableDiscDlg::StartErase() {
  burnkit::ICdRecorder* recorder = ChosenRecorder();
  // Guards against a second start while a run is going and against an empty choice.
  if (busy_ || recorder == nullptr) return;
  const cdaudio::EraseKind kind = full_->isChecked() ? cdaudio::EraseKind::kFull : cdaudio::EraseKind::kQuick;
  busy_ = true;
  SetControlsEnabled(false);
  progress_->setValue(0);
  // The step's count is used as milliseconds, so 100 steps cover the estimated duration of the
  // chosen kind.
  progress_timer_.start(static_cast<int>(cdaudio::EraseProgressStep(kind).count()));
  QPointer<CEraseRewritableDiscDlg> dialog(this);
  eraser_.Start(recorder, kind, [dialog](bool erased) {
    // The completion is queued to qApp so that it runs on the GUI thread; the QPointer drops it if
    // the dialog has been destroyed in the meantime.
    QMetaObject::invokeMethod(qApp, [dialog, erased] {
          if (dialog) dialog->EraseEnded(erased);
        }, Qt::QueuedConnection);
  });
}

void CEraseRewritableDiscDlg::EraseEnded(bool erased) {
  // The worker has already reported its end here, so joining it does not hold up the GUI thread
  // for long.
  eraser_.Wait();
  progress_timer_.stop();
  progress_->setValue(0);
  busy_ = false;
  SetControlsEnabled(true);
  if (!erased) prompt_.ShowMessage(CoreText(cdaudio::burn_text::kEraseFailed), config::MessageKind::kWarning);
  // The eject question is asked whether or not the erase succeeded. It goes to the recorder chosen
  // at that moment.
  if (prompt_.AskYesNo(CoreText(cdaudio::burn_text::kAskEjectAfterErase), config::MessageKind::kPlain)) {
    if (burnkit::ICdRecorder* recorder = ChosenRecorder()) recorder->Eject();
  }
}

void CEraseRewritableDiscDlg::DeviceChanged(int32_t change) {
  // Ignored during an erase, so a media event cannot turn Erase back on.
  if (busy_) return;
  // The current enabled state is passed in so that a change that is neither an arrival nor a
  // removal leaves Erase as it is.
  erase_->setEnabled(cdaudio::EraseEnabledAfterDeviceChange(ChosenRecorder(), change, erase_->isEnabled()));
}

void CEraseRewritableDiscDlg::MediaChanged(const platform::MediaChange& change) {
  if (burnkit::ICdRecorder* recorder = ChosenRecorder()) {
    // Translates the udev event into an arrival or removal at the chosen recorder's drive letter.
    // With no recorder chosen, the event is dropped.
    DeviceChanged(cdaudio::RecorderDeviceChange(change, recorder->GetDriveLetter()));
  }
}

void CEraseRewritableDiscDlg::reject() {
  if (busy_) return;  // the erase cannot be given up halfway
  QDialog::reject();
}

}  // namespace tonecast::ui
