#include "app/conversion/EncodingThread.h"

#include <algorithm>
#include <set>

#include "app/conversion/ConversionCommand.h"
#include "app/conversion/ConverterCommandLine.h"
#include "app/platform/ProgramPaths.h"

namespace tonecast::conversion {
namespace {

bool InProgress(JobStatus status) {
  const int value = static_cast<int>(status);
  return value >= 1 && value <= 4;
}

JobStatus StatusForExitCode(int exit_code) {
  if (exit_code == 0) return JobStatus::kCompleted;
  if (exit_code == ProcessRunner::kStoppedByUser) return JobStatus::kAborted;
  return JobStatus::kFailed;
}

}  // namespace

void EncodingThread::SharedState::NotifyJobLocked(const Job& job) {
  if (events != nullptr && conversion_active) events->JobChanged(job);
}

int EncodingThread::SharedState::RunningCountLocked() const {
  return static_cast<int>(std::count_if(records.begin(), records.end(),
                                        [](const auto& entry) { return entry.second.running; }));
}

void EncodingThread::SharedState::WakeLocked() {
  wake_requested = true;
  wake_up.notify_all();
}

EncodingThread::EncodingThread(JobList& list, config::UserPrompt& prompt, ConversionEvents& events,
                               EncodingOptions options)
    : list_(list), prompt_(prompt), options_(std::move(options)), state_(std::make_shared<SharedState>()) {
  state_->events = &events;
}

EncodingThread::~EncodingThread() {
  {
    std::lock_guard lock(state_->state_lock);
    state_->stopping = true;
    state_->events = nullptr;
    state_->wake_up.notify_all();
  }
  if (worker_.joinable()) worker_.join();
}

void EncodingThread::Start() {
  if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
}

void EncodingThread::SetLimits(SchedulerLimits limits) {
  limits.max_processes = std::max(1, limits.max_processes);
  limits.max_running_processes = std::max(1, limits.max_running_processes);
  std::lock_guard lock(state_->state_lock);
  state_->limits = limits;
  state_->WakeLocked();
}

SchedulerLimits EncodingThread::Limits() const {
  std::lock_guard lock(state_->state_lock);
  return state_->limits;
}

void EncodingThread::SetConversionActive(bool active) { state_->conversion_active = active; }

void EncodingThread::Wake() {
  std::lock_guard lock(state_->state_lock);
  state_->WakeLocked();
}

int EncodingThread::LiveCount() const {
  std::lock_guard lock(state_->state_lock);
  return state_->LiveCountLocked();
}

int EncodingThread::RunningCount() const {
  std::lock_guard lock(state_->state_lock);
  return state_->RunningCountLocked();
}

bool EncodingThread::JobsStarted() const {
  std::lock_guard lock(state_->state_lock);
  return state_->jobs_started;
}

void EncodingThread::ClearJobsStarted() {
  std::lock_guard lock(state_->state_lock);
  state_->jobs_started = false;
}

void EncodingThread::WaitForWake(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->state_lock);
  state_->wake_up.wait_for(lock, timeout, [&] { return state_->wake_requested || state_->stopping; });
  state_->wake_requested = false;
}

void EncodingThread::Run() {
  for (;;) {
    {
      std::lock_guard lock(state_->state_lock);
      if (state_->stopping) return;
    }
    std::optional<JobList::LockedRows> rows = list_.TryLockRows();
    if (!rows) {
      WaitForWake(options_.busy_retry);
      continue;
    }
    const PassResult pass = RunPass(*rows);
    rows.reset();
    bool run_ended = false;
    ConversionEvents* events = nullptr;
    {
      std::lock_guard lock(state_->state_lock);
      if (pass.folder_message && state_->events != nullptr) {
        state_->events->MessagePosted(*pass.folder_message, config::MessageKind::kError);
      }
      if (state_->LiveCountLocked() == 0 && state_->jobs_started && !pass.selected_in_progress) {
        state_->jobs_started = false;
        run_ended = true;
        events = state_->events;
      }
      if (run_ended && events != nullptr) events->RunEnded();
    }
    WaitForWake(options_.period);
  }
}

EncodingThread::PassResult EncodingThread::RunPass(const JobList::LockedRows& rows) {
  PassResult result;
  bool allow_start = true;
  // Read when the pass first starts a job: most passes start none.
  std::optional<NamingSettings> naming;
  // The row count is read again at every step, as the pass may be long.
  for (int row = 0; row < rows.Count(); ++row) {
    if (!rows.Checked(row)) continue;
    Job& job = rows.JobAt(row);
    if (!allow_start) {
      // Only jobs that were about to start are aborted; running ones go on.
      std::lock_guard lock(state_->state_lock);
      if (job.status == JobStatus::kWaiting) {
        job.status = JobStatus::kAborted;
        state_->NotifyJobLocked(job);
      }
      continue;
    }
    const JobStatus status = job.status;
    if (status == JobStatus::kWaiting) {
      const std::string folder = options_.output_folder ? options_.output_folder() : std::string();
      if (!DirectoryExists(folder) && CreateDirectoryPath(folder) == CreateDirectoryResult::kFailed) {
        result.folder_message = options_.texts(text_id::kOutputFolderInvalid) + ": " + folder;
        allow_start = false;
        std::lock_guard lock(state_->state_lock);
        job.status = JobStatus::kAborted;
        state_->NotifyJobLocked(job);
        continue;
      }
      if (!naming) naming = options_.naming ? options_.naming() : NamingSettings{};
      StartJob(rows, row, job, folder, *naming);
    } else if (status == JobStatus::kPending) {
      ResumePending(job);
    }
  }
  for (int row = 0; row < rows.Count(); ++row) {
    if (rows.Selected(row) && InProgress(rows.JobAt(row).status)) result.selected_in_progress = true;
  }
  return result;
}

