#pragma once
// One job of the conversion list (and of the CD creator's list): a source, its
// probed media information, its own profile and, once started, its converter.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/config/Profile.h"
#include "app/conversion/ConverterProcess.h"
#include "app/conversion/MediaInfo.h"

namespace tonecast::conversion {

enum class JobStatus : int {
  kIdle = 0,                 // "-"
  kEncoding = 1,             // converter running
  kWaiting = 2,              // queued, not started
  kPaused = 3,               // converter suspended by the user
  kPending = 4,              // paused job queued to resume
  kCompleted = 5,            // exit code 0
  kAborted = 6,              // stopped by the user
  kUnknownFile = 7,          // probing failed; never queued
  kAbortedWhilePaused = 8,   // stopped while paused or pending
  kFailed = -1,              // converter failed
};

inline constexpr int kDefaultJobVolume = 50;

struct Job {
  Job() = default;
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  // Stops a running converter (exit code 0xffff) before anything else goes away:
  // its exit callback may still look at this job.
  ~Job();

  // A file path, or "SHEET.cue|N" for the N-th track of a cue sheet.
  std::string source_path;
  // Set each time the job starts.
  std::string output_path;
  // Row name + "." + the profile's extension, as the last RefreshTarget made it;
  // the output name when the profile names none itself.
  std::string target_file_name;
  MediaInfo media;
  int volume = kDefaultJobVolume;  // 0..100; 50 leaves the loudness unchanged
  // A Clone of the profile that was current when the job was added (or chosen later).
  std::unique_ptr<config::Profile> profile;
  // Read and written by the GUI thread, the scheduler and converter exit callbacks
  // without a common lock, hence atomic.
  std::atomic<JobStatus> status{JobStatus::kIdle};
  // The job belongs to the current run and counts in the overall progress.
  std::atomic<bool> counted{false};
  // Null until the job first starts, then reused for every later start. Declared
  // last so that it is destroyed first.
  std::unique_ptr<ConverterProcess> converter;
};

// Hands the media tags to the profile as parameter values (names it lacks are
// skipped).
void HandTagsToProfile(const MediaTags& tags, config::Profile& profile);

// Seconds of output the job will produce: the media duration, shortened by the
// profile's start offset (`ss`) and limited by its duration (`t`), both in whole
// seconds. A start offset beyond the media leaves the media duration.
double JobDuration(Job& job);

// trunc(last reported time / JobDuration × 100), clamped to 0..100; 0 without a
// converter or a duration.
int JobProgressPercent(Job& job);
// The same with the duration already known (JobDuration reads the profile's
// arguments; a view keeps the figure and asks this many times a second).
int ProgressPercentOf(const Job& job, double duration_seconds);

}  // namespace tonecast::conversion
