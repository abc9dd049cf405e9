#pragma once
// CDRipDlg, the CD ripper function's panel: the drive list (optical drives and BIN/CUE
// images standing in for drives), the door, the disc's names, the rip profile and
// output folder, the track list, CDDB look-ups and the rip itself. The disc handling,
// the look-ups and the rip are the core's (DiscLoader, CddbLookup, RipSession); the
// panel draws their results and passes the user's commands on.
//
// Threads: the disc poll runs on a worker of its own (at most one pass at a time)
// and reaches the panel only queued; udev changes arrive on the watcher's thread and
// are queued too. The rip session's worker reports queued as well. The GUI thread
// joins the poll worker only, which never waits for the GUI.
#include <QWidget>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "app/cdaudio/CdDrives.h"
#include "app/cdaudio/DiscLoader.h"
#include "app/cdaudio/DriveControl.h"
#include "app/cdaudio/RipSession.h"
#include "app/cdaudio/RipTrackModel.h"
#include "app/config/ProfileList.h"
#include "app/config/UserPrompt.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace tonecast::cdaudio {
class MediaChangeWatcher;
class RipDrive;
}  // namespace tonecast::cdaudio

namespace tonecast::ui {

class RipTrackTableModel;
class SkinButtonBar;
struct LookupRun;

class CDRipDlg : public QWidget, private cdaudio::DiscPollTimers {
  Q_OBJECT
 public:
  struct Options {
    std::filesystem::path converter;  // the xcoder the rip starts
    bool watch_media = true;          // follow udev's disc changes
  };
  CDRipDlg(config::ProfileList& profiles, config::UserPrompt& prompt, Options options, QWidget* parent = nullptr);
  ~CDRipDlg() override;

  // A BIN/CUE image becomes a drive of its own (the last in the list) and is
  // loaded; false when it is no readable disc image.
  bool OpenDiscImage(const QString& cue_path);
  // Loads the disc of drive `index` (as choosing it in the list does).
  bool LoadDrive(int index);
  const std::vector<cdaudio::CdDrive>& Drives() const { return loader_.drives(); }
  int SelectedDrive() const;

  // The ripper's commands (menu bar, context menu, buttons); false when not one of them.
  bool RunCommand(uint32_t id);
  // Runs the CDDB look-up of the loaded disc with its dialog; true when names were found.
  bool LookUpDisc();
  bool RipActive() const { return session_ != nullptr && session_->IsActive(); }
  bool RipPaused() const { return session_ != nullptr && session_->IsPaused(); }
  // True while a CDDB look-up started by the panel has not ended.
  bool LookupRunning() const;
  // Waits (serving the GUI) until the rip has ended.
  bool WaitForRipEnd(int timeout_ms);
  void Retranslate();
  // Takes the CDRip section of the look in use (fonts, colours, button images).
  void ApplyLook();

  cdaudio::RipTrackModel& Tracks() { return tracks_; }
  RipTrackTableModel* TableModel() const { return table_model_; }
  QTableView* TrackView() const { return view_; }
  QComboBox* DriveBox() const { return drive_box_; }
  QLineEdit* ArtistBox() const { return artist_; }
  QLineEdit* AlbumBox() const { return album_; }
  QLineEdit* YearBox() const { return year_; }
  QLineEdit* GenreBox() const { return genre_; }
  QLineEdit* OutputBox() const { return output_; }
  QComboBox* ProfileBox() const { return profile_box_; }
  QToolButton* RipButton() const { return rip_button_; }
  QToolButton* PauseButton() const { return pause_button_; }
  QToolButton* StopButton() const { return stop_button_; }
  QToolButton* CddbButton() const { return cddb_button_; }
  SkinButtonBar* ButtonBar() const { return button_bar_; }
  QPushButton* DoorButton() const { return door_button_; }
  bool DoorBelievedOpen() const { return door_.believed_open(); }

 signals:
  // The drive list changed (an image was added); the drive menu follows it.
  void DrivesChanged();
  // A rip started or ended: the function switch and menus follow it.
  void RipStateChanged(bool active);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  class QueuedRipListener;

  void BuildWidgets();
  void ReloadProfiles();
  config::FileProfile* ChosenProfile() const;
  void ProfileChosen();
  void StartPollPass();
  void JoinPollWorker();
  void ShowDiscView(bool force);
  void NamesEditedByUser();
  void ClearDiscNames();
  void StartRip(cdaudio::RipMode mode);
  void PauseRip();
  void StopRip();
  void RipEnded();
  void UpdateControls();
  void RunBatchQuery();
  void ToggleDoor();
  void ShowDoorIcon();
  QIcon DriveIcon() const;
  void ChooseImageByDialog();

  // DiscPollTimers, called from the poll worker or the GUI thread.
  void ArmLoadTimer(std::chrono::milliseconds delay) override;
  void CancelLoadTimer() override;

  config::ProfileList& profiles_;
  config::UserPrompt& prompt_;
  Options options_;
  cdaudio::RipTrackModel tracks_;
  cdaudio::DiscLoader loader_;
  cdaudio::DoorToggle door_;
  std::vector<std::string> images_;
  bool names_edited_ = false;
  cdaudio::DiscPanelView shown_view_;

  QTimer poll_timer_;
  QTimer load_timer_;
  std::thread poll_worker_;
  std::atomic<bool> poll_running_{false};
  std::unique_ptr<cdaudio::MediaChangeWatcher> watcher_;
  std::shared_ptr<LookupRun> lookup_;
  bool lookup_cancelled_ = false;

  // The listener outlives the session that reports to it.
  std::unique_ptr<QueuedRipListener> listener_;
  std::unique_ptr<cdaudio::RipDrive> rip_drive_;
  std::unique_ptr<cdaudio::RipSession> session_;
  cdaudio::RipMode rip_mode_ = cdaudio::RipMode::kChecked;

  RipTrackTableModel* table_model_ = nullptr;
  QTableView* view_ = nullptr;
  QComboBox* drive_box_ = nullptr;
  QLabel* drive_label_ = nullptr;
  QPushButton* door_button_ = nullptr;
  QLineEdit* artist_ = nullptr;
  QLineEdit* album_ = nullptr;
  QLineEdit* year_ = nullptr;
  QLineEdit* genre_ = nullptr;
  QComboBox* profile_box_ = nullptr;
  QLineEdit* output_ = nullptr;
  SkinButtonBar* button_bar_ = nullptr;
  QToolButton* cddb_button_ = nullptr;
  QToolButton* rip_button_ = nullptr;
  QToolButton* pause_button_ = nullptr;
  QToolButton* stop_button_ = nullptr;
  QLabel* status_ = nullptr;
  std::vector<QLabel*> labels_;  // field captions, retranslated
};

}  // namespace tonecast::ui
