#pragma once
// CCreatorPanel, the CD creator function's panel: the compilation (the core's
// creator list, drawn by the media list view), the recorders (optical drives and
// image recorders), speed, copies, gap and disc type, a capacity bar of the chosen
// medium, and the burn itself, which is the core's CdBurnProcedure. The panel shows
// its status and progress and the waiting-for-disc dialog.
//
// Threads: the procedure's worker reports through CdBurnEvents, handed to the panel
// queued. Its questions reach the GUI thread through the prompt. The GUI thread
// never joins the procedure while it may be asking: it waits serving events. The
// media poll reads the chosen recorder on its own worker and reports queued; udev
// changes arrive on the watcher's thread and are queued too. The GUI thread waits
// for the poll only to end a pass in flight, and a pass never waits for the GUI.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/cdaudio/CdBurnProcedure.h"
#include "app/cdaudio/CdCreatorList.h"
#include "app/cdaudio/RecorderMediaPoll.h"
#include "app/config/Profile.h"
#include "app/config/UserPrompt.h"
#include "app/ui/EraseRewritableDiscDlg.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace tonecast::cdaudio {
class MediaChangeWatcher;
}

namespace tonecast::ui {

class MediaListModel;
class MediaListView;
class QtDiscWaitingView;
class SkinButtonBar;

class CCreatorPanel : public QWidget, private cdaudio::CdBurnEvents {
  Q_OBJECT
 public:
  struct Options {
    std::filesystem::path program_folder;  // holds the "wav" profile
    std::filesystem::path converter;       // the xcoder of the temporary encodes
    std::chrono::milliseconds media_poll_period{1000};
    bool watch_media = true;               // follow udev's disc changes
  };
  CCreatorPanel(config::UserPrompt& prompt, Options options, QWidget* parent = nullptr);
  ~CCreatorPanel() override;

  int AddFiles(const QStringList& paths);
  // An image recorder ("image:PATH.cue[?OPTIONS]") joins the recorders and is chosen.
  bool AddImageRecorder(const QString& spec);
  void RescanRecorders();
  // The Burn button; false when nothing was started.
  bool Burn();
  bool StopBurn();
  void EraseDisc();
  // From Burn's start until the panel has taken in the burn's end (not merely until
  // the procedure's worker finished), so that what it shows matches Busy.
  bool Busy() const { return burning_; }
  // Serves events until the burn's end has reached the panel; false on timeout.
  bool WaitForBurnEnd(int timeout_ms);
  cdaudio::CdBurnOutcome Outcome() const;
  bool RunCommand(uint32_t id);
  void Retranslate();
  // Redraws the capacity bar from the last reading of the chosen medium.
  void RefreshCapacity();
  // Takes the CDCreatorPanel section of the look in use (fonts, colours, button images).
  void ApplyLook();
  // A udev change (GUI thread): the poll reads the chosen recorder's disc at once when
  // the change concerns its drive, and an open erase dialog follows its own choice.
  void MediaChanged(const platform::MediaChange& change);

  cdaudio::CdCreatorList& List() { return *list_; }
  MediaListView* ListView() const { return view_; }
  QComboBox* RecorderBox() const { return recorder_box_; }
  QComboBox* DiscTypeBox() const { return disc_type_; }
  QSpinBox* CopiesBox() const { return copies_; }
  QProgressBar* CapacityBar() const { return capacity_; }
  QToolButton* BurnButton() const { return burn_button_; }
  QToolButton* StopButton() const { return stop_button_; }
  SkinButtonBar* ButtonBar() const { return button_bar_; }
  QLabel* DiscLine() const { return disc_line_; }
  QComboBox* SpeedBox() const { return speed_box_; }
  bool MediaPollPaused() const { return media_poll_->Paused(); }
  // The erase dialog while it is open, else null.
  CEraseRewritableDiscDlg* EraseDialog() const { return erase_dialog_; }
  QLabel* StatusLine() const { return status_; }
  QtDiscWaitingView* WaitingView() const { return waiting_; }
  std::vector<RecorderEntry> Recorders() const { return recorders_; }

 signals:
  void BurnStateChanged(bool busy);

 private:
  void BuildWidgets();
  void ReleaseRecorders();
  void WatchChosenRecorder();
  void MediaRead(uint64_t watch, const cdaudio::RecorderMedia& media);
  void ShowDiscLine();
  void FillSpeeds(const std::vector<int>& factors);
  void PauseMediaPoll();
  void ResumeMediaPoll();
  void BurnEnded();
  void UpdateControls();
  burnkit::ICdRecorder* ChosenRecorder() const;

  // CdBurnEvents, from the procedure's threads.
  void Status(const std::string& text) override;
  void Progress(int percent) override;
  void EntryChanged(int row) override;
  void Ended() override;

  config::UserPrompt& prompt_;
  Options options_;
  std::unique_ptr<config::Profile> encode_profile_;
  std::unique_ptr<cdaudio::CdCreatorList> list_;
  std::unique_ptr<MediaListModel> model_;
  std::vector<RecorderEntry> recorders_;  // owned: released on rescan and at the end
  std::unique_ptr<cdaudio::CdBurnProcedure> procedure_;
  bool burning_ = false;  // a burn started and its end not yet handled (GUI thread)
  QtDiscWaitingView* waiting_ = nullptr;
  QTimer refresh_timer_;
  std::unique_ptr<cdaudio::RecorderMediaPoll> media_poll_;
  uint64_t media_watch_ = 0;                     // the poll's watch of the chosen recorder
  std::optional<cdaudio::RecorderMedia> media_;  // its last reading; none yet
  std::unique_ptr<cdaudio::MediaChangeWatcher> watcher_;
  QPointer<CEraseRewritableDiscDlg> erase_dialog_;

  MediaListView* view_ = nullptr;
  QComboBox* disc_type_ = nullptr;
  QComboBox* recorder_box_ = nullptr;
  QComboBox* speed_box_ = nullptr;
  QSpinBox* copies_ = nullptr;
  QComboBox* gap_box_ = nullptr;
  QPushButton* add_image_ = nullptr;
  QProgressBar* capacity_ = nullptr;
  QLabel* disc_line_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;
  SkinButtonBar* button_bar_ = nullptr;
  QToolButton* add_button_ = nullptr;
  QToolButton* remove_button_ = nullptr;
  QToolButton* clear_button_ = nullptr;
  QToolButton* burn_button_ = nullptr;
  QToolButton* stop_button_ = nullptr;
  QToolButton* erase_button_ = nullptr;
  std::vector<QLabel*> labels_;
};

}  // namespace tonecast::ui
