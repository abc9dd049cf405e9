#pragma once
// The rip panel's disc handling without its window: loading the disc of the chosen
// drive into the track list, the disc poll that notices a disc arriving or leaving,
// and the one-shot load timer that loads an arrived disc. The front end owns the
// timers: it runs PollPass() on a worker thread every second while the panel is
// shown, and calls LoadTimerFired() on its own thread when the load timer armed
// through DiscPollTimers runs out.
//
// Threads: the poll worker and the front end's thread share the marks (atomics) and
// the disc state (disc_lock_); the track list has its own lock. At most one poll
// pass runs at a time.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/cdaudio/CdDrives.h"
#include "app/cdaudio/DiscInfo.h"
#include "app/cdaudio/DiscNamesOrder.h"
#include "app/cdaudio/DiscToc.h"
#include "app/cdaudio/RipTrackModel.h"

namespace tonecast::cdaudio {

inline constexpr std::chrono::milliseconds kLoadDelay{1000};

class DiscPollTimers {
 public:
  virtual ~DiscPollTimers() = default;
  virtual void ArmLoadTimer(std::chrono::milliseconds delay) = 0;
  virtual void CancelLoadTimer() = 0;
};

// What the panel shows beside the list, as one copy.
struct DiscPanelView {
  int selected_drive = -1;
  std::string current_root;  // "" before a drive was loaded
  bool no_disc = true;
  uint32_t disc_id = 0;
  DiscInfo names;
};

class DiscLoader {
 public:
  using TocReader = std::function<std::optional<DiscToc>(const CdDrive&)>;
  using CdTextReader = std::function<std::optional<DiscInfo>(const CdDrive&)>;
  using RemoteNames = std::function<std::optional<DiscInfo>(const CdDrive&, const std::vector<TocEntry>&)>;

  DiscLoader(RipTrackModel& model, DiscPollTimers& timers);

  // Configuration, set before use from the front end's thread.
  void SetDrives(std::vector<CdDrive> drives) { drives_ = std::move(drives); }
  void SetProfile(const RipProfileValues& profile) { profile_ = profile; }
  void SetCacheFolder(std::filesystem::path folder) { cache_folder_ = std::move(folder); }
  void SetNamesOrder(int cddborder) { names_order_ = cddborder; }
  void SetTocReader(TocReader reader) { read_toc_ = std::move(reader); }
  void SetCdTextReader(CdTextReader reader) { read_cd_text_ = std::move(reader); }
  void SetRemoteNames(RemoteNames remote) { remote_names_ = std::move(remote); }

  const std::vector<CdDrive>& drives() const { return drives_; }

  // Load disc: fills the track list from the drive at `index`. True when the drive
  // holds a disc (a disc of data tracks only gives no rows).
  bool LoadDrive(int index);
  // One pass of the poll worker; false when another pass is still running.
  bool PollPass();
  // The load timer ran out: loads the first drive holding a disc.
  void LoadTimerFired();

  DiscPanelView View() const;
  // The names after the user or a look-up changed them.
  void SetNames(const DiscInfo& names);

 private:
  // Reads names and builds the rows of `drive`; true when it holds a disc.
  bool BuildRows(const CdDrive& drive, int index);
  void ClearDisc();

  RipTrackModel& model_;
  DiscPollTimers& timers_;
  std::vector<CdDrive> drives_;
  RipProfileValues profile_;
  std::filesystem::path cache_folder_;
  int names_order_ = 0;
  TocReader read_toc_;
  CdTextReader read_cd_text_;
  RemoteNames remote_names_;

  std::atomic<bool> manual_load_{false};    // the next poll pass skips its tick
  std::atomic<bool> arrival_noted_{false};  // a disc arrival is waiting for or got its load
  std::atomic<bool> polling_{false};        // a poll pass runs

  mutable std::mutex disc_lock_;  // guards view_
  DiscPanelView view_;
};

}  // namespace tonecast::cdaudio
