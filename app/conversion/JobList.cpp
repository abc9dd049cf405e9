/*
 * Keeps the conversion rows and their jobs behind rows_lock_, probing sources outside it and
 * calling the observer only after the lock is released. MakeRow builds a row (probe, a clone of
 * the current profile, the media tags), and InsertRow fills its target text and places it; cue
 * sheets expand into one row per audio track. Profile changes re-clone per row and rebuild each
 * target under the lock, then report the changed cells. Rows leave the vector under the lock, but
 * their jobs are destroyed only after it is released, since destroying a job may stop its
 * converter. The scheduler reaches the rows through LockedRows, which owns the lock for its
 * lifetime.
 */
#include "app/conversion/JobList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <system_error>

#include "app/cdaudio/CueParseErrorText.h"
#include "app/cdaudio/CueSheet.h"
#include "app/cdaudio/CueTrack.h"
#include "app/conversion/MediaFileTypes.h"
#include "app/conversion/MediaProbe.h"

namespace tonecast::conversion {
namespace {

// The statuses AnyJobActive and AnySelectedActive treat as active: encoding, paused, or a paused
// job queued to resume. Waiting is added only when a caller asks for it.
bool IsActive(JobStatus status) {
  return status == JobStatus::kEncoding || status == JobStatus::kPaused ||
         status == JobStatus::kPending;
}

// Strips spaces and tabs at both ends only, so "  a b\t" gives "a b" and an all-blank text gives
// an empty string.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// "%d%%" of twice the volume, rounded up to a multiple of 25 (50 -> "100%").
std::string VolumeFactorText(int volume) {
  // Negative volumes count as 0. Worked: 50 doubles to 100 and (100+24)/25*25 = 100; 51 doubles to
  // 102 and (126/25)*25 = 125; 0 gives "0%".
  const int doubled = std::max(0, volume) * 2;
  const int rounded = (doubled + 24) / 25 * 25;
  return std::to_string(rounded) + "%";
}

}  // namespace

JobList::JobList(TextLookup texts) : texts_(std::move(texts)) {}

JobList::~JobList() {
  // Jobs stop their converters as they go; that must not happen under the lock,
  // whose holder an exit callback might be waiting for.
  std::vector<RowData> rows;
  {
    std::lock_guard lock(rows_lock_);
    // rows is declared outside this block, so the swapped-out jobs are destroyed at function exit,
    // after the guard has released the lock.
    rows.swap(rows_);
  }
}

void JobList::SetCurrentProfile(const config::Profile& profile) {
  // Cloned before the lock is taken; inside it, only the pointer moves.
  std::unique_ptr<config::Profile> copy = profile.Clone();
  std::vector<int> adopted;
  {
    std::lock_guard lock(rows_lock_);
    current_profile_ = std::move(copy);
    // Files handed over at start-up may join before the profiles have loaded; such
    // rows would show no target and could not convert, so they take the first
    // profile that becomes current.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      RowData& row = rows_[i];
      // Only rows that have no profile yet adopt this one. Rows that already have a profile keep
      // it, so a later current profile never overwrites them.
      if (row.job->profile != nullptr) continue;
      row.job->profile = profile.Clone();
      // The fresh clone gets this row's own tags before the target text is rebuilt from it.
      HandTagsToProfile(row.job->media.tags, *row.job->profile);
      RefreshTargetLocked(row);
      adopted.push_back(static_cast<int>(i));
    }
  }
  // The cell notices wait until the lock is released, as the observer's contract requires.
  for (int row : adopted) NotifyCells(row, JobColumn::kTarget);
}

void JobList::SetStatusSink(StatusSink* sink) { status_sink_ = sink; }
void JobList::SetMessagePump(std::function<void()> pump) { message_pump_ = std::move(pump); }
void JobList::SetObserver(JobListObserver* observer) { observer_ = observer; }

void JobList::ShowStatus(std::string text) {
  if (status_sink_ != nullptr) status_sink_->ShowStatus(std::move(text));
}

void JobList::NotifyCells(int row, JobColumn column) {
  if (observer_ != nullptr) observer_->CellChanged(row, column);
}