std::unique_ptr<ConverterProcess> EncodingThread::MakeConverter(Job& job) {
  // The job owns its converter, and a converter's destruction waits for its exit
  // callback: the job outlives every call of this callback.
  return std::make_unique<ConverterProcess>(
      [state = state_, job = &job](ConverterProcess& process, int exit_code) {
        // A killed converter leaves its temporary file; the output name is still
        // reserved by this run, so no other job writes there meanwhile.
        if (exit_code != 0) RemovePartialOutputs(job->output_path);
        std::lock_guard lock(state->state_lock);
        const auto record = state->records.find(&process);
        if (record != state->records.end()) state->records.erase(record);
        // A job queued again while its last run was ending keeps waiting.
        if (job->status != JobStatus::kWaiting) job->status = StatusForExitCode(exit_code);
        state->NotifyJobLocked(*job);
        state->WakeLocked();
      });
}

void EncodingThread::StartJob(const JobList::LockedRows& rows, int row, Job& job, const std::string& folder,
                              const NamingSettings& naming) {
  const auto may_start = [&] {
    const SchedulerLimits& limits = state_->limits;
    if (state_->LiveCountLocked() >= limits.max_processes ||
        state_->RunningCountLocked() >= limits.max_running_processes) {
      return false;  // keeps waiting
    }
    // Its previous run is still ending: start it on a later pass.
    return job.status == JobStatus::kWaiting &&
           (job.converter == nullptr || state_->records.count(job.converter.get()) == 0);
  };
  std::set<std::string> reserved;
  {
    std::lock_guard lock(state_->state_lock);
    if (!may_start()) return;
    for (const auto& [process, record] : state_->records) reserved.insert(record.output_path);
  }
  // The name is chosen with the disk, outside state_lock. Only this thread adds
  // run records, so the names reserved now stay a superset of those reserved
  // when the choice is taken below.
  const std::string output = MakeOutputPath(job, row, reserved, folder, Uniquify::kYes, naming);
  {
    std::lock_guard lock(state_->state_lock);
    if (!may_start()) return;  // stopped, paused or out of room meanwhile
    if (output.empty()) {
      job.status = JobStatus::kFailed;
      state_->NotifyJobLocked(job);
      if (state_->events != nullptr) {
        state_->events->MessagePosted(options_.texts(text_id::kNoFreeOutputName) + ": " + job.source_path,
                                      config::MessageKind::kError);
      }
      return;
    }
    if (job.converter == nullptr) job.converter = MakeConverter(job);
    job.status = JobStatus::kEncoding;
    rows.SelectOnly(row);
    job.output_path = output;
    // Counted before the child exists, so that an exit callback always finds it.
    state_->records[job.converter.get()] = RunRecord{true, output};
    state_->jobs_started = true;
    state_->NotifyJobLocked(job);
  }

  // An existing output under this name stays until the converter replaces it
  // with a complete new one: a failed run must not cost the user the old file.
  const CommandLine command = BuildConversionCommandLine(
      job, output, options_.converter_program.empty() ? ConverterProgramPath() : options_.converter_program);
  const std::filesystem::path working_directory =
      options_.working_directory.empty() ? platform::ProgramFolder() : options_.working_directory;
  const bool stopped_before_start = job.status == JobStatus::kAborted;
  const int started = stopped_before_start ? 0 : job.converter->Run(command, working_directory);

  bool stop_now = false;
  {
    std::lock_guard lock(state_->state_lock);
    if (started == 0) {
      // No child, so no exit callback: undo the counting here.
      const auto record = state_->records.find(job.converter.get());
      if (record != state_->records.end()) state_->records.erase(record);
      if (!stopped_before_start) job.status = JobStatus::kFailed;
      state_->NotifyJobLocked(job);
      state_->WakeLocked();
      return;
    }
    const auto record = state_->records.find(job.converter.get());
    if (record != state_->records.end()) {
      if (job.status == JobStatus::kIdle && job.converter->Suspend()) {
        // Paused while it was starting.
        job.status = JobStatus::kPaused;
        record->second.running = false;
        state_->NotifyJobLocked(job);
      } else if (job.status == JobStatus::kAborted) {
        stop_now = true;  // stopped while it was starting
      }
    }
  }
  if (stop_now) job.converter->Stop(ProcessRunner::kStoppedByUser);
}

void EncodingThread::ResumePending(Job& job) {
  std::lock_guard lock(state_->state_lock);
  if (job.status != JobStatus::kPending || job.converter == nullptr) return;
  if (state_->RunningCountLocked() >= state_->limits.max_running_processes) return;
  const auto record = state_->records.find(job.converter.get());
  if (record == state_->records.end()) return;  // its converter has ended meanwhile
  if (!job.converter->Resume()) return;
  record->second.running = true;
  job.status = JobStatus::kEncoding;
  state_->NotifyJobLocked(job);
}

int EncodingThread::OverallProgress() {
  if (LiveCount() == 0) return 0;
  const JobList::LockedRows rows = list_.LockRows();
  return OverallProgressPercent(rows);
}

ButtonStates EncodingThread::Buttons() {
  const JobList::LockedRows rows = list_.LockRows();
  ButtonStates buttons;
  for (int row = 0; row < rows.Count(); ++row) {
    if (!rows.Checked(row)) continue;
    const JobStatus status = rows.JobAt(row).status;
    const bool busy = status == JobStatus::kEncoding || status == JobStatus::kWaiting ||
                      status == JobStatus::kPending;
    if (busy) buttons.encode = false;
    if (busy) buttons.pause = true;
    if (InProgress(status)) buttons.stop = true;
  }
  return buttons;
}

}  // namespace tonecast::conversion
