#pragma once
// A rip: the chosen rows of the rip track list, one after the other, each by a
// converter process of its own reading the row's "<root>TrackNN.cda" source, named
// and placed by the rip naming rules; with pause, resume and stop, the medium
// locked while it runs (when "lockcd" asks for it) and the door opened at the end
// (when "ejectcd" does).
//
// Threads: Start, Pause, Resume and Stop come from one owner thread (the GUI thread
// or the command line); the tracks are ripped on a worker thread of the session,
// which reports through the RipListener and the model. The worker never waits for
// the owner: the re-rip and stop questions are asked on the owner's thread, before
// the worker starts or is told to stop. state_lock_ guards the shared fields.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/cdaudio/RipCommandLine.h"
#include "app/cdaudio/RipNaming.h"
#include "app/cdaudio/RipTrackModel.h"
#include "app/config/SettingsStore.h"
#include "app/config/UserPrompt.h"
#include "app/conversion/OutputNaming.h"

namespace tonecast::cdaudio {

enum class RipMode { kChecked = 0, kSelected = 1 };

struct RipSettings {
  std::string output_root;       // "OutputCDDir"
  bool eject_when_done = false;  // "ejectcd"
  bool lock_while_ripping = false;  // "lockcd"
  conversion::NamingSettings naming;

  static RipSettings Read(const config::SettingsStore& store = config::SettingsStore::Default());
};

enum class RipTrackStatus { kCompleted, kFailed, kSkipped, kAborted };

struct RipTrackOutcome {
  int row = 0;
  int track_number = 0;
  std::string file;  // the output path (complete only when kCompleted)
  RipTrackStatus status = RipTrackStatus::kSkipped;
  std::optional<uint32_t> accuraterip_v1;  // as the converter reported them
  std::optional<uint32_t> accuraterip_v2;
  std::string error;  // the converter's last error line, or why it could not start
};

// What the session reports while it rips. Called on the worker thread (also on the
// owner's thread at a start or stop); must not block on the owner's thread.
class RipListener {
 public:
  virtual ~RipListener() = default;
  virtual void TrackStarted(int /*row*/, const std::string& /*command_text*/) {}
  virtual void TrackProgress(int /*row*/, int /*percent*/) {}
  virtual void LogLine(int /*row*/, std::string_view /*line*/, bool /*error*/) {}
  virtual void TrackFinished(const RipTrackOutcome& /*outcome*/) {}
  virtual void RipEnded(bool /*stopped*/) {}
};

// The drive under the rip. The image stand-ins have nothing to lock or eject.
class RipDriveControl {
 public:
  virtual ~RipDriveControl() = default;
  // 1 when the command was sent, 0 otherwise.
  virtual int LockMedium(bool prevent) = 0;
  virtual void ToggleDoor() = 0;
};

class RipSession {
 public:
  // converter: the xcoder to start.
  RipSession(RipTrackModel& model, RipDriveControl& drive, config::UserPrompt& prompt, RipListener& listener,
             std::filesystem::path converter);
  ~RipSession();  // stops a running rip (without asking) and waits for its worker
  RipSession(const RipSession&) = delete;
  RipSession& operator=(const RipSession&) = delete;

  // Starts a rip of the rows that `mode` chooses, or resumes a paused one (then the
  // other arguments are not used). Rows already ripped are ripped again only when
  // the user says so (asked once). False when a rip runs (not paused).
  bool Start(RipMode mode, const config::Profile& profile, const RipDiscNames& names, const RipSettings& settings);
  bool Resume();
  // Suspends the converter; the current row shows "Pause". False when nothing runs.
  bool Pause();
  // Ends the rip, after asking in mode kChecked; false when the user says No or no
  // rip is under way. The current track is aborted and leaves no file.
  bool Stop();

  bool IsActive() const;  // running or paused
  bool IsPaused() const;
  // Waits until the rip has ended; false on time-out.
  bool WaitUntilEnded(std::chrono::milliseconds timeout) const;
  // The outcome of every chosen row of the last (or current) rip, in row order.
  std::vector<RipTrackOutcome> Outcomes() const;

 private:
  class TrackConverter;
  struct Plan {
    RipMode mode = RipMode::kChecked;
    std::vector<int> rows;  // in row order, skipped ones included
    std::vector<bool> skip;
    RipEncoding encoding;
    RipDiscNames names;
    RipSettings settings;
    bool locked = false;
  };

  void RunWorker();
  RipTrackOutcome RipRow(int row);
  void EndRip(bool stopped);
  void JoinWorker();

  RipTrackModel& model_;
  RipDriveControl& drive_;
  config::UserPrompt& prompt_;
  RipListener& listener_;
  const std::filesystem::path converter_;

  Plan plan_;  // written by Start on the owner's thread before the worker starts, then read-only
  std::thread worker_;

  mutable std::mutex state_lock_;  // guards the fields below
  mutable std::condition_variable state_changed_;
  bool active_ = false;
  bool paused_ = false;
  bool stop_requested_ = false;
  int current_row_ = -1;
  TrackConverter* converter_process_ = nullptr;  // the running track's, owned by the worker
  std::vector<RipTrackOutcome> outcomes_;
};

}  // namespace tonecast::cdaudio
