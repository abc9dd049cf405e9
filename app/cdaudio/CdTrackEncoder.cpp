/*
 * Runs the outside converter once per waiting entry of a shared job list, writing one numbered
 * temporary file per entry, on several worker threads at once. Run starts the workers and keeps
 * the calling thread in a 100 ms polling loop that calls the progress callback about once a second
 * until all workers have joined. Each worker loops on TakeNext, which claims the first waiting
 * entry by marking it encoding, and then on Encode, which builds the command line, starts the
 * converter, waits for it and sets the final status. Stop only raises the shared flag and returns
 * waiting entries to idle; workers see the flag in their own polling and kill their converters.
 * SecondsDone and SecondsTotal read the list under its lock to feed progress.
 */
#include "app/cdaudio/CdTrackEncoder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/conversion/ConversionCommand.h"
#include "app/conversion/ConverterCommandLine.h"
#include "app/platform/ProgramPaths.h"

namespace tonecast::cdaudio {

using conversion::Job;
using conversion::JobStatus;

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);

}  // namespace

conversion::CommandLine BuildCdTrackCommandLine(Job& job, const std::string& output_path,
                                                const std::filesystem::path& program) {
  // Without a profile the converter gets only the frame, the forced CD options, the volume, " -vn"
  // and the output, and the format stays "wav".
  conversion::ConverterCommandLine line = conversion::ConverterCommandLine::ForConversion(program, job.source_path);
  std::string format = "wav";
  if (job.profile != nullptr) {
    line.AppendConverterOptions(job.profile->BuildConverterOptions());
    format = job.profile->GetFormat();
  }
  // An audio CD holds nothing else; later options win in the converter.
  line.AppendOptions(" -acodec pcm_s16le -ar 44100 -ac 2 ");
  char volume[32];
  // The doubled spaces are kept as they stand; the volume goes through VolumeToArgument before it
  // is printed.
  std::snprintf(volume, sizeof volume, " -vol  %d  ", conversion::VolumeToArgument(job.volume));
  line.AppendOptions(volume);
  // The container is forced to WAV only when the profile named another format; a WAV profile or no
  // profile adds nothing here.
  if (format != "wav") line.AppendOptions(" -f wav ");
  line.AppendOptions(" -vn");
  line.AppendOutput(output_path);
  return line.Build();
}

std::filesystem::path TemporaryTrackPath(const std::filesystem::path& folder, int row,
                                         const std::string& extension) {
  char name[32];
  // The row is 0-based and the name 1-based: row 0 with "wav" gives "01.wav", row 11 gives
  // "12.wav".
  std::snprintf(name, sizeof name, "%02d.", row + 1);
  return folder / (name + extension);
}

CdTrackEncoder::CdTrackEncoder(conversion::JobList& list, EncodeOptions options)
    : list_(list), options_(std::move(options)) {}

void CdTrackEncoder::Run(const std::function<void()>& tick) {
  // A request of 0 threads still starts one worker, and a request of 16 starts kMaxEncoderThreads
  // (10).
  const int count = std::clamp(options_.threads, 1, kMaxEncoderThreads);
  std::vector<std::thread> encoders;
  encoders.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) encoders.emplace_back([this] { EncoderLoop(); });
  // The progress timer: ticks while any encoder works.
  std::atomic<int> running{count};
  // A separate thread joins the workers so the calling thread can keep polling and ticking; it
  // zeroes `running` only after every worker has returned.
  std::thread waiter([&] {
    for (std::thread& encoder : encoders) encoder.join();
    running = 0;
  });
  // The first tick comes one second after the start, not at once.
  auto next_tick = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (running.load() != 0) {
    std::this_thread::sleep_for(kPollInterval);
    if (tick && std::chrono::steady_clock::now() >= next_tick) {
      tick();
      // Stepping from the previous deadline rather than from now lets a late tick be followed
      // quickly by the next, keeping about one tick per second overall.
      next_tick += std::chrono::seconds(1);
    }
  }
  waiter.join();
  // One last tick after every worker has ended, so the caller's progress shows the final state.
  if (tick) tick();
}

Job* CdTrackEncoder::TakeNext(int* row) {
  // take_lock keeps two workers from claiming the same entry; the list's own lock is then held
  // only for the scan.
  std::lock_guard take(take_lock);
  // After a stop no entry is claimed, so each worker's loop ends after its current entry.
  if (stop_) return nullptr;
  const conversion::JobList::LockedRows rows = list_.LockRows();
  for (int i = 0; i < rows.Count(); ++i) {
    Job& job = rows.JobAt(i);
    if (job.status == JobStatus::kWaiting) {
      job.status = JobStatus::kEncoding;
      *row = i;
      return &job;
    }
  }
  // No waiting entry left: the worker's loop ends.
  return nullptr;
}

