#include "app/cdaudio/DiscLoader.h"

#include "app/cdaudio/DiscCache.h"
#include "app/cdaudio/DiscId.h"
#include "app/cdaudio/DriveControl.h"

namespace tonecast::cdaudio {

DiscLoader::DiscLoader(RipTrackModel& model, DiscPollTimers& timers)
    : model_(model),
      timers_(timers),
      read_toc_([](const CdDrive& drive) -> std::optional<DiscToc> {
        // An open tray or an empty drive is told without spinning anything up.
        const DriveState state = ReadDriveState(drive);
        if (state == DriveState::kNoDisc || state == DriveState::kTrayOpen) return std::nullopt;
        return ReadDiscToc(drive.device);
      }),
      read_cd_text_([](const CdDrive& drive) { return ReadCdTextNames(drive.device); }) {}

void DiscLoader::ClearDisc() {
  model_.Clear();
  std::lock_guard lock(disc_lock_);
  view_.names.Clear();
  view_.disc_id = 0;
}

bool DiscLoader::BuildRows(const CdDrive& drive, int index) {
  const std::optional<DiscToc> toc = read_toc_(drive);
  {
    std::lock_guard lock(disc_lock_);
    view_.current_root = drive.RootPath();
    view_.no_disc = !toc.has_value();
  }
  if (!toc) return false;
  const std::vector<TocEntry> positions = PositionList(*toc);
  const uint32_t disc_id = ComputeDiscId(positions);
  NamesSources sources;
  if (!cache_folder_.empty()) {
    sources.local = [&]() -> std::optional<DiscInfo> {
      DiscInfo cached;
      if (!ReadDiscCache(cache_folder_, disc_id, cached)) return std::nullopt;
      return cached;
    };
  }
  if (read_cd_text_) sources.cd_text = [&] { return read_cd_text_(drive); };
  if (remote_names_) sources.remote = [&] { return remote_names_(drive, positions); };
  const DiscInfo names = FirstNames(names_order_, sources).value_or(DiscInfo{});
  model_.Load(*toc, names, drive.RootPath(), profile_);
  std::lock_guard lock(disc_lock_);
  view_.disc_id = disc_id;
  view_.names = names;
  view_.selected_drive = index;
  return true;
}

bool DiscLoader::LoadDrive(int index) {
  manual_load_ = true;
  ClearDisc();
  if (index < 0 || index >= static_cast<int>(drives_.size())) return false;
  {
    std::lock_guard lock(disc_lock_);
    view_.selected_drive = index;
  }
  const bool disc = BuildRows(drives_[static_cast<std::size_t>(index)], index);
  // The disc is loaded: the poll must not take it for a new arrival.
  if (disc) arrival_noted_ = true;
  return disc;
}

bool DiscLoader::PollPass() {
  if (polling_.exchange(true)) return false;
  if (manual_load_.exchange(false)) {
    polling_ = false;
    return true;
  }
  int selected = -1;
  {
    std::lock_guard lock(disc_lock_);
    selected = view_.selected_drive;
  }
  for (int index = 0; index < static_cast<int>(drives_.size()); ++index) {
    const bool disc = read_toc_(drives_[static_cast<std::size_t>(index)]).has_value();
    if (disc && !arrival_noted_.exchange(true)) {
      timers_.ArmLoadTimer(kLoadDelay);
      break;
    }
    if (!disc && index == selected) {
      // Only the change from a disc to none empties the list and re-opens the
      // arrival mark; a drive that stays empty must not re-arm the load timer
      // for a disc elsewhere on every tick.
      bool had_disc = false;
      {
        std::lock_guard lock(disc_lock_);
        had_disc = !view_.no_disc;
        view_.no_disc = true;
      }
      if (had_disc) {
        ClearDisc();
        arrival_noted_ = false;
      }
    }
  }
  polling_ = false;
  return true;
}

void DiscLoader::LoadTimerFired() {
  timers_.CancelLoadTimer();
  for (int index = 0; index < static_cast<int>(drives_.size()); ++index) {
    if (BuildRows(drives_[static_cast<std::size_t>(index)], index)) return;
  }
  // The arrived disc could not be read (gone again, or still spinning up): the
  // next pass that finds one arms the timer again instead of taking it as loaded.
  arrival_noted_ = false;
}

DiscPanelView DiscLoader::View() const {
  std::lock_guard lock(disc_lock_);
  return view_;
}

void DiscLoader::SetNames(const DiscInfo& names) {
  model_.ApplyTitles(names);
  std::lock_guard lock(disc_lock_);
  view_.names = names;
}

}  // namespace tonecast::cdaudio
