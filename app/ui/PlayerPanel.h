#pragma once
// The player panel: previews the source of a row of the active list (conversion,
// ripping or CD creation) in its video area, with Play/Pause, Stop, Previous and
// Next, a position slider with a time tooltip, and a time display.
//
// Threads: avp_run runs on the panel's worker for the whole playback; every other
// player call comes from the GUI thread. playing_ and run_ended_ are written by the
// worker and read by the GUI thread (atomics). Stopping waits for the worker only
// after avp_stop has made avp_run return; the worker never waits for the GUI.
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "app/config/UserPrompt.h"

class QLabel;
class QSlider;
class QToolButton;

namespace tonecast::ui {

class VideoArea;

// The string id that says why the player library failed (its avp_last_error code).
uint32_t PlayerErrorTextId(int error);

// The list whose rows the panel plays.
class PlayableList {
 public:
  virtual ~PlayableList() = default;
  virtual int RowCount() const = 0;
  // -1 when no row is selected.
  virtual int FirstSelectedRow() const = 0;
  virtual void SetRowSelected(int row, bool selected) = 0;
  virtual std::string SourcePath(int row) const = 0;
};

class PlayerPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTimerPeriodMs = 300;
  static constexpr int kDefaultRangeMs = 100000;

  PlayerPanel(config::UserPrompt& prompt, QWidget* parent = nullptr);
  ~PlayerPanel() override;

  void SetActiveList(PlayableList* list) { list_ = list; }
  // The slider is disabled while the ripping function is active.
  void SetRippingActive(bool active);
  // The selected job's duration, shown until playback starts.
  void ShowDuration(double seconds);
  void Retranslate();
  // Takes the buttons' images from the look in use (after a skin change).
  void ApplyLook();

  // The buttons and the timer, as clicking or firing them does.
  void PlayPause();
  void Stop();
  void Previous();
  void Next();
  void Tick();
  // The user moved the slider's thumb to `position_ms`.
  void SeekByUser(int position_ms);

  int PlayIndex() const { return play_index_; }
  bool Playing() const { return playing_; }
  bool Paused() const { return paused_; }
  bool TimerActive() const { return timer_.isActive(); }
  QSlider* Slider() const { return slider_; }
  QToolButton* PlayButton() const { return play_button_; }
  QToolButton* StopButton() const { return stop_button_; }
  QToolButton* PreviousButton() const { return previous_button_; }
  QToolButton* NextButton() const { return next_button_; }
  QLabel* TimeLabel() const { return time_label_; }
  VideoArea* Video() const { return video_; }

  // "%02d:%02d:%02d" of a time in milliseconds.
  static QString FormatTime(int64_t ms);

 private:
  void ShowPlayButton(bool pause_caption);
  void UpdateButtons();
  void UpdateTimeLabel();
  void ShowOpenError(const std::string& path);

  config::UserPrompt& prompt_;
  PlayableList* list_ = nullptr;
  VideoArea* video_ = nullptr;
  QSlider* slider_ = nullptr;
  QToolButton* play_button_ = nullptr;
  QToolButton* stop_button_ = nullptr;
  QToolButton* previous_button_ = nullptr;
  QToolButton* next_button_ = nullptr;
  QLabel* time_label_ = nullptr;
  QTimer timer_;
  std::thread worker_;
  std::atomic<bool> playing_{false};
  std::atomic<bool> run_ended_{false};
  bool paused_ = false;
  bool pause_caption_ = false;
  bool first_play_ = true;
  bool ripping_active_ = false;
  int play_index_ = -1;
  int64_t length_ms_ = 0;       // of the medium playing; 0 before playback
  int64_t duration_ms_ = 0;     // of the selected job, shown before playback
};

}  // namespace tonecast::ui