void CdTrackEncoder::EncoderLoop() {
  int row = 0;
  while (Job* job = TakeNext(&row)) Encode(*job, row);
}

void CdTrackEncoder::Encode(Job& job, int row) {
  std::error_code error;
  // A missing or unreadable folder aborts this entry without starting a converter; the worker then
  // goes on to the next entry.
  if (!std::filesystem::is_directory(options_.folder, error)) {
    job.status = JobStatus::kAborted;
    return;
  }
  // The converter object is created only on first use and then reused.
  if (job.converter == nullptr) job.converter = std::make_unique<conversion::ConverterProcess>();
  std::string extension = "wav";
  // Only a data disc with a profile that names an extension keeps that extension; an audio CD
  // always gets "wav".
  if (!options_.cd_audio && job.profile != nullptr && !job.profile->GetExtName().empty()) {
    extension = job.profile->GetExtName();
  }
  const std::string output = TemporaryTrackPath(options_.folder, row, extension).string();
  job.output_path = output;
  // Any earlier file of this name is removed first; a failure here is ignored through `error`.
  std::filesystem::remove(output, error);
  const std::filesystem::path program =
      options_.converter.empty() ? conversion::ConverterProgramPath() : options_.converter;
  const std::filesystem::path directory =
      options_.working_directory.empty() ? platform::ProgramFolder() : options_.working_directory;
  const conversion::CommandLine command = options_.cd_audio
                                               ? BuildCdTrackCommandLine(job, output, program)
                                               : conversion::BuildConversionCommandLine(job, output, program);
  // A converter that fails to start ends the entry as failed, or as aborted when a stop has
  // already come.
  if (stop_ || job.converter->Run(command, directory) == 0) {
    job.status = stop_ ? JobStatus::kAborted : JobStatus::kFailed;
    return;
  }
  // The 100 ms wait doubles as the stop check: once the flag is set the converter is killed with
  // the kStoppedByUser code, and waiting goes on until it exits.
  while (!job.converter->WaitForExit(kPollInterval)) {
    if (stop_) job.converter->Stop(conversion::ProcessRunner::kStoppedByUser);
  }
  const int exit_code = job.converter->ExitCode();
  // A converter killed before its end leaves its hidden temporary file behind.
  if (exit_code != 0) conversion::RemovePartialOutputs(output);
  // Any exit after a stop counts as aborted even if the converter finished, so a stopped run never
  // reports late completions.
  if (stop_ || exit_code == conversion::ProcessRunner::kStoppedByUser) {
    job.status = JobStatus::kAborted;
  } else {
    job.status = exit_code == 0 ? JobStatus::kCompleted : JobStatus::kFailed;
  }
}

void CdTrackEncoder::Stop() {
  // The flag is set before the list is walked, so a worker scanning afterwards finds nothing and
  // one already past TakeNext sees it in Encode.
  stop_ = true;
  const conversion::JobList::LockedRows rows = list_.LockRows();
  for (int i = 0; i < rows.Count(); ++i) {
    Job& job = rows.JobAt(i);
    // Waiting entries go back to idle rather than to aborted; entries already encoding keep their
    // status until their worker ends them.
    if (job.status == JobStatus::kWaiting) job.status = JobStatus::kIdle;
  }
  // Encoders notice the flag within one poll and kill their converters themselves.
}

// Completed and failed entries count their full duration; an entry being encoded counts the
// converter's last reported time, capped at its duration so an overshoot cannot exceed 100%.
double CdTrackEncoder::SecondsDone() {
  const conversion::JobList::LockedRows rows = list_.LockRows();
  double done = 0;
  for (int i = 0; i < rows.Count(); ++i) {
    Job& job = rows.JobAt(i);
    const JobStatus status = job.status;
    const double duration = job.media.DurationSeconds();
    if (status == JobStatus::kCompleted || status == JobStatus::kFailed) {
      done += duration;
    } else if (status == JobStatus::kEncoding && job.converter != nullptr) {
      done += std::min(job.converter->LastReportedTime(), duration);
    }
  }
  return done;
}

double CdTrackEncoder::SecondsTotal() {
  const conversion::JobList::LockedRows rows = list_.LockRows();
  double total = 0;
  // The total covers every row whatever its status, idle ones included.
  for (int i = 0; i < rows.Count(); ++i) total += rows.JobAt(i).media.DurationSeconds();
  return total;
}

}  // namespace tonecast::cdaudio
