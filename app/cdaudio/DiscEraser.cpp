/*
 * Runs the blanking sequence for a rewritable disc, either directly or on a DiscEraser worker
 * thread, and decides when Erase may be offered. Start hands the sequence to a thread that pauses
 * the media poll while EraseRewritableDisc runs. The thread then publishes the outcome through
 * done_ before it calls the completion callback.
 */
#include "app/cdaudio/DiscEraser.h"

#include "burnkit/BurnResult.h"

namespace tonecast::cdaudio {

namespace {

constexpr int32_t kUnitReadyWaitMs = 400;
constexpr int32_t kArrivalWaitMs = 1500;
// The device-change codes that EraseEnabledAfterDeviceChange tells apart.
constexpr int32_t kArrival = 1;
constexpr int32_t kRemoval = 2;

}  // namespace

std::chrono::milliseconds EraseProgressStep(EraseKind kind) {
  return kind == EraseKind::kFull ? std::chrono::milliseconds(6000) : std::chrono::milliseconds(300);
}

bool EraseRewritableDisc(burnkit::ICdRecorder* recorder, EraseKind kind) {
  if (recorder == nullptr) return false;
  burnkit::CBurnerScsi* scsi = nullptr;
  if (recorder->GetScsi(&scsi) != burnkit::S_OK || scsi == nullptr) return false;
  int32_t write = 0;
  int32_t read = 0;
  // The write speed is set only when the maximum speeds could be read.
  if (recorder->GetMaxSpeeds(&write, &read) == burnkit::S_OK) recorder->SetSpeeds(nullptr, &write);
  recorder->SetWriteParams(0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0);
  scsi->PreventRemoval();
  // The BLANK result is kept, and removal is allowed again whatever it returned.
  const int32_t blanked = recorder->Erase(0, static_cast<int32_t>(kind), 0);
  recorder->WaitReady(kUnitReadyWaitMs);
  scsi->AllowRemoval();
  recorder->WaitReady(kUnitReadyWaitMs);
  scsi->ReZero();
  int32_t status = -1;
  int32_t capacity = 0;
  // Success also needs the state to read back as blank. status starts at -1, so a failed read
  // cannot pass.
  return blanked == 1 && recorder->GetDiscState(&status, &capacity) == burnkit::S_OK && status == 0;
}

bool EraseEnabled(burnkit::ICdRecorder* recorder) { return recorder != nullptr && recorder->IsErasable() == 1; }

bool EraseEnabledAfterDeviceChange(burnkit::ICdRecorder* recorder, int32_t change, bool current) {
  if (change == kRemoval) return false;
  if (change != kArrival || recorder == nullptr) return current;
  // An arrived disc gets time to become ready before IsErasable is asked.
  recorder->WaitReady(kArrivalWaitMs);
  return EraseEnabled(recorder);
}

bool DiscEraser::Start(burnkit::ICdRecorder* recorder, EraseKind kind, std::function<void(bool erased)> done) {
  // done_ starts true, so the first Start passes. The finished previous thread is joined before
  // worker_ is reassigned, since assigning to a joinable std::thread terminates.
  if (!done_.load(std::memory_order_acquire)) return false;
  Wait();
  done_.store(false, std::memory_order_release);
  worker_ = std::thread([this, recorder, kind, done = std::move(done)] {
    {
      // The Hold ends before done_ is set, so the poll resumes before Done() reports the end.
      const MediaPollPause::Hold poll_paused(poll_pause_);
      erased_ = EraseRewritableDisc(recorder, kind);
    }
    done_.store(true, std::memory_order_release);
    if (done) done(erased_);
  });
  return true;
}

void DiscEraser::Wait() {
  if (worker_.joinable()) worker_.join();
}

}  // namespace tonecast::cdaudio