JobList::RowData JobList::MakeRow(const std::string& source, const std::string& name,
                              bool tags_only_when_probed) {
  auto job = std::make_unique<Job>();
  job->source_path = source;
  // Probing runs before any lock is taken. A failed probe still gives a row, marked kUnknownFile.
  const bool probed = ProbeMedia(source, job->media);
  job->status = probed ? JobStatus::kIdle : JobStatus::kUnknownFile;
  {
    std::lock_guard lock(rows_lock_);
    // current_profile_ may be replaced concurrently, so only the clone is made under the lock.
    // Without a current profile the job has none, and SetCurrentProfile adopts it later.
    if (current_profile_ != nullptr) job->profile = current_profile_->Clone();
  }
  // With tags_only_when_probed set (cue tracks), a track that failed to probe keeps the profile's
  // values untouched. Plain files get their tags handed over either way.
  if (job->profile != nullptr && (probed || !tags_only_when_probed)) {
    HandTagsToProfile(job->media.tags, *job->profile);
  }
  RowData row;
  row.name = name;
  row.duration = RowDurationText(job->media);
  row.type = RowTypeFromPath(source);
  row.job = std::move(job);
  return row;
}

int JobList::InsertRow(RowData row, int position) {
  int index = 0;
  {
    std::lock_guard lock(rows_lock_);
    const int count = static_cast<int>(rows_.size());
    // A negative position or one past the end appends. With 3 rows, positions -1, 3 and 5 all give
    // index 3.
    index = position < 0 || position > count ? count : position;
    // The target is computed under the lock before insertion, since it reads the job's profile.
    RefreshTargetLocked(row);
    rows_.insert(rows_.begin() + index, std::move(row));
  }
  // The observer hears of the insert only after the lock is released, and with the final index.
  if (observer_ != nullptr) observer_->RowInserted(index);
  return index;
}

int JobList::AddFile(const std::string& path, int position) {
  // Cue sheets go to AddCueSheet, which always appends and ignores position.
  if (cdaudio::HasCueExtension(path)) return AddCueSheet(path);
  try {
    return InsertRow(MakeRow(path, RowNameFromPath(path), false), position);
  } catch (const std::exception&) {
    return -1;
  }
}

int JobList::AddCueSheet(const std::string& path) {
  std::unique_ptr<cdaudio::CueSheet> sheet;
  // A sheet that cannot be parsed shows no message in the window; its parse errors
  // still reach standard error, its remarks go nowhere.
  cdaudio::CueParseError error;
  const cdaudio::CueMessages messages{cdaudio::CueMessages::Discard().out, &error};
  // On a nonzero parse result, whatever sheet was produced is freed and nothing is added.
  if (cdaudio::ParseCueSheet(path, sheet, messages) != 0) {
    std::cerr << cdaudio::CueParseErrorText(path, error) << "\n";
    cdaudio::FreeCueSheet(sheet);
    return -1;
  }
  int first_row = -1;
  // Track numbers run from 1 while tracks is indexed from 0, so track N is tracks[N-1]. The source
  // string carries the 1-based number.
  for (int32_t position = 1; position <= sheet->track_count; ++position) {
    // Data tracks keep their place in the numbering but are no entries.
    if (!sheet->tracks[static_cast<std::size_t>(position - 1)].is_audio) continue;
    const std::string source = cdaudio::MakeCueTrackSource(path, position);
    ShowStatus("Add " + source + "...");
    // A failure on one track stops the expansion but keeps the rows already added, and first_row
    // still names the first of them.
    try {
      const std::string& title = sheet->tracks[static_cast<std::size_t>(position - 1)].title;
      const int row = InsertRow(MakeRow(source, title, true), -1);
      if (first_row < 0) first_row = row;
    } catch (const std::exception&) {
      break;
    }
    // The pump runs between inserts, when the lock is not held.
    if (message_pump_) message_pump_();
  }
  ShowStatus("Load Finished!");
  cdaudio::FreeCueSheet(sheet);
  return first_row;
}

