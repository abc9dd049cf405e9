#pragma once
// "CDDB Response": runs one CDDB look-up (or the batch) on a worker thread and shows
// its current action and the server's raw answer. OK closes once the look-up has
// ended; Cancel closes at once and leaves the look-up to end on its own.
//
// Threads: the worker reports through LookupReport; every report reaches the
// dialog queued. The worker's state is shared (atomics) with whoever waits for it;
// nobody on the GUI thread joins it while it may be waiting for the GUI.
#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>

#include "app/cdaudio/CddbLookup.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tonecast::ui {

// A look-up that runs on its own thread; `done` is set when its job has returned.
struct LookupRun {
  std::atomic<bool> done{false};
  std::atomic<bool> succeeded{false};
};

class CddbLookupDlg : public QDialog {
  Q_OBJECT
 public:
  using Job = std::function<bool(cdaudio::LookupReport&)>;

  explicit CddbLookupDlg(QWidget* parent = nullptr);

  // Starts `job` on a worker thread; `ended` runs on the GUI thread afterwards,
  // whether or not the dialog is still open. The returned run tells its state.
  std::shared_ptr<LookupRun> Start(Job job, std::function<void(bool)> ended);

  QLabel* StatusLine() const { return status_; }
  QPlainTextEdit* ResponseBox() const { return response_; }
  QPushButton* OkButton() const { return ok_; }

 private:
  void LookupEnded();

  QLabel* status_;
  QPlainTextEdit* response_;
  QPushButton* ok_;
};

// Waits for a run while the GUI keeps serving the worker's questions.
void WaitServingEvents(const std::shared_ptr<LookupRun>& run);

}  // namespace tonecast::ui
