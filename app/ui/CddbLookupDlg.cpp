/*
 * Runs a CDDB look-up job on a detached worker thread and shows its progress in the dialog. Each
 * report the job makes goes through QueuedReport, which queues a closure to the GUI thread and
 * drops it if the dialog has been destroyed by then. When the job returns, its result goes into
 * the shared LookupRun, and a last queued call marks the run done, enables the dialog's OK button
 * and runs the caller's callback. WaitServingEvents lets the GUI thread wait for a run while still
 * processing those queued calls.
 */
#include "app/ui/CddbLookupDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <thread>

#include "app/cdaudio/CdAudioTexts.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {
namespace {

// Forwards the worker's reports to the dialog while it is open.
class QueuedReport final : public cdaudio::LookupReport {
 public:
  explicit QueuedReport(QPointer<CddbLookupDlg> dialog) : dialog_(std::move(dialog)) {}
  void ShowStatus(std::string_view text) override {
    // The text is turned into a QString on the worker before posting, so the closure owns a copy
    // rather than a view into the worker's buffer, which may be gone by the time the GUI runs it.
    Post([text = ToQt(text)](CddbLookupDlg& dialog) { dialog.StatusLine()->setText(text); });
  }
  void ShowResponse(std::string_view text) override {
    Post([text = ToQt(text)](CddbLookupDlg& dialog) { dialog.ResponseBox()->setPlainText(text); });
  }

 private:
  template <typename Change>
  void Post(Change change) {
    // The closure holds a QPointer, which becomes null when the dialog is destroyed, so a report
    // that arrives after the dialog is gone changes nothing.
    QPointer<CddbLookupDlg> dialog = dialog_;
    QMetaObject::invokeMethod(qApp, [dialog, change] {
          if (dialog) change(*dialog);
        }, Qt::QueuedConnection);
  }
  QPointer<CddbLookupDlg> dialog_;
};

}  // namespace

CddbLookupDlg::CddbLookupDlg(QWidget* parent) : QDialog(parent) {
  using namespace cdaudio::text_id;
  setWindowTitle(Text(kLookupCaption));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  status_ = new QLabel(this);
  status_->setMinimumWidth(360);
  form->addRow(Text(kCurrentActionLabel), status_);
  layout->addLayout(form);
  layout->addWidget(new QLabel(Text(kMessageLabel), this));
  response_ = new QPlainTextEdit(this);
  response_->setReadOnly(true);
  response_->setMinimumSize(480, 220);
  layout->addWidget(response_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setText(Text(1));
  // The button stays disabled until LookupEnded runs, so the dialog cannot be accepted before the
  // job has returned.
  ok_->setEnabled(false);
  buttons->button(QDialogButtonBox::Cancel)->setText(Text(2));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::shared_ptr<LookupRun> CddbLookupDlg::Start(Job job, std::function<void(bool)> ended) {
  auto run = std::make_shared<LookupRun>();
  QPointer<CddbLookupDlg> dialog(this);
  // The worker captures only the run, a QPointer and the callbacks, so it does not depend on how
  // long the dialog lives; it is detached and never joined.
  std::thread([run, dialog, job = std::move(job), ended = std::move(ended)] {
    QueuedReport report(dialog);
    const bool ok = job(report);
    // The result is stored before the final call is queued, so once done reads true, succeeded
    // already holds the job's outcome.
    run->succeeded = ok;
    QMetaObject::invokeMethod(qApp, [run, dialog, ended, ok] {
          // Marked done on the GUI thread, after every report queued before it.
          run->done = true;
          if (dialog) dialog->LookupEnded();
          // The callback runs even when the dialog has already been closed; only the dialog's own
          // update is skipped.
          if (ended) ended(ok);
        }, Qt::QueuedConnection);
  }).detach();
  return run;
}

void CddbLookupDlg::LookupEnded() {
  ok_->setEnabled(true);
  ok_->setDefault(true);
  ok_->setFocus();
}

void WaitServingEvents(const std::shared_ptr<LookupRun>& run) {
  // done is set only by a queued call, so a wait on the GUI thread that did not process events
  // would never end. A null run returns at once.
  while (run && !run->done) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
}

}  // namespace tonecast::ui
