#pragma once
// CWaitingDiscDlg, "Disc waiting...": what the burn waits for (the drive, why the
// disc cannot be used, the data size, the disc's type and free space) with Ignore,
// Del Files and Cancel. The core's wait (DiscWaitingView) runs on the burn's worker:
// the texts reach the dialog queued, and the user's choice is handed back through
// one lock; the GUI thread never waits for the worker here.
#include <QDialog>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/cdaudio/DiscWaiting.h"

class QLabel;
class QPushButton;

namespace tonecast::ui {

class CWaitingDiscDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CWaitingDiscDlg(QWidget* parent = nullptr);
  void ShowTexts(const cdaudio::DiscWaitingTexts& texts, bool ignore_shown);

  QLabel* ReasonLabel() const { return reason_; }
  QPushButton* IgnoreButton() const { return ignore_; }
  QPushButton* CloseTrayButton() const { return close_tray_; }

 signals:
  void Chosen(cdaudio::WaitChoice choice);

 protected:
  void reject() override;

 private:
  QLabel* drive_;
  QLabel* reason_;
  QLabel* data_size_;
  QLabel* disc_type_;
  QLabel* free_space_;
  QPushButton* ignore_;
  QPushButton* delete_files_;
  QPushButton* close_tray_;
};

// The core's waiting view over the dialog. Called on the burn's worker.
class QtDiscWaitingView final : public QObject, public cdaudio::DiscWaitingView {
  Q_OBJECT
 public:
  explicit QtDiscWaitingView(QWidget* owner);
  ~QtDiscWaitingView() override;

  void ShowWaiting(const cdaudio::DiscWaitingTexts& texts, bool ignore_shown) override;
  cdaudio::WaitChoice PollChoice(std::chrono::milliseconds wait) override;
  // The wait is over (the burn went on or ended): the dialog closes. GUI thread.
  void Close();
  CWaitingDiscDlg* Dialog() const { return dialog_; }

 private:
  QWidget* owner_;
  CWaitingDiscDlg* dialog_ = nullptr;  // GUI thread only
  std::mutex choice_lock_;             // guards choice_
  std::condition_variable choice_made_;
  cdaudio::WaitChoice choice_ = cdaudio::WaitChoice::kNone;
};

}  // namespace tonecast::ui
