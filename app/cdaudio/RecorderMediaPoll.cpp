/*
 * Implements the media poll: a worker loop wakes each period or on request, reads the watched
 * recorder with the lock released, and reports when the reading differs from the last one or a
 * report was asked for. Watch and Pause wait on in_pass_ through pass_done_, so the recorder
 * cannot change under a pass in flight.
 */
#include "app/cdaudio/RecorderMediaPoll.h"

#include "burnkit/BurnResult.h"

namespace tonecast::cdaudio {
namespace {

constexpr int kMaxSpeeds = 100;
// Integer division, so a speed of 7056 becomes factor 40 and a speed of 7000 becomes 39.
constexpr uint32_t kBytesPerSpeedFactor = 176;

}  // namespace

RecorderMedia ReadRecorderDisc(burnkit::ICdRecorder* recorder) {
  RecorderMedia media;
  if (recorder == nullptr) return media;
  int32_t profile = 0;
  if (recorder->GetCurrentProfile(&profile) == burnkit::S_OK) media.profile = profile;
  media.state_known = recorder->GetDiscState(&media.status, &media.capacity) == burnkit::S_OK;
  // Zeroed on failure, so two failed readings compare equal in SameDisc whatever the call left in
  // them.
  if (!media.state_known) {
    media.status = 0;
    media.capacity = 0;
  }
  return media;
}

std::vector<int> ReadWriteSpeedFactors(burnkit::ICdRecorder* recorder) {
  std::vector<int> factors;
  burnkit::CBurnerScsi* scsi = nullptr;
  if (recorder == nullptr || recorder->GetScsi(&scsi) != burnkit::S_OK || scsi == nullptr) return factors;
  uint32_t speeds[kMaxSpeeds] = {};
  const int32_t count = scsi->GetWriteSpeeds(speeds, kMaxSpeeds);
  // Stops at count or at kMaxSpeeds, whichever is less; a negative count gives no speeds.
  for (int32_t i = 0; i < count && i < kMaxSpeeds; ++i) {
    factors.push_back(static_cast<int>(speeds[i] / kBytesPerSpeedFactor));
  }
  return factors;
}

int32_t RecorderDeviceChange(const platform::MediaChange& change, char letter) {
  const char changed = burnkit::LetterForDevice(change.device.c_str());
  burnkit::DeviceBroadcast header{burnkit::kDeviceTypeVolume, 0, burnkit::kVolumeFlagMedia};
  // A drive letter 'C' sets bit 2 (mask 4); a device whose letter is not in A to Z leaves the mask
  // at 0.
  if (changed >= 'A' && changed <= 'Z') header.unitMask = 1u << (changed - 'A');
  const uint32_t event = change.medium_present ? burnkit::kDeviceArrival : burnkit::kDeviceRemoveComplete;
  return burnkit::IsDeviceChange(event, &header, letter);
}

RecorderMediaPoll::RecorderMediaPoll(std::chrono::milliseconds period, Report report)
    : period_(period), report_(std::move(report)) {
  worker_ = std::thread([this] { Loop(); });
}

RecorderMediaPoll::~RecorderMediaPoll() {
  {
    std::lock_guard guard(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();  // the worker never waits for anyone: a pass ends on its own
}

uint64_t RecorderMediaPoll::Watch(burnkit::ICdRecorder* recorder) {
  std::unique_lock guard(lock_);
  pass_done_.wait(guard, [this] { return !in_pass_; });
  recorder_ = recorder;
  last_.reset();
  report_next_ = true;
  read_now_ = true;
  const uint64_t watch = ++watch_;
  guard.unlock();
  wake_.notify_all();
  return watch;
}

void RecorderMediaPoll::ReadNow() {
  {
    std::lock_guard guard(lock_);
    report_next_ = true;
    read_now_ = true;
  }
  wake_.notify_all();
}

void RecorderMediaPoll::Pause() {
  std::unique_lock guard(lock_);
  ++pauses_;
  pass_done_.wait(guard, [this] { return !in_pass_; });
}

void RecorderMediaPoll::Resume() {
  {
    std::lock_guard guard(lock_);
    // A Resume with no Pause is ignored. With nested pauses, only the Resume that brings the count
    // to zero asks for a read.
    if (pauses_ == 0 || --pauses_ > 0) return;
    // Whatever the burn or erase did to the disc, the front end hears of it.
    report_next_ = true;
    read_now_ = true;
  }
  wake_.notify_all();
}

bool RecorderMediaPoll::Paused() const {
  std::lock_guard guard(lock_);
  return pauses_ > 0;
}

void RecorderMediaPoll::Loop() {
  std::unique_lock guard(lock_);
  while (!stop_) {
    // Also returns on timeout, so a pass runs every period even without ReadNow.
    wake_.wait_for(guard, period_, [this] { return stop_ || read_now_; });
    if (stop_) break;
    read_now_ = false;
    // A skipped pass still clears read_now_ but keeps report_next_, so a ReadNow made during a
    // pause makes the next real pass report.
    if (pauses_ > 0 || recorder_ == nullptr) continue;
    burnkit::ICdRecorder* recorder = recorder_;
    const uint64_t watch = watch_;
    const bool forced = report_next_;  // a ReadNow during the pass asks for the next one
    report_next_ = false;
    in_pass_ = true;
    // Released while the drive is read, so ReadNow and Paused never wait for the drive.
    guard.unlock();
    RecorderMedia media = ReadRecorderDisc(recorder);
    guard.lock();
    // Watch and Pause wait for this pass, so recorder_ and watch_ are still ours.
    const bool report = forced || !last_.has_value() || !last_->SameDisc(media);
    last_ = media;
    if (report) {
      guard.unlock();
      // Speeds are read only for a report, so last_ holds none; SameDisc ignores them anyway.
      media.speed_factors = ReadWriteSpeedFactors(recorder);
      report_(watch, media);
      guard.lock();
    }
    in_pass_ = false;
    pass_done_.notify_all();
  }
}

}  // namespace tonecast::cdaudio
