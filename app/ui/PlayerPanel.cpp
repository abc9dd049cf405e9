/*
 * Previews a row's source from the active list through the avp_ player library: PlayPause opens
 * the medium and runs avp_run on a worker thread, and a timer polls the position to move the
 * slider and the time label. PlayPause is the only path that opens a medium. Previous and Next
 * stop playback, move the selection and call PlayPause again. Stop is the only path that joins the
 * worker. A playback that ends on its own only sets run_ended_, so the next Tick or PlayPause
 * clears it through Stop.
 */
#include "app/ui/PlayerPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/ui/UiLook.h"
#include "app/ui/UiText.h"
#include "app/ui/VideoArea.h"
#include "player/avplay.h"

namespace tonecast::ui {
namespace {

constexpr uint32_t kPlayText = 445;
constexpr uint32_t kPauseText = 1009;
constexpr uint32_t kStopText = 33000;
constexpr uint32_t kPreviousText = 33001;
constexpr uint32_t kNextText = 33002;
constexpr uint32_t kCannotPlayText = 33003;

}  // namespace

// Maps an avp_last_error code to the string id of its reason; any code not listed gets the default
// id.
uint32_t PlayerErrorTextId(int error) {
  switch (error) {
    case AVP_ERROR_UNREADABLE: return 33004;
    case AVP_ERROR_NOT_MEDIA: return 33005;
    case AVP_ERROR_CUE_SHEET: return 33006;
    case AVP_ERROR_NO_SUCH_TRACK: return 33007;
    case AVP_ERROR_CUE_AUDIO_MISSING: return 33008;
    case AVP_ERROR_AUDIO_OUTPUT: return 33009;
    case AVP_ERROR_DATA_TRACK: return 33011;
    default: return 33010;
  }
}

namespace {

QToolButton* MakeButton(QWidget* parent, const QIcon& icon) {
  auto* button = new QToolButton(parent);
  button->setIcon(icon);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

// Negative times show as zero and hours are not wrapped: 3725000 ms is 3725 s, shown as 01:02:05,
// and 360000000 ms gives 100:00:00.
QString PlayerPanel::FormatTime(int64_t ms) {
  const int64_t seconds = std::max<int64_t>(0, ms) / 1000;
  return QString::asprintf("%02d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                           static_cast<int>(seconds % 60));
}

PlayerPanel::PlayerPanel(config::UserPrompt& prompt, QWidget* parent) : QWidget(parent), prompt_(prompt) {
  const PlayerLook& look = CurrentLook().player;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(2);
  video_ = new VideoArea(this);
  layout->addWidget(video_, 1);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setRange(0, kDefaultRangeMs);
  slider_->setValue(0);
  slider_->setPageStep(1000);
  layout->addWidget(slider_);
  auto* buttons = new QHBoxLayout;
  play_button_ = MakeButton(this, look.play);
  stop_button_ = MakeButton(this, look.stop);
  previous_button_ = MakeButton(this, look.previous);
  next_button_ = MakeButton(this, look.next);
  for (QToolButton* button : {play_button_, stop_button_, previous_button_, next_button_}) buttons->addWidget(button);
  buttons->addStretch(1);
  time_label_ = new QLabel(this);
  buttons->addWidget(time_label_);
  layout->addLayout(buttons);

  // Decoded frames go straight to the video area; the destructor removes this callback again.
  avp_set_frame_callback(&VideoArea::ReceiveFrame, video_);
  connect(play_button_, &QToolButton::clicked, this, [this] { PlayPause(); });
  connect(stop_button_, &QToolButton::clicked, this, [this] { Stop(); });
  connect(previous_button_, &QToolButton::clicked, this, [this] { Previous(); });
  connect(next_button_, &QToolButton::clicked, this, [this] { Next(); });
  connect(slider_, &QSlider::sliderMoved, this, [this](int value) { SeekByUser(value); });
  connect(slider_, &QSlider::sliderReleased, this, [this] { SeekByUser(slider_->value()); });
  // Tick's setValue fires this as well as a drag does, so the tooltip and the label follow the
  // playing position.
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    slider_->setToolTip(FormatTime(value));
    UpdateTimeLabel();
  });
  timer_.setInterval(kTimerPeriodMs);
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  slider_->setToolTip(FormatTime(0));
  Retranslate();
  UpdateButtons();
}

PlayerPanel::~PlayerPanel() {
  list_ = nullptr;  // the list may be gone already
  // With list_ null, the UpdateButtons inside Stop counts zero rows without touching the list; the
  // frame callback is removed only after Stop has joined the worker, and avp_deinit runs last.
  Stop();
  avp_set_frame_callback(nullptr, nullptr);
  avp_deinit();
}

void PlayerPanel::Retranslate() {
  play_button_->setText(Text(pause_caption_ ? kPauseText : kPlayText));
  stop_button_->setToolTip(Text(kStopText));
  previous_button_->setToolTip(Text(kPreviousText));
  next_button_->setToolTip(Text(kNextText));
}

void PlayerPanel::ApplyLook() {
  const PlayerLook& look = CurrentLook().player;
  stop_button_->setIcon(look.stop);
  previous_button_->setIcon(look.previous);
  next_button_->setIcon(look.next);
  ShowPlayButton(pause_caption_);
}

void PlayerPanel::ShowPlayButton(bool pause_caption) {
  pause_caption_ = pause_caption;
  const PlayerLook& look = CurrentLook().player;
  play_button_->setIcon(pause_caption ? look.pause : look.play);
  play_button_->setText(Text(pause_caption ? kPauseText : kPlayText));
}

void PlayerPanel::SetRippingActive(bool active) {
  ripping_active_ = active;
  slider_->setEnabled(!active);
}

void PlayerPanel::ShowDuration(double seconds) {
  duration_ms_ = seconds > 0 ? static_cast<int64_t>(seconds * 1000) : 0;
  UpdateTimeLabel();
}

void PlayerPanel::UpdateTimeLabel() {
  // A worker that is still joinable counts as active, so a playback that has ended but is not yet
  // cleared still shows its position against length_ms_.
  const bool active = playing_ || paused_ || worker_.joinable();
  const int64_t total = active ? length_ms_ : duration_ms_;
  const int64_t position = active ? slider_->value() : 0;
  time_label_->setText(FormatTime(position) + QStringLiteral(" / ") + FormatTime(total));
}

void PlayerPanel::UpdateButtons() {
  const int rows = list_ != nullptr ? list_->RowCount() : 0;
  // With 3 rows, index 0 enables only Next, 1 enables both, 2 enables only Previous, and -1 after
  // Stop enables neither.
  previous_button_->setEnabled(play_index_ >= 1 && rows > 0);
  next_button_->setEnabled(play_index_ >= 0 && play_index_ < rows - 1);
}

void PlayerPanel::PlayPause() {
  // Three states: playing and not paused pauses, paused resumes, and otherwise a medium is opened;
  // the button shows Pause while playback runs.
  if (playing_ && !paused_) {
    avp_toggle_pause();
    playing_ = false;
    paused_ = true;
    ShowPlayButton(false);
    return;
  }
  if (paused_) {
    avp_toggle_pause();
    paused_ = false;
    playing_ = true;
    ShowPlayButton(true);
    return;
  }
  // Stopped. A playback that ended by itself is cleared away first.
  if (worker_.joinable()) Stop();
  if (first_play_) {
    // The player is set up once, at the video area's size when Play is first pressed, before the
    // list is even checked.
    avp_init_size(video_->width(), video_->height());
    avp_init();
    first_play_ = false;
    video_->update();
  }
  if (list_ == nullptr) return;
  int index = play_index_;
  // A stale or unset index, such as -1 after Stop, falls back to the first selected row; with
  // nothing selected nothing plays.
  if (index < 0 || index >= list_->RowCount()) index = list_->FirstSelectedRow();
  if (index < 0) return;
  const std::string path = list_->SourcePath(index);
  if (avp_open(path.c_str()) == 0) {
    ShowOpenError(path);
    UpdateButtons();
    return;
  }
  play_index_ = index;
  // avp_get_length is in seconds, so 215.4567 gives 215456 ms; a non-positive length keeps the
  // previous range and length_ms_.
  const auto length = static_cast<int64_t>(std::trunc(avp_get_length() * 1000));
  if (length > 0) {
    length_ms_ = length;
    slider_->setRange(0, static_cast<int>(std::min<int64_t>(length, INT32_MAX)));
    slider_->setValue(0);
  }
  ShowPlayButton(true);
  timer_.start();
  run_ended_ = false;
  // Set here as well as on the worker, so that a second click before the worker
  // starts pauses instead of opening the medium again.
  playing_ = true;
  // The worker only sets flags around avp_run; Tick sees run_ended_ and stops playback on the GUI
  // thread.
  worker_ = std::thread([this] {
    playing_ = true;
    avp_run();
    playing_ = false;
    run_ended_ = true;
  });
  UpdateButtons();
  UpdateTimeLabel();
}

void PlayerPanel::Stop() {
  // A paused playback is stopped as well: its avp_run is still running.
  if (!playing_ && !paused_ && !worker_.joinable()) return;
  ShowPlayButton(false);
  avp_stop();
  // avp_run has returned; the worker only has its flags left to write.
  if (worker_.joinable()) worker_.join();
  playing_ = false;
  paused_ = false;
  timer_.stop();
  slider_->setValue(0);
  // Resetting the index disables Previous and Next and makes the next Play start from the
  // selection.
  play_index_ = -1;
  video_->Clear();
  UpdateButtons();
  UpdateTimeLabel();
}

void PlayerPanel::Previous() {
  if (list_ == nullptr) return;
  // Stop resets play_index_, so it is saved first; the row before it is selected, and PlayPause
  // plays it because the index is now in range.
  const int remembered = play_index_;
  Stop();
  list_->SetRowSelected(remembered, false);
  play_index_ = remembered - 1;
  list_->SetRowSelected(play_index_, true);
  PlayPause();
}

void PlayerPanel::Next() {
  if (list_ == nullptr) return;
  // Steps from the first selected row, not from play_index_; with no selection it starts from row
  // 0 and so plays row 1.
  int row = list_->FirstSelectedRow();
  if (row < 0) row = 0;
  Stop();
  list_->SetRowSelected(row, false);
  play_index_ = row + 1;
  list_->SetRowSelected(play_index_, true);
  PlayPause();
}

void PlayerPanel::Tick() {
  if (run_ended_ && !paused_) {
    // The medium played to its end.
    Stop();
    return;
  }
  if (playing_ && !paused_) {
    const auto position = static_cast<int64_t>(std::trunc(avp_get_cur_pos() * 1000));
    // The slider is capped at its maximum, and a position past it stops playback. With an unknown
    // length that maximum is the default range, so a position of 100.3 s (100300 ms) stops
    // playback.
    slider_->setValue(static_cast<int>(std::min<int64_t>(position, slider_->maximum())));
    if (position > slider_->maximum()) Stop();
  }
  UpdateButtons();
}

void PlayerPanel::SeekByUser(int position_ms) {
  if (!playing_ && !paused_) return;
  // Paused around the jump, so that a paused playback stays paused after it.
  if (!paused_) avp_toggle_pause();
  // avp_set_cur_pos takes seconds: 61500 ms becomes 61.5.
  avp_set_cur_pos(position_ms * 0.001);
  if (!paused_) avp_toggle_pause();
}

void PlayerPanel::ShowOpenError(const std::string& path) {
  // The %s in the first text is replaced with the path, and the library's reason goes on a second
  // line.
  const QString text = Text(kCannotPlayText).replace(QStringLiteral("%s"), ToQt(path)) + QLatin1Char('\n') +
                       Text(PlayerErrorTextId(avp_last_error()));
  prompt_.ShowMessage(FromQt(text), config::MessageKind::kError);
}

}  // namespace tonecast::ui
