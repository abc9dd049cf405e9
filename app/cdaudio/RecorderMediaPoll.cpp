#include "app/cdaudio/RecorderMediaPoll.h"

#include "burnkit/BurnResult.h"

namespace tonecast::cdaudio {

MediaPollPause::Hold::Hold(MediaPollPause* pause) : pause_(pause) {
  if (pause_ != nullptr) pause_->Acquire();
}

MediaPollPause::Hold::~Hold() {
  if (pause_ != nullptr) pause_->Release();
}

MediaPollPause::Hold& MediaPollPause::Hold::operator=(Hold&& other) noexcept {
  if (this != &other) {
    if (pause_ != nullptr) pause_->Release();
    pause_ = other.pause_;
    other.pause_ = nullptr;
  }
  return *this;
}

bool MediaPollPause::Paused() const {
  std::lock_guard lock(pause_lock);
  return holders_ > 0;
}

void MediaPollPause::Acquire() {
  std::unique_lock lock(pause_lock);
  ++holders_;
  pass_ended_.wait(lock, [this] { return !pass_running_; });
}

void MediaPollPause::Release() {
  std::lock_guard lock(pause_lock);
  --holders_;
}

bool MediaPollPause::BeginPass() {
  std::lock_guard lock(pause_lock);
  if (holders_ > 0 || pass_running_) return false;
  pass_running_ = true;
  return true;
}

void MediaPollPause::EndPass() {
  {
    std::lock_guard lock(pause_lock);
    pass_running_ = false;
  }
  pass_ended_.notify_all();
}

PollOutcome RecorderMediaPoll::PollPass(burnkit::ICdRecorder* recorder) {
  if (!pause_.BeginPass()) return PollOutcome::kSkipped;
  RecorderMediaReading reading;
  reading.recorder = recorder;
  if (recorder != nullptr) {
    reading.readable = recorder->GetDiscState(&reading.status, &reading.capacity) == burnkit::S_OK;
    if (!reading.readable) reading.status = reading.capacity = 0;
  }
  pause_.EndPass();
  std::lock_guard lock(reading_lock);
  const bool same_recorder = last_.recorder == recorder;
  const bool changed = same_recorder && !(last_ == reading);
  last_ = reading;
  return changed ? PollOutcome::kChanged : PollOutcome::kUnchanged;
}

RecorderMediaReading RecorderMediaPoll::LastReading() const {
  std::lock_guard lock(reading_lock);
  return last_;
}

}  // namespace tonecast::cdaudio