// Only builds rows: it touches neither the vector nor the observer, so it may run off the owner's
// thread. The lock is taken only briefly, inside MakeRow, for the profile clone.
JobList::PreparedRows JobList::PrepareRows(const std::string& path) {
  PreparedRows prepared;
  try {
    if (!cdaudio::HasCueExtension(path)) {
      prepared.rows.push_back(MakeRow(path, RowNameFromPath(path), false));
      // A plain file gives one row, or none if MakeRow throws.
      return prepared;
    }
    std::unique_ptr<cdaudio::CueSheet> sheet;
    cdaudio::CueParseError error;
    const cdaudio::CueMessages messages{cdaudio::CueMessages::Discard().out, &error};
    // On a parse error no rows are prepared; the sheet is still freed below.
    if (cdaudio::ParseCueSheet(path, sheet, messages) != 0) {
      std::cerr << cdaudio::CueParseErrorText(path, error) << "\n";
    } else {
      for (int32_t position = 1; position <= sheet->track_count; ++position) {
        // Data tracks keep their place in the numbering but are no entries.
        if (!sheet->tracks[static_cast<std::size_t>(position - 1)].is_audio) continue;
        const std::string& title = sheet->tracks[static_cast<std::size_t>(position - 1)].title;
        prepared.rows.push_back(MakeRow(cdaudio::MakeCueTrackSource(path, position), title, true));
      }
    }
    cdaudio::FreeCueSheet(sheet);
  } catch (const std::exception&) {
    // what was prepared before the failure is still added
  }
  return prepared;
}

// Appends in the prepared order, and each InsertRow notifies the observer separately. Returns -1
// for an empty set.
int JobList::InsertPrepared(PreparedRows prepared) {
  int first_row = -1;
  for (RowData& row : prepared.rows) {
    const int inserted = InsertRow(std::move(row), -1);
    if (first_row < 0) first_row = inserted;
  }
  return first_row;
}

std::vector<std::string> JobList::FolderFiles(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  std::error_code error;
  // A folder that cannot be opened gives an empty list.
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return files;
  for (const std::filesystem::directory_entry& entry : entries) {
    // An entry whose type check fails is skipped, because is_regular_file reports false on error.
    // The extension is matched on the file name alone.
    if (entry.is_regular_file(error) && HasAddFolderExtension(entry.path().filename().string())) {
      files.push_back(entry.path().string());
    }
  }
  return files;
}

std::vector<std::string> JobList::DroppableFiles(std::span<const std::string> paths) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    std::error_code error;
    // status follows symbolic links, so a link to a file is kept and a link to a folder is not. A
    // path whose status cannot be read is dropped.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_directory(status)) files.push_back(path);
  }
  return files;
}

int JobList::AddFolder(const std::filesystem::path& folder) {
  int added = 0;
  for (const std::string& file : FolderFiles(folder)) {
    // Rows are counted by the change in RowCount around each AddFile, whose return value is a row
    // index. A cue sheet adding several tracks counts them all, and a failed file counts 0.
    const int before = RowCount();
    AddFile(file, -1);
    added += RowCount() - before;
  }
  return added;
}


int JobList::RemoveSelected() {
  std::vector<RowData> removed;
  std::vector<int> removed_rows;
  {
    std::lock_guard lock(rows_lock_);
    // From the end, so that every reported index is the row's index at its removal.
    for (int i = static_cast<int>(rows_.size()) - 1; i >= 0; --i) {
      if (!rows_[static_cast<std::size_t>(i)].selected) continue;
      // The row is moved out whole, so its job and any converter live on in removed until after
      // the lock is released.
      removed.push_back(std::move(rows_[static_cast<std::size_t>(i)]));
      rows_.erase(rows_.begin() + i);
      removed_rows.push_back(i);
    }
  }
  if (observer_ != nullptr) {
    // Indices go out in descending order: with rows 1 and 3 selected, 3 is reported and then 1,
    // each still valid for a view that removes them one by one.
    for (int row : removed_rows) observer_->RowRemoved(row);
  }
  // Destroying a job stops its running converter (0xffff) outside the lock.
  removed.clear();
  return static_cast<int>(removed_rows.size());
}

void JobList::CheckAll() {
  const int count = RowCount();
  // Goes through SetChecked, taking the lock once per row and notifying each row's check cell.
  for (int row = 0; row < count; ++row) SetChecked(row, true);
}

void JobList::UncheckAll() {
  const int count = RowCount();
  for (int row = 0; row < count; ++row) SetChecked(row, false);
}

void JobList::SelectAll() {
  const int count = RowCount();
  // Selection changes notify nobody, because SetSelected sends no cell change.
  for (int row = 0; row < count; ++row) SetSelected(row, true);
}

void JobList::UnselectAll() {
  const int count = RowCount();
  for (int row = 0; row < count; ++row) SetSelected(row, false);
}

