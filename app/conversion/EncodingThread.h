#pragma once
// The conversion scheduler: one worker thread that turns queued jobs of the job
// list into converter processes within two limits (converters alive, converters
// running), resumes pending ones, and reports the end of a run; and the commands
// that queue, pause and stop jobs.
//
// Threads and locks:
// - The worker takes the job list's lock only with a try (JobList::TryLockRows) and
//   holds it for one pass over the rows; commands take it (blocking) on the GUI
//   thread. Neither ever waits for the user while holding it.
// - state_lock (in SharedState) guards the run records of the live converters
//   (which give the two counters), the jobs-started flag and every status change that affects
//   the counters, whether it comes from the worker, a command or a converter's exit
//   callback (on that converter's waiter thread). The exit callback never takes the
//   list's lock, so a pass may start or wait for a converter while holding it.
// - Lock order: the list's lock, then state_lock. No converter is stopped while
//   state_lock is held (Stop waits for the exit callback, which takes it).
// - The worker never waits for the user: its messages go out as events, so the
//   front end may join it at any time (the window closing mid-run).
// Job statuses themselves are atomic (Job.h), so views may read them at any time.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/config/UserPrompt.h"
#include "app/conversion/JobList.h"
#include "app/conversion/JobRowText.h"
#include "app/conversion/OutputNaming.h"

namespace tonecast::conversion {

// String-table ids of the scheduler's questions and messages.
namespace text_id {
inline constexpr uint32_t kAskStopEncoding = 126;
inline constexpr uint32_t kAskReencode = 127;
inline constexpr uint32_t kSuspendUnavailable = 128;
inline constexpr uint32_t kOutputFolderInvalid = 166;
inline constexpr uint32_t kNoFreeOutputName = 31500;
}  // namespace text_id

// What the scheduler tells its front end. Calls come from the worker, from command
// calls and from converters' waiter threads, some with state_lock held: an
// implementation must return quickly, must not block on another thread and must not
// call back into the scheduler (queue the news for the GUI thread instead).
class ConversionEvents {
 public:
  virtual ~ConversionEvents() = default;
  // A job's status changed; its row is to be refreshed. Only while the conversion
  // function is active.
  virtual void JobChanged(const Job& /*job*/) {}
  // The run has ended: converters were started and none is left (the end-of-run
  // message). Comes from the worker thread, once per run.
  virtual void RunEnded() {}
  // The switch between conversion, ripping and burning is to be enabled or not.
  virtual void FunctionTabsEnabled(bool /*enabled*/) {}
  // A message for the user (the invalid output folder). Comes from the worker
  // thread, which goes on at once: the front end shows it when it can.
  virtual void MessagePosted(const std::string& /*text*/, config::MessageKind /*kind*/) {}
};

struct EncodingOptions {
  // The converter; empty: xcoder beside the program.
  std::filesystem::path converter_program;
  // The converter's working directory; empty: the program folder.
  std::filesystem::path working_directory;
  // The output folder as it is at the moment a job starts (the folder box).
  std::function<std::string()> output_folder;
  // The naming settings, read once per pass.
  std::function<NamingSettings()> naming = [] { return ReadNamingSettings(); };
  TextLookup texts = BuiltinTextLookup();
  // The scan runs at least this often; a free slot or newly queued jobs run it at once.
  std::chrono::milliseconds period{500};
  // Wait after a failed try for the list's lock.
  std::chrono::milliseconds busy_retry{100};
};

struct SchedulerLimits {
  int max_processes = 10;         // converters alive, suspended ones included
  int max_running_processes = 1;  // converters running
};

struct ButtonStates {
  bool encode = true;
  bool pause = false;
  bool stop = false;
};

class EncodingThread {
 public:
  EncodingThread(JobList& list, config::UserPrompt& prompt, ConversionEvents& events, EncodingOptions options);
  // Ends the worker. Converters still running keep running (their jobs own them);
  // their exit callbacks still keep the counters but tell nobody.
  ~EncodingThread();
  EncodingThread(const EncodingThread&) = delete;
  EncodingThread& operator=(const EncodingThread&) = delete;

  // Starts the worker (once).
  void Start();
  // Applies new limits at once (values below 1 count as 1).
  void SetLimits(SchedulerLimits limits);
  SchedulerLimits Limits() const;
  // Commands act, and rows are refreshed, only while conversion is the active
  // function; counters are kept whatever is active.
  void SetConversionActive(bool active);
  // Runs the scan now rather than at the end of the period.
  void Wake();

  // Encode: queue every ticked job (asking 127 when some are completed).
  void Encode();
  // Queue every selected job, ticked or not (the scan starts only ticked ones).
  void EncodeSelected();
  // Pause ticked jobs and re-enable the function tabs.
  void Pause();
  void PauseSelected();
  // Stop ticked jobs (asking 126 while any job is busy); cancels the end-of-run
  // action. False when the user said No.
  bool Stop();
  // Stop selected jobs, without the question, keeping the end-of-run action.
  void StopSelected();

  int LiveCount() const;
  int RunningCount() const;
  bool JobsStarted() const;
  // The end-of-run handler's reset (the worker clears the flag itself as it
  // reports the end, so a slow handler never sees a second report).
  void ClearJobsStarted();

  // The status bar's figure: 0 while no converter lives.
  int OverallProgress();
  ButtonStates Buttons();

 private:
  struct RunRecord {
    bool running = true;      // not suspended
    std::string output_path;  // reserved while the converter lives
  };
  // Shared with the exit callbacks, which may outlive this object.
  struct SharedState {
    std::mutex state_lock;
    std::condition_variable wake_up;
    bool wake_requested = false;        // guarded by state_lock
    bool stopping = false;              // guarded by state_lock
    bool jobs_started = false;          // guarded by state_lock
    SchedulerLimits limits;             // guarded by state_lock
    std::map<const ConverterProcess*, RunRecord> records;  // guarded by state_lock
    ConversionEvents* events = nullptr;  // guarded by state_lock; null once the scheduler is gone
    std::atomic<bool> conversion_active{true};

    void NotifyJobLocked(const Job& job);
    void WakeLocked();
    // The counters are read off the run records, never kept beside them.
    int LiveCountLocked() const { return static_cast<int>(records.size()); }
    int RunningCountLocked() const;
  };
  struct PassResult {
    std::optional<std::string> folder_message;
    bool selected_in_progress = false;
  };
  enum class RowSet { kTicked, kSelected };

  void Run();
  PassResult RunPass(const JobList::LockedRows& rows);
  void StartJob(const JobList::LockedRows& rows, int row, Job& job, const std::string& folder,
                const NamingSettings& naming);
  void ResumePending(Job& job);
  std::unique_ptr<ConverterProcess> MakeConverter(Job& job);
  void WaitForWake(std::chrono::milliseconds timeout);

  void EncodeRows(RowSet rows);
  void PauseRows(RowSet rows);
  void StopRows(RowSet rows);
  void QueueJob(Job& job, bool reencode);

  JobList& list_;
  config::UserPrompt& prompt_;
  const EncodingOptions options_;
  const std::shared_ptr<SharedState> state_;
  std::thread worker_;
};

}  // namespace tonecast::conversion
