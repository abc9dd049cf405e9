#pragma once
// The conversion job list without its view: rows with check and selection state,
// each owning a Job, the texts of their cells, and the operations of the media
// list panel. A view observes it (JobListObserver) and draws what Row() returns.
//
// Threads: rows_lock_ guards the rows and the current profile. Structural changes
// (adding, removing) and observer calls come from the owner's thread (the GUI
// thread); the scheduler takes the lock with TryLockRows and works on the jobs
// while it holds it. Probing runs outside the lock, so adding many files does not
// hold up the scheduler, and may run on a worker (PrepareRows). Job statuses are
// atomic (Job.h).
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/config/Profile.h"
#include "app/conversion/ConverterSinks.h"
#include "app/conversion/Job.h"
#include "app/conversion/JobRowText.h"

namespace tonecast::conversion {

enum class JobColumn { kCheck = 0, kName = 1, kDuration = 2, kType = 3, kTarget = 4, kStatus = 5 };

// Told about changes after they are made, on the owner's thread, without the list's
// lock held.
class JobListObserver {
 public:
  virtual ~JobListObserver() = default;
  virtual void RowInserted(int /*row*/) {}
  virtual void RowRemoved(int /*row*/) {}
  virtual void CellChanged(int /*row*/, JobColumn /*column*/) {}
};

// A copy of what one row shows.
struct JobRowView {
  bool checked = false;
  bool selected = false;
  std::string source_path;
  std::string name;
  std::string duration;
  std::string type;
  std::string target;
  StatusCell status;
};

class JobList {
 private:
  struct RowData {
    std::unique_ptr<Job> job;
    bool checked = true;
    bool selected = false;
    std::string name;
    std::string duration;
    std::string type;
    std::string target;
    double output_seconds = 0;  // JobDuration, kept current with the profile and media
  };

 public:
  explicit JobList(TextLookup texts = BuiltinTextLookup());
  ~JobList();
  JobList(const JobList&) = delete;
  JobList& operator=(const JobList&) = delete;

  // The profile later AddFile calls clone for their jobs.
  void SetCurrentProfile(const config::Profile& profile);
  // Where "Add ..." and "Load Finished!" go while a cue sheet is expanded (the main
  // window's status label); may be null.
  void SetStatusSink(StatusSink* sink);
  // Run after each cue track so that the window stays responsive.
  void SetMessagePump(std::function<void()> pump);
  void SetObserver(JobListObserver* observer);

  // Adds one file, or every track of a cue sheet ("SHEET.cue|N" sources, named by
  // their titles, at the end of the list). position -1 or beyond the end appends.
  // Returns the row of the (first) added job; -1 when nothing was added.
  int AddFile(const std::string& path, int position = -1);
  // The folder's files with one of the folder extensions, in the order the file
  // system lists them; no sub-folders. Returns the number of rows added.
  int AddFolder(const std::filesystem::path& folder);

  // Adding in two steps, so that probing (the slow part) can run on a worker:
  // PrepareRows probes a file, or every track of a cue sheet, on any thread;
  // InsertPrepared appends the rows on the owner's thread and returns the first
  // one's row (-1 when there was nothing to add).
  struct PreparedRows {
    std::vector<RowData> rows;
  };
  PreparedRows PrepareRows(const std::string& path);
  int InsertPrepared(PreparedRows prepared);
  // What AddFolder adds: the folder's files with one of the folder extensions, in
  // the order the file system lists them.
  static std::vector<std::string> FolderFiles(const std::filesystem::path& folder);
  // What DropPaths adds: the paths that exist and are no folders.
  static std::vector<std::string> DroppableFiles(std::span<const std::string> paths);

  // Deletes the selected rows; a running converter is stopped with 0xffff.
  // Returns the number of rows deleted.
  int RemoveSelected();
  void CheckAll();
  void UncheckAll();
  void SelectAll();
  void UnselectAll();
  void SetChecked(int row, bool checked);
  void SetSelected(int row, bool selected);

  // Selecting a row: every job's converter lets go of the status and log views,
  // both are cleared, and the selected job's converter takes them again when it
  // has one and its status is not 0, 2 or 7, replaying its log. Returns the job's
  // duration in seconds for the player panel (0 for a row out of range).
  double ShowSelectedJob(int row, LogSink* log, StatusSink* status);

  void RefreshStatus(int row);
  void RefreshTarget(int row);

  // The side bar's choice: it becomes the current profile, and every selected job
  // whose profile has another name gets a Clone of it with its own tags.
  void ChooseProfile(const config::Profile& chosen);
  // From the first selected job to every other job: a Clone of its profile, its
  // volume, its "ar", "ab", "ac" and "acodec" values and "vol_factor". False when
  // no job is selected.
  bool ConfigureToAll();

  // Is any job encoding, paused or pending (or, if asked, waiting)?
  bool AnyJobActive(bool include_waiting = false) const;
  // Is any selected job encoding, paused or pending?
  bool AnySelectedActive() const;
  // Is any selected job in statuses 1 to 4?
  bool AnySelectedInProgress() const;
  // The row whose job owns converter, or -1.
  int FindRow(const ConverterProcess* converter) const;

  int RowCount() const;
  // A copy of the row's cells; an empty view for a row out of range.
  JobRowView Row(int row) const;

  // The scheduler's access: the rows while rows_lock_ is held.
  class LockedRows {
   public:
    int Count() const;
    Job& JobAt(int row) const;
    bool Checked(int row) const;
    bool Selected(int row) const;
    // The job's JobDuration as the row keeps it.
    double OutputSeconds(int row) const;
    // Makes `row` the only selected row (the scheduler's pick of the job it starts).
    void SelectOnly(int row) const;

   private:
    friend class JobList;
    LockedRows(std::unique_lock<std::mutex> lock, std::vector<RowData>& rows)
        : lock_(std::move(lock)), rows_(&rows) {}
    std::unique_lock<std::mutex> lock_;
    std::vector<RowData>* rows_;
  };
  // None when another thread holds the lock (the scheduler skips that pass).
  std::optional<LockedRows> TryLockRows();
  LockedRows LockRows();

 private:
  // Probes source (outside the lock) and makes its job and row.
  RowData MakeRow(const std::string& source, const std::string& name, bool tags_only_when_probed);
  int InsertRow(RowData row, int position);
  int AddCueSheet(const std::string& path);
  void RefreshTargetLocked(RowData& row);
  void NotifyCells(int row, JobColumn column);
  void ShowStatus(std::string text);

  const TextLookup texts_;
  // Set and used on the owner's thread only.
  StatusSink* status_sink_ = nullptr;
  std::function<void()> message_pump_;
  JobListObserver* observer_ = nullptr;

  mutable std::mutex rows_lock_;
  std::vector<RowData> rows_;                             // guarded by rows_lock_
  std::unique_ptr<config::Profile> current_profile_;  // guarded by rows_lock_
};

}  // namespace tonecast::conversion