void JobList::SetChecked(int row, bool checked) {
  {
    std::lock_guard lock(rows_lock_);
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    rows_[static_cast<std::size_t>(row)].checked = checked;
  }
  NotifyCells(row, JobColumn::kCheck);
}

void JobList::SetSelected(int row, bool selected) {
  std::lock_guard lock(rows_lock_);
  // A row out of range is ignored without notice.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  rows_[static_cast<std::size_t>(row)].selected = selected;
}

double JobList::ShowSelectedJob(int row, LogSink* log, StatusSink* status) {
  // The lock is held throughout, including the sink and converter calls below.
  std::lock_guard lock(rows_lock_);
  for (RowData& data : rows_) {
    // Every converter is detached first, so at most one job feeds the log and status views.
    if (data.job->converter == nullptr) continue;
    data.job->converter->AttachLogSink(nullptr);
    data.job->converter->AttachStatusSink(nullptr);
  }
  if (status != nullptr) status->ShowStatus({});
  if (log != nullptr) log->ClearLog();
  // After the views are cleared, a row out of range gives 0.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return 0;
  Job& job = *rows_[static_cast<std::size_t>(row)].job;
  const JobStatus job_status = job.status;
  // An idle, waiting or unknown job leaves the views empty even when it still has a converter from
  // an earlier start.
  if (job.converter != nullptr && job_status != JobStatus::kIdle &&
      job_status != JobStatus::kWaiting && job_status != JobStatus::kUnknownFile) {
    job.converter->AttachStatusSink(status);
    job.converter->AttachLogSink(log);
    job.converter->ReplayLog();
  }
  return job.media.DurationSeconds();
}

void JobList::RefreshStatus(int row) {
  // The count is read under the lock; the notice goes out without it.
  if (row < 0 || row >= RowCount()) return;
  NotifyCells(row, JobColumn::kStatus);
}

void JobList::RefreshTargetLocked(RowData& row) {
  Job& job = *row.job;
  // Called only with rows_lock_ held. output_seconds is refreshed even without a profile, in which
  // case JobDuration gives the media duration.
  row.output_seconds = JobDuration(job);
  if (job.profile == nullptr) {
    row.target.clear();
    job.target_file_name.clear();
    return;
  }
  row.target = RowTargetText(*job.profile);
  // Uses the trimmed row name: " Track 1 " with an extension name of mp3 gives "Track 1.mp3".
  job.target_file_name = Trimmed(row.name) + "." + job.profile->GetExtName();
}

void JobList::RefreshTarget(int row) {
  {
    std::lock_guard lock(rows_lock_);
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    RefreshTargetLocked(rows_[static_cast<std::size_t>(row)]);
  }
  NotifyCells(row, JobColumn::kTarget);
}

void JobList::ChooseProfile(const config::Profile& chosen) {
  std::vector<int> changed;
  {
    std::lock_guard lock(rows_lock_);
    // The choice becomes current even when no row is selected.
    current_profile_ = chosen.Clone();
    const std::string name = chosen.GetName();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      RowData& row = rows_[i];
      if (!row.selected) continue;
      Job& job = *row.job;
      // Rows are matched by profile name only. A selected row whose profile has the same name
      // keeps its own copy, edits and tags included.
      if (job.profile != nullptr && job.profile->GetName() == name) continue;
      job.profile = chosen.Clone();
      HandTagsToProfile(job.media.tags, *job.profile);
      // The Target cell names the profile; leaving it would show the old one.
      RefreshTargetLocked(row);
      changed.push_back(static_cast<int>(i));
    }
  }
  for (int row : changed) NotifyCells(row, JobColumn::kTarget);
}

bool JobList::ConfigureToAll() {
  std::vector<int> changed;
  {
    std::lock_guard lock(rows_lock_);
    // The model is the first selected row in list order. Nothing changes when no row is selected
    // or the model has no profile.
    const auto first = std::find_if(rows_.begin(), rows_.end(), [](const RowData& row) { return row.selected; });
    if (first == rows_.end()) return false;
    const Job& model = *first->job;
    if (model.profile == nullptr) return false;
    // Computed once from the model's volume, so volume 50 gives "100%" for every row.
    const std::string vol_factor = VolumeFactorText(model.volume);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      RowData& row = rows_[i];
      // Every other row is overwritten, whether selected or not and whatever its status.
      if (&row == &*first) continue;
      Job& job = *row.job;
      job.profile = model.profile->Clone();
      job.volume = model.volume;
      for (const char* name : {"ar", "ab", "ac", "acodec"}) {
        job.profile->SetValue(name, model.profile->GetValue(name));
      }
      // Each row gets the model's volume factor, not one from its own earlier volume.
      job.profile->SetValue("vol_factor", vol_factor);
      // The clone carries the model job's title, artist and album; each job keeps
      // its own.
      HandTagsToProfile(job.media.tags, *job.profile);
      RefreshTargetLocked(row);
      changed.push_back(static_cast<int>(i));
    }
  }
  for (int row : changed) NotifyCells(row, JobColumn::kTarget);
  return true;
}

