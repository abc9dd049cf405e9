/*
 * Shows the disc-waiting dialog and hands the user's button choice to whichever thread polls for
 * it. ShowWaiting clears the stored choice, then builds or refreshes the dialog on the GUI thread.
 * The dialog's Chosen signal stores the choice under choice_lock_ and wakes any waiter. PollChoice
 * waits for that choice, with a local event loop on the GUI thread or the condition variable on
 * other threads, then takes it and clears it. Every choice except retry also hides the dialog.
 */
#include "app/ui/WaitingDiscDlg.h"

#include <QEventLoop>
#include <QFormLayout>
#include <QThread>
#include <QTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/cdaudio/BurnTextIds.h"
#include "app/ui/CdFunctionIds.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {

CWaitingDiscDlg::CWaitingDiscDlg(QWidget* parent) : QDialog(parent) {
  using namespace cdaudio::burn_text;
  auto* layout = new QVBoxLayout(this);
  drive_ = new QLabel(this);
  QFont bold = drive_->font();
  bold.setBold(true);
  drive_->setFont(bold);
  reason_ = new QLabel(this);
  reason_->setWordWrap(true);
  reason_->setMinimumWidth(420);
  layout->addWidget(drive_);
  layout->addWidget(reason_);
  auto* form = new QFormLayout;
  data_size_ = new QLabel(this);
  disc_type_ = new QLabel(this);
  free_space_ = new QLabel(this);
  form->addRow(Text(kDataSizeLabel), data_size_);
  form->addRow(Text(kDiscTypeLabel), disc_type_);
  form->addRow(Text(kFreeSpaceLabel), free_space_);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  ignore_ = new QPushButton(Text(rip_text::kIgnoreButton), this);
  delete_files_ = new QPushButton(Text(rip_text::kDeleteFilesButton), this);
  auto* cancel = new QPushButton(Text(2), this);
  close_tray_ = new QPushButton(Text(rip_text::kCloseTrayButton), this);
  // Close Tray is the default button, so Enter answers kRetry.
  close_tray_->setDefault(true);
  buttons->addWidget(close_tray_);
  buttons->addStretch();
  buttons->addWidget(ignore_);
  buttons->addWidget(delete_files_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ignore_, &QPushButton::clicked, this, [this] { emit Chosen(cdaudio::WaitChoice::kIgnore); });
  connect(delete_files_, &QPushButton::clicked, this, [this] { emit Chosen(cdaudio::WaitChoice::kDeleteFiles); });
  connect(cancel, &QPushButton::clicked, this, &CWaitingDiscDlg::reject);
  // kRetry leaves the dialog open, because the view's handler hides it only for the other choices.
  connect(close_tray_, &QPushButton::clicked, this, [this] { emit Chosen(cdaudio::WaitChoice::kRetry); });
}

void CWaitingDiscDlg::ShowTexts(const cdaudio::DiscWaitingTexts& texts, bool ignore_shown) {
  setWindowTitle(ToQt(texts.caption) + QStringLiteral(" - ") + ToQt(texts.title));
  drive_->setText(ToQt(texts.drive));
  reason_->setText(ToQt(texts.reason));
  data_size_->setText(ToQt(texts.data_size));
  disc_type_->setText(ToQt(texts.disc_type));
  free_space_->setText(ToQt(texts.free_space));
  // Ignore and Del Files are shown or hidden together.
  ignore_->setVisible(ignore_shown);
  delete_files_->setVisible(ignore_shown);
}

// Escape and the window's close button come through here. They report kCancel instead of closing
// the dialog, and the view's handler then hides it.
void CWaitingDiscDlg::reject() { emit Chosen(cdaudio::WaitChoice::kCancel); }

QtDiscWaitingView::QtDiscWaitingView(QWidget* owner) : QObject(owner), owner_(owner) {}

// The dialog's parent is owner_, not this view, so the view deletes the dialog itself.
QtDiscWaitingView::~QtDiscWaitingView() { delete dialog_; }

void QtDiscWaitingView::ShowWaiting(const cdaudio::DiscWaitingTexts& texts, bool ignore_shown) {
  {
    std::lock_guard lock(choice_lock_);
    // Cleared before showing, so a choice left over from an earlier wait is not read as the answer
    // to this one.
    choice_ = cdaudio::WaitChoice::kNone;
  }
  // The Burn button's first check waits on the GUI thread, the copies loop on the
  // burn's worker.
  QMetaObject::invokeMethod(this, [this, texts, ignore_shown] {
        if (dialog_ == nullptr) {
          dialog_ = new CWaitingDiscDlg(owner_);
          dialog_->setWindowModality(Qt::WindowModal);
          connect(dialog_, &CWaitingDiscDlg::Chosen, this, [this](cdaudio::WaitChoice choice) {
            {
              std::lock_guard lock(choice_lock_);
              choice_ = choice;
            }
            choice_made_.notify_all();
            if (choice != cdaudio::WaitChoice::kRetry) Close();
          });
        }
        dialog_->ShowTexts(texts, ignore_shown);
        dialog_->show();
      }, QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

cdaudio::WaitChoice QtDiscWaitingView::PollChoice(std::chrono::milliseconds wait) {
  if (QThread::currentThread() == thread()) {
    // On the GUI thread the dialog must stay usable while we wait for it.
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(wait.count()), &loop, &QEventLoop::quit);
    QMetaObject::Connection chosen;
    // Chosen ends the loop early. Otherwise the timer ends it after `wait` milliseconds.
    if (dialog_ != nullptr) chosen = connect(dialog_, &CWaitingDiscDlg::Chosen, &loop, &QEventLoop::quit);
    bool pending = false;
    {
      std::lock_guard lock(choice_lock_);
      // If a choice was already made, its signal has already fired, so the loop is skipped rather
      // than left to run until the timeout.
      pending = choice_ == cdaudio::WaitChoice::kNone;
    }
    // exec processes events, so the dialog's buttons still work during the wait.
    if (pending) loop.exec();
    disconnect(chosen);
  } else {
    std::unique_lock lock(choice_lock_);
    // Returns on notify_all or after `wait`. The predicate also covers spurious wakeups and a
    // choice made before the wait began.
    choice_made_.wait_for(lock, wait, [this] { return choice_ != cdaudio::WaitChoice::kNone; });
  }
  std::lock_guard lock(choice_lock_);
  const cdaudio::WaitChoice choice = choice_;
  // Taking the choice clears it, so each click is returned once. kNone means the wait ran out.
  choice_ = cdaudio::WaitChoice::kNone;
  return choice;
}

void QtDiscWaitingView::Close() {
  if (dialog_ != nullptr) dialog_->hide();
}

}  // namespace tonecast::ui
