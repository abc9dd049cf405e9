#pragma once
// CEraseRewritableDiscDlg, "Erase rewitable disc": blanks a CD-RW in one of the
// creator's recorders, quickly or fully, on the core's eraser worker, with a
// time-driven progress bar, and offers to eject the disc afterwards. Disc arrivals
// and removals at the chosen recorder switch Erase on and off.
//
// Threads: the eraser's worker only posts its completion (queued); the dialog waits
// for it only after it has said it is done.
#include <QDialog>
#include <QTimer>
#include <memory>
#include <utility>
#include <vector>

#include "app/cdaudio/DiscEraser.h"
#include "app/config/UserPrompt.h"
#include "app/platform/OpticalMediaMonitor.h"

class QComboBox;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace tonecast::burnkit {
class ICdRecorder;
}

namespace tonecast::ui {

struct RecorderEntry {
  QString text;                              // "[E:] device name"
  burnkit::ICdRecorder* recorder = nullptr;  // owned by the creator's list
  QString device_name;                       // as the drive reports it; empty: unknown
};

class CEraseRewritableDiscDlg : public QDialog {
  Q_OBJECT
 public:
  CEraseRewritableDiscDlg(std::vector<RecorderEntry> recorders, int selected, config::UserPrompt& prompt,
                          QWidget* parent = nullptr);
  ~CEraseRewritableDiscDlg() override;

  // A device change for the chosen recorder's drive (1 arrival, 2 removal, else none).
  void DeviceChanged(int32_t change);
  // A udev change anywhere: it counts when it concerns the chosen recorder's drive.
  void MediaChanged(const platform::MediaChange& change);
  bool Busy() const { return busy_; }

  QComboBox* RecorderBox() const { return recorder_box_; }
  QRadioButton* QuickButton() const { return quick_; }
  QRadioButton* FullButton() const { return full_; }
  QPushButton* EraseButton() const { return erase_; }
  QPushButton* CancelButton() const { return cancel_; }
  QProgressBar* Progress() const { return progress_; }

 protected:
  void reject() override;

 private:
  burnkit::ICdRecorder* ChosenRecorder() const;
  void StartErase();
  void EraseEnded(bool erased);
  void SetControlsEnabled(bool enabled);

  std::vector<RecorderEntry> recorders_;
  config::UserPrompt& prompt_;
  cdaudio::DiscEraser eraser_;
  QTimer progress_timer_;
  bool busy_ = false;
  QComboBox* recorder_box_;
  QRadioButton* quick_;
  QRadioButton* full_;
  QProgressBar* progress_;
  QPushButton* erase_;
  QPushButton* cancel_;
};

}  // namespace tonecast::ui