bool JobList::AnyJobActive(bool include_waiting) const {
  std::lock_guard lock(rows_lock_);
  return std::any_of(rows_.begin(), rows_.end(), [&](const RowData& row) {
    const JobStatus status = row.job->status;
    return IsActive(status) || (include_waiting && status == JobStatus::kWaiting);
  });
}

bool JobList::AnySelectedActive() const {
  std::lock_guard lock(rows_lock_);
  return std::any_of(rows_.begin(), rows_.end(),
                     [](const RowData& row) { return row.selected && IsActive(row.job->status); });
}

bool JobList::AnySelectedInProgress() const {
  std::lock_guard lock(rows_lock_);
  return std::any_of(rows_.begin(), rows_.end(), [](const RowData& row) {
    const int status = static_cast<int>(row.job->status.load());
    // Compares the numeric status: 1 to 4 are encoding, waiting, paused and pending. Completed,
    // aborted, unknown, aborted-while-paused and failed (-1) fall outside.
    return row.selected && status >= 1 && status <= 4;
  });
}

int JobList::FindRow(const ConverterProcess* converter) const {
  // Rows without a converter hold null too, so without this check null would match the first of
  // them.
  if (converter == nullptr) return -1;
  std::lock_guard lock(rows_lock_);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].job->converter.get() == converter) return static_cast<int>(i);
  }
  return -1;
}

int JobList::RowCount() const {
  std::lock_guard lock(rows_lock_);
  return static_cast<int>(rows_.size());
}

JobRowView JobList::Row(int row) const {
  std::lock_guard lock(rows_lock_);
  JobRowView view;
  if (row < 0 || row >= static_cast<int>(rows_.size())) return view;
  const RowData& data = rows_[static_cast<std::size_t>(row)];
  view.checked = data.checked;
  view.selected = data.selected;
  view.source_path = data.job->source_path;
  view.name = data.name;
  view.duration = data.duration;
  view.type = data.type;
  view.target = data.target;
  // Uses the kept output_seconds rather than JobDuration, so no profile arguments are read on each
  // redraw.
  view.status = MakeStatusCell(data.job->status, ProgressPercentOf(*data.job, data.output_seconds), texts_);
  return view;
}

// The LockedRows accessors do no bounds checks, so callers must keep 0 <= row < Count().
int JobList::LockedRows::Count() const { return static_cast<int>(rows_->size()); }
Job& JobList::LockedRows::JobAt(int row) const { return *(*rows_)[static_cast<std::size_t>(row)].job; }
bool JobList::LockedRows::Checked(int row) const { return (*rows_)[static_cast<std::size_t>(row)].checked; }
bool JobList::LockedRows::Selected(int row) const { return (*rows_)[static_cast<std::size_t>(row)].selected; }
double JobList::LockedRows::OutputSeconds(int row) const {
  return (*rows_)[static_cast<std::size_t>(row)].output_seconds;
}
void JobList::LockedRows::SelectOnly(int row) const {
  // Clears every other row's selection in the same pass, under the lock the LockedRows object
  // holds.
  for (std::size_t i = 0; i < rows_->size(); ++i) (*rows_)[i].selected = static_cast<int>(i) == row;
}

std::optional<JobList::LockedRows> JobList::TryLockRows() {
  // try_to_lock never blocks: if any thread holds rows_lock_, the caller gets nullopt instead.
  std::unique_lock lock(rows_lock_, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  // The unique_lock moves into LockedRows, so the lock stays held until that object is destroyed.
  return LockedRows(std::move(lock), rows_);
}

// The blocking variant, which waits for the lock; it is held for the returned object's lifetime.
JobList::LockedRows JobList::LockRows() { return LockedRows(std::unique_lock(rows_lock_), rows_); }

}  // namespace tonecast::conversion
