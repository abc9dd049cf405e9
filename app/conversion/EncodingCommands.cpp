// Encode, Pause and Stop: the commands that queue, pause and stop jobs by their
// status. They run on the GUI thread (or the command line's), take the list's lock
// to walk the rows and state_lock for each status change, and ask the user only
// while holding neither.
#include <vector>

#include "app/conversion/EncodingThread.h"

namespace tonecast::conversion {

void EncodingThread::QueueJob(Job& job, bool reencode) {
  const JobStatus status = job.status;
  if (status == JobStatus::kUnknownFile) return;
  // A running job is never queued again (it would be converted twice at once) and
  // stays out of the new run's progress: it belongs to the run that started it.
  if (status == JobStatus::kEncoding) return;
  // A pending one stays pending (as Waiting its suspended converter would never be
  // resumed), and is part of the new run.
  if (status == JobStatus::kPending) {
    job.counted = true;
    return;
  }
  const JobStatus target = status == JobStatus::kPaused ? JobStatus::kPending : JobStatus::kWaiting;
  if (!reencode && status == JobStatus::kCompleted) {
    job.counted = true;
    return;
  }
  job.status = target;
  job.counted = true;
}

void EncodingThread::EncodeRows(RowSet which) {
  if (!state_->conversion_active) return;
  {
    std::lock_guard lock(state_->state_lock);
    if (state_->events != nullptr) state_->events->FunctionTabsEnabled(false);
  }
  bool ask = false;
  {
    const JobList::LockedRows rows = list_.LockRows();
    for (int row = 0; row < rows.Count(); ++row) {
      Job& job = rows.JobAt(row);
      job.counted = false;
      const bool in_set = which == RowSet::kTicked ? rows.Checked(row) : rows.Selected(row) && rows.Checked(row);
      if (in_set && job.status == JobStatus::kCompleted) ask = true;
    }
  }
  const bool reencode =
      ask && prompt_.AskYesNo(options_.texts(text_id::kAskReencode), config::MessageKind::kQuestion);
  const JobList::LockedRows rows = list_.LockRows();
  std::lock_guard lock(state_->state_lock);
  for (int row = 0; row < rows.Count(); ++row) {
    const bool in_set = which == RowSet::kTicked ? rows.Checked(row) : rows.Selected(row);
    if (!in_set) continue;
    Job& job = rows.JobAt(row);
    QueueJob(job, reencode);
    state_->NotifyJobLocked(job);
  }
  state_->WakeLocked();
}

void EncodingThread::Encode() { EncodeRows(RowSet::kTicked); }
void EncodingThread::EncodeSelected() { EncodeRows(RowSet::kSelected); }

void EncodingThread::PauseRows(RowSet which) {
  if (!state_->conversion_active) return;
  bool suspend_failed = false;
  {
    const JobList::LockedRows rows = list_.LockRows();
    std::lock_guard lock(state_->state_lock);
    for (int row = 0; row < rows.Count(); ++row) {
      const bool in_set = which == RowSet::kTicked ? rows.Checked(row) : rows.Selected(row);
      if (!in_set) continue;
      Job& job = rows.JobAt(row);
      const JobStatus status = job.status;
      if (status == JobStatus::kEncoding) {
        if (job.converter != nullptr && job.converter->IsRunning()) {
          if (job.converter->Suspend()) {
            job.status = JobStatus::kPaused;
            const auto record = state_->records.find(job.converter.get());
            if (record != state_->records.end()) record->second.running = false;
          } else {
            suspend_failed = true;
          }
        } else {
          job.status = JobStatus::kIdle;  // starting: the pass suspends it once it runs
        }
      } else if (status == JobStatus::kWaiting) {
        job.status = JobStatus::kIdle;
      } else if (status == JobStatus::kPending) {
        job.status = JobStatus::kPaused;
      } else {
        continue;
      }
      state_->NotifyJobLocked(job);
    }
    // A paused converter frees a running slot for the next job.
    state_->WakeLocked();
    if (which == RowSet::kTicked && state_->events != nullptr) state_->events->FunctionTabsEnabled(true);
  }
  if (suspend_failed) {
    prompt_.ShowMessage(options_.texts(text_id::kSuspendUnavailable), config::MessageKind::kPlain);
  }
}

void EncodingThread::Pause() { PauseRows(RowSet::kTicked); }
void EncodingThread::PauseSelected() { PauseRows(RowSet::kSelected); }

void EncodingThread::StopRows(RowSet which) {
  const JobList::LockedRows rows = list_.LockRows();
  std::vector<ConverterProcess*> to_stop;
  {
    std::lock_guard lock(state_->state_lock);
    for (int row = 0; row < rows.Count(); ++row) {
      const bool in_set = which == RowSet::kTicked ? rows.Checked(row) : rows.Selected(row);
      if (!in_set) continue;
      Job& job = rows.JobAt(row);
      switch (job.status.load()) {
        case JobStatus::kEncoding: job.status = JobStatus::kAborted; break;
        case JobStatus::kWaiting: job.status = JobStatus::kIdle; break;
        case JobStatus::kPaused:
        case JobStatus::kPending: job.status = JobStatus::kAbortedWhilePaused; break;
        default: break;
      }
      if (job.converter != nullptr && job.converter->IsRunning()) to_stop.push_back(job.converter.get());
      state_->NotifyJobLocked(job);
    }
  }
  // Outside state_lock: Stop waits for the exit callback, which takes it. The list
  // stays locked, so no job goes away meanwhile.
  for (ConverterProcess* converter : to_stop) converter->Stop(ProcessRunner::kStoppedByUser);
}

bool EncodingThread::Stop() {
  if (!state_->conversion_active) return false;
  {
    std::lock_guard lock(state_->state_lock);
    if (state_->events != nullptr) state_->events->FunctionTabsEnabled(true);
  }
  if (list_.AnyJobActive() &&
      !prompt_.AskYesNo(options_.texts(text_id::kAskStopEncoding), config::MessageKind::kQuestion)) {
    return false;  // the run goes on, and so does its end-of-run action
  }
  {
    std::lock_guard lock(state_->state_lock);
    state_->jobs_started = false;
  }
  StopRows(RowSet::kTicked);
  return true;
}

void EncodingThread::StopSelected() {
  if (!state_->conversion_active) return;
  {
    std::lock_guard lock(state_->state_lock);
    if (state_->events != nullptr) state_->events->FunctionTabsEnabled(true);
  }
  StopRows(RowSet::kSelected);
}

}  // namespace tonecast::conversion
