// wavecast convert [options] FILE|FOLDER... : the GUI's conversion from the command
// line, through the same job list, profiles, naming and scheduler.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/cli/ArgumentParser.h"
#include "app/cli/HelpTextIds.h"
#include "app/cli/MessageText.h"
#include "app/cli/MessageTextIds.h"
#include "app/cli/Subcommand.h"
#include "app/config/LanguageManager.h"
#include "app/config/ProfileLookup.h"
#include "app/config/SettingsCatalogue.h"
#include "app/conversion/ConversionCommand.h"
#include "app/conversion/ConverterCommandLine.h"
#include "app/conversion/EncodingThread.h"
#include "app/platform/ProgramPaths.h"

namespace tonecast::cli {
namespace {

using conversion::Job;
using conversion::JobList;
using conversion::JobStatus;

// Printed after the usage message when the options are refused, and also used in the registration.
constexpr std::string_view kSynopsis =
    "convert [--profile NAME|FILE] [--out DIR] [--jobs N] [--max-processes N] [--volume 0..100] "
    "[--set NAME=VALUE]... [--overwrite] [--scheme PATTERN] [--dry-run [--shell]] [--] FILE|FOLDER...";

// --set may be given many times; each occurrence is one NAME=VALUE pair.
constexpr OptionDescription kOptions[] = {
    {"--profile", "NAME|FILE", help_text::kProfileOption, OptionArity::kValue, CompletionKind::kFile},
    {"--out", "DIR", help_text::kConvertOut, OptionArity::kValue, CompletionKind::kFolder},
    {"--jobs", "N", help_text::kConvertJobs, OptionArity::kValue},
    {"--max-processes", "N", help_text::kConvertMaxProcesses, OptionArity::kValue},
    {"--volume", "0..100", help_text::kConvertVolume, OptionArity::kValue},
    {"--set", "NAME=VALUE", help_text::kConvertSet, OptionArity::kRepeated},
    {"--overwrite", "", help_text::kConvertOverwrite},
    {"--scheme", "PATTERN", help_text::kConvertScheme, OptionArity::kValue},
    {"--dry-run", "", help_text::kConvertDryRun},
    {"--shell", "", help_text::kConvertShell},
};

// The optional fields stay empty when their flag was not given, so the stored settings apply in
// their place.
struct ConvertOptions {
  std::string profile;
  std::optional<std::string> output_folder;
  std::optional<int> jobs;
  std::optional<int> max_processes;
  std::optional<int> volume;
  std::vector<std::pair<std::string, std::string>> values;
  bool overwrite = false;
  std::optional<std::string> scheme;
  bool dry_run = false;
  bool shell = false;
  std::vector<std::string> inputs;
};

// Accepts only text that is a whole decimal int: "12" gives 12, while "", "12a" and " 12" give
// nothing.
std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Fills options; an error text on refusal.
std::string ParseOptions(std::span<const std::string> args, ConvertOptions& options) {
  ParsedArguments parsed;
  if (std::string error = ParseArguments(kOptions, args, parsed); !error.empty()) return error;
  // Checks one numeric option against its inclusive range; an absent option is no error and leaves
  // into empty.
  const auto number = [&](std::string_view name, std::optional<int>& into, int minimum, int maximum) -> std::string {
    const std::optional<std::string> text = parsed.Value(name);
    if (!text) return {};
    const std::optional<int> value = ParseInt(*text);
    if (!value || *value < minimum || *value > maximum) {
      return MessageText(message_text::kNumberRange, {name, std::to_string(minimum), std::to_string(maximum)});
    }
    into = value;
    return {};
  };
  // When --profile is absent, an empty profile name is passed on.
  options.profile = parsed.Value("--profile").value_or("");
  if (const std::optional<std::string> folder = parsed.Value("--out")) {
    if (folder->empty()) return MessageText(message_text::kNeedsFolder, {"--out"});
    options.output_folder = *folder;
  }
  // The ranges are inclusive: --jobs 1..64, --max-processes 1..256 and --volume 0..100.
  if (std::string error = number("--jobs", options.jobs, 1, 64); !error.empty()) return error;
  if (std::string error = number("--max-processes", options.max_processes, 1, 256); !error.empty()) return error;
  if (std::string error = number("--volume", options.volume, 0, 100); !error.empty()) return error;
  for (const std::string& text : parsed.Values("--set")) {
    // Splits at the first '=', so "title=a=b" sets title to "a=b" and "x=" sets an empty value,
    // while "x" and "=x" are refused.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
      return MessageText(message_text::kSetNeedsNameValue, {Quoted(text)});
    }
    options.values.emplace_back(text.substr(0, equals), text.substr(equals + 1));
  }
  options.overwrite = parsed.Has("--overwrite");
  if (const std::optional<std::string> scheme = parsed.Value("--scheme")) {
    if (scheme->empty()) return MessageText(message_text::kSchemeNeedsPattern);
    // The scheme must be a single pattern, so any comma is refused.
    if (scheme->find(',') != std::string::npos) return MessageText(message_text::kSchemeOnePattern);
    options.scheme = *scheme;
  }
  options.dry_run = parsed.Has("--dry-run");
  options.shell = parsed.Has("--shell");
  options.inputs = parsed.Operands();
  if (options.inputs.empty()) return MessageText(message_text::kNothingToConvertGiven);
  // --shell only changes how a dry run prints, so it is refused without --dry-run.
  if (options.shell && !options.dry_run) return MessageText(message_text::kShellGoesWithDryRun);
  return {};
}

std::string Check(std::span<const std::string> args) {
  ConvertOptions options;
  return ParseOptions(args, options);
}

// Answers the scheduler's questions as an unattended run needs: re-encode no (a
// fresh list holds no completed job), stop yes. Messages go to standard error.
class CommandLinePrompt : public config::UserPrompt {
 public:
  explicit CommandLinePrompt(std::ostream& err) : err_(err) {}
  // Returns true only for the exact translated stop-encoding question, so a stop is confirmed and
  // every other question is answered No.
  bool AskYesNo(std::string_view text, config::MessageKind) override {
    return text == config::LanguageManager::Shared().GetString(conversion::text_id::kAskStopEncoding);
  }
  void ShowMessage(std::string_view text, config::MessageKind) override {
    // Serialises writes so that lines from concurrent callers do not interleave.
    std::lock_guard lock(lock_);
    err_ << "wavecast: " << text << "\n";
  }

 private:
  std::mutex lock_;
  std::ostream& err_;
};

// Wakes the main loop whenever the scheduler reports a job change or the end of the run.
class WakingEvents : public conversion::ConversionEvents {
 public:
  void JobChanged(const Job&) override { Poke(); }
  void RunEnded() override { Poke(); }
  // Returns when poked or after the timeout, then clears the flag. A poke that arrives while the
  // caller is drawing stays set in poked_, so the next wait returns at once instead of missing it.
  void WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(lock_);
    changed_.wait_for(lock, timeout, [&] { return poked_; });
    poked_ = false;
  }

 private:
  void Poke() {
    std::lock_guard lock(lock_);
    poked_ = true;
    changed_.notify_all();
  }
  std::mutex lock_;
  std::condition_variable changed_;
  bool poked_ = false;  // guarded by lock_
};

// Set by the SIGINT handler that Run installs, and checked by the main loop on each wake.
std::atomic<bool> g_interrupted{false};
extern "C" void OnInterrupt(int) { g_interrupted = true; }

// Only an encoding job shows its percentage.
std::string StatusWord(JobStatus status, int percent) {
  switch (status) {
    case JobStatus::kIdle: return "-";
    case JobStatus::kEncoding: return MessageText(message_text::kStatusEncoding, {std::to_string(percent)});
    case JobStatus::kWaiting: return MessageText(message_text::kStatusWaiting);
    case JobStatus::kPaused: return MessageText(message_text::kStatusPaused);
    case JobStatus::kPending: return MessageText(message_text::kStatusPending);
    case JobStatus::kCompleted: return MessageText(message_text::kStatusCompleted);
    case JobStatus::kAborted:
    case JobStatus::kAbortedWhilePaused: return MessageText(message_text::kStatusAborted);
    case JobStatus::kUnknownFile: return MessageText(message_text::kStatusUnknownFile);
    case JobStatus::kFailed: return MessageText(message_text::kStatusFailed);
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

// Counts statuses whose underlying value lies between 1 and 4 as still in progress; the main loop
// keeps running while any job has one.
bool IsBusy(JobStatus status) {
  const int value = static_cast<int>(status);
  return value >= 1 && value <= 4;
}

// Keeps the part after the last '/': "/music/a.flac" gives "a.flac", and a path with no slash is
// returned whole.
std::string ShortName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A copy of what is shown for one job, taken under the list's lock so that printing can happen
// after the lock is released.
struct JobSnapshot {
  std::string source;
  std::string output;
  JobStatus status;
  int percent;
};

std::vector<JobSnapshot> Snapshot(JobList& list) {
  // The lock lives as long as rows, so it is released when this function returns.
  const JobList::LockedRows rows = list.LockRows();
  std::vector<JobSnapshot> jobs;
  for (int row = 0; row < rows.Count(); ++row) {
    Job& job = rows.JobAt(row);
    const JobStatus status = job.status;
    // Only a running job has a percentage to show; working it out parses the profile.
    const int percent = status == JobStatus::kEncoding ? conversion::JobProgressPercent(job) : 0;
    jobs.push_back({job.source_path, job.output_path, status, percent});
  }
  return jobs;
}

// A dry run shows each job's converter command line; for a shell, as one runnable
// line that first creates the output's folder (for GNU parallel over many machines).
enum class DryRunForm { kText, kShell };

// Prints one line per job without starting anything, with the list locked throughout. It returns
// kExitFailure if any job had to be left out of the shell lines, else kExitOk.
int DryRun(JobList& list, const std::string& folder, const conversion::NamingSettings& naming, DryRunForm form,
           std::ostream& out, std::ostream& err) {
  const JobList::LockedRows rows = list.LockRows();
  // Holds every output path chosen so far, so MakeOutputPath with Uniquify::kYes gives each job a
  // name not taken by an earlier job in this run.
  std::set<std::string> reserved;
  int exit_code = kExitOk;
  for (int row = 0; row < rows.Count(); ++row) {
    Job& job = rows.JobAt(row);
    if (job.status == JobStatus::kUnknownFile) {
      // Shell lines are run as they come: a note about a file stays out of them.
      (form == DryRunForm::kText ? out : err) << "# unknown file: " << job.source_path << "\n";
      continue;
    }
    const std::string output =
        conversion::MakeOutputPath(job, row, reserved, folder, conversion::Uniquify::kYes, naming);
    reserved.insert(output);
    const conversion::CommandLine command =
        conversion::BuildConversionCommandLine(job, output, conversion::ConverterProgramPath());
    if (form == DryRunForm::kText) {
      out << command.text << "\n";
      continue;
    }
    // The folder part of the output path, which mkdir -p creates before the converter runs.
    const std::string output_folder = std::filesystem::path(output).parent_path().string();
    // Line-based runners would cut a line end inside a quoted name into two commands.
    if (std::any_of(command.arguments.begin(), command.arguments.end(),
                    [](const std::string& argument) { return argument.find('\n') != std::string::npos; })) {
      err << "wavecast convert: " << MessageText(message_text::kLineEndInName, {job.source_path}) << "\n";
      // This job is left out, but later jobs are still printed.
      exit_code = kExitFailure;
      continue;
    }
    out << "mkdir -p -- " << conversion::ShellQuoted(output_folder) << " && " << conversion::ShellLine(command.arguments)
        << "\n";
  }
  return exit_code;
}

// Parses the options and builds a job list from the inputs with the chosen profile and this run's
// overrides. It then either prints a dry run or runs the scheduler while showing progress, and
// returns kExitOk only if every job completed.
int Run(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  ConvertOptions options;
  if (const std::string error = ParseOptions(args, options); !error.empty()) {
    err << "wavecast convert: " << error << "\n" << HelpText(help_text::kUsage) << " wavecast " << kSynopsis << "\n";
    return kExitUsage;
  }
  const config::SettingsStore& store = config::SettingsStore::Default();

  // Everything given here lives in this run only; the user's settings stay as they are.
  std::string profile_name;
  // profile_name is filled by the lookup and quoted in the refusal.
  std::unique_ptr<config::FileProfile> profile =
      config::FindProfileOrLastUsed(options.profile, store, platform::ProgramFolder(), profile_name);
  if (profile == nullptr) {
    err << "wavecast convert: " << MessageText(message_text::kNoProfile, {Quoted(profile_name)}) << "\n";
    return kExitUsage;
  }
  for (const auto& [name, value] : options.values) {
    // A name the profile does not know ends the run as a usage error, before any file is added.
    if (!profile->SetValue(name, value)) {
      err << "wavecast convert: " << MessageText(message_text::kNoSuchParameter, {Quoted(name)}) << "\n";
      return kExitUsage;
    }
  }
  conversion::SchedulerLimits limits{config::ReadIntSetting("max_processes", store),
                                     config::ReadIntSetting("max_running_processes", store)};
  if (options.jobs) limits.max_running_processes = *options.jobs;
  if (options.max_processes) limits.max_processes = *options.max_processes;
  // --jobs given alone raises the process limit to at least its own value: with --jobs 8 and a
  // stored max_processes of 4, max_processes becomes 8. When both flags are given, nothing is
  // raised.
  if (options.jobs && !options.max_processes) limits.max_processes = std::max(limits.max_processes, *options.jobs);
  // The process limit may not fall below the running limit, so --jobs 8 --max-processes 4 is
  // refused here.
  if (limits.max_processes < limits.max_running_processes) {
    err << "wavecast convert: " << config::LanguageManager::Shared().GetString(170) << "\n";
    return kExitUsage;
  }
  conversion::NamingSettings naming = conversion::ReadNamingSettings(store);
  if (options.overwrite) naming.overwrite = true;
  // --scheme replaces the stored pattern list with this one pattern and selects it as index 0.
  if (options.scheme) {
    naming.also_converter = true;
    naming.all_schemes = *options.scheme;
    naming.scheme = 0;
  }
  // --out wins over the stored OutputDir; the text is made absolute and normalised when possible,
  // and otherwise kept as given.
  std::string folder_text = options.output_folder ? *options.output_folder : config::ReadTextSetting("OutputDir", store);
  {
    std::error_code error;
    if (const std::filesystem::path absolute = std::filesystem::absolute(folder_text, error); !error) {
      folder_text = absolute.lexically_normal().string();
    }
  }
  const std::string folder = conversion::TrimFolderText(folder_text);

  JobList list([](uint32_t id) { return config::LanguageManager::Shared().GetString(id); });
  list.SetCurrentProfile(*profile);
  for (std::string input : options.inputs) {
    std::error_code error;
    // The converter runs in the program folder: it must get absolute paths.
    if (const std::filesystem::path absolute = std::filesystem::absolute(input, error); !error) input = absolute.string();
    if (std::filesystem::is_directory(input, error)) {
      // A folder that yields no job, or a file that cannot be added, is reported, but the
      // remaining inputs are still added.
      if (list.AddFolder(input) == 0) {
        err << "wavecast convert: " << MessageText(message_text::kNothingInFolder, {input}) << "\n";
      }
    } else if (list.AddFile(input) < 0) {
      err << "wavecast convert: " << MessageText(message_text::kCannotAdd, {input}) << "\n";
    }
  }
  {
    // As edits of each job's own profile after adding: they win over the file's tags.
    const JobList::LockedRows rows = list.LockRows();
    for (int row = 0; row < rows.Count(); ++row) {
      Job& job = rows.JobAt(row);
      if (options.volume) job.volume = *options.volume;
      if (job.profile == nullptr) continue;
      for (const auto& [name, value] : options.values) job.profile->SetValue(name, value);
    }
  }
  // The rows keep what the edited profiles make of the names and durations.
  for (int row = 0; row < list.RowCount(); ++row) list.RefreshTarget(row);
  // An empty list, for example when every input was refused, ends the run as a failure.
  if (list.RowCount() == 0) {
    err << "wavecast convert: " << MessageText(message_text::kNoJob) << "\n";
    return kExitFailure;
  }
  // A dry run returns before the scheduler exists or the SIGINT handler is installed.
  if (options.dry_run) return DryRun(list, folder, naming, options.shell ? DryRunForm::kShell : DryRunForm::kText, out, err);

  CommandLinePrompt prompt(err);
  WakingEvents events;
  conversion::EncodingOptions encoding;
  // The callbacks hold their own copies of folder and naming.
  encoding.output_folder = [folder] { return folder; };
  encoding.naming = [naming] { return naming; };
  encoding.texts = [](uint32_t id) { return config::LanguageManager::Shared().GetString(id); };
  conversion::EncodingThread scheduler(list, prompt, events, encoding);
  scheduler.SetLimits(limits);

  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // The handler stays in place until the run loop ends; the previous disposition is restored
  // afterwards.
  sigaction(SIGINT, &action, &previous);

  // The status screen is redrawn only when writing to the real standard output on a terminal;
  // otherwise one line is printed per status change.
  const bool live = &out == &std::cout && isatty(STDOUT_FILENO) == 1;
  // The jobs stay in the list for the whole run: their statuses are atomic and can be
  // watched without the list's lock, which the scheduler's try-lock then seldom
  // finds taken. Paths and percentages are read under the lock, when shown.
  std::vector<const Job*> jobs;
  {
    const JobList::LockedRows rows = list.LockRows();
    for (int row = 0; row < rows.Count(); ++row) jobs.push_back(&rows.JobAt(row));
  }
  const auto statuses = [&jobs] {
    std::vector<JobStatus> now;
    for (const Job* job : jobs) now.push_back(job->status.load());
    return now;
  };
  // The statuses seen at the previous wake, compared against to find which jobs changed.
  std::vector<JobStatus> last = statuses();
  std::size_t drawn_lines = 0;
  scheduler.Start();
  scheduler.Encode();
  bool interrupted = false;
  for (;;) {
    // Wakes on any job change, or at the latest after 250 ms on a terminal and 1000 ms otherwise.
    events.WaitFor(std::chrono::milliseconds(live ? 250 : 1000));
    // Only the first Ctrl+C stops the scheduler; later ones change nothing.
    if (g_interrupted && !interrupted) {
      interrupted = true;
      scheduler.Stop();  // the converters end with 0xffff
    }
    const std::vector<JobStatus> now = statuses();
    const bool busy = std::any_of(now.begin(), now.end(), [](JobStatus status) { return IsBusy(status); });
    if (live) {
      const std::vector<JobSnapshot> shown = Snapshot(list);
      const int overall = scheduler.OverallProgress();
      std::string screen;
      // ESC [ n F moves the cursor up n lines to the start of the last frame, and ESC [ 2 K clears
      // each line before it is redrawn. With 3 jobs, 4 lines are drawn and the next frame moves up
      // 4.
      if (drawn_lines > 0) screen += "\x1b[" + std::to_string(drawn_lines) + "F";
      for (const JobSnapshot& job : shown) {
        screen += "\x1b[2K" + ShortName(job.source) + ": " + StatusWord(job.status, job.percent) + "\n";
      }
      // Overall progress shows 100 once no job is busy.
      screen += "\x1b[2K" + MessageText(message_text::kOverallProgress, {std::to_string(busy ? overall : 100)}) + "\n";
      out << screen << std::flush;
      drawn_lines = shown.size() + 1;
    } else if (now != last) {
      const std::vector<JobSnapshot> shown = Snapshot(list);
      // Prints only the jobs whose status differs from the previous wake, adding the output path
      // for encoding and completed jobs.
      for (std::size_t i = 0; i < shown.size() && i < last.size(); ++i) {
        if (shown[i].status == last[i]) continue;
        out << ShortName(shown[i].source) << ": " << StatusWord(shown[i].status, shown[i].percent);
        if (shown[i].status == JobStatus::kEncoding || shown[i].status == JobStatus::kCompleted) {
          out << " -> " << shown[i].output;
        }
        out << "\n";
      }
      out << std::flush;
    }
    last = now;
    // Ends only when no job is busy and the scheduler reports a LiveCount of zero.
    if (!busy && scheduler.LiveCount() == 0) break;
  }
  // Restores the SIGINT disposition saved before the run.
  sigaction(SIGINT, &previous, nullptr);

  const std::vector<JobSnapshot> final_jobs = Snapshot(list);
  int completed = 0;
  int failed = 0;
  int aborted = 0;
  int unknown = 0;
  for (const JobSnapshot& job : final_jobs) {
    switch (job.status) {
      case JobStatus::kCompleted: ++completed; break;
      case JobStatus::kUnknownFile: ++unknown; break;
      case JobStatus::kFailed: ++failed; break;
      default: ++aborted; break;  // stopped, or never started because of a stop
    }
  }
  {
    // One line for each file that was not converted, saying why (for a failed
    // converter, its own words follow).
    const JobList::LockedRows rows = list.LockRows();
    for (int row = 0; row < rows.Count(); ++row) {
      Job& job = rows.JobAt(row);
      const JobStatus status = job.status;
      if (status == JobStatus::kCompleted) continue;
      err << "wavecast convert: ";
      if (status == JobStatus::kUnknownFile) {
        // An unknown file is reported with the reason its probe gave.
        err << MessageText(message_text::kNotConvertedUnknown, {job.source_path, job.media.probe_failure}) << "\n";
      } else if (status == JobStatus::kFailed) {
        // A failed job with no converter object is reported as not started; otherwise the
        // converter's own error lines follow, indented.
        err << MessageText(job.converter == nullptr ? message_text::kConverterNotStarted : message_text::kItemFailed,
                           {job.source_path});
        for (const std::string& line : job.converter ? job.converter->ErrorLines() : std::vector<std::string>{}) {
          err << "\n  " << line;
        }
        err << "\n";
      } else {
        err << MessageText(message_text::kNotConvertedStopped, {job.source_path}) << "\n";
      }
    }
  }
  out << MessageText(message_text::kConvertSummary,
                     {std::to_string(completed), std::to_string(failed), std::to_string(aborted),
                      std::to_string(unknown), std::to_string(final_jobs.size())})
      << "\n";
  // Success needs every job completed, so a single unknown file makes the exit kExitFailure.
  return completed == static_cast<int>(final_jobs.size()) ? kExitOk : kExitFailure;
}


// Registers the subcommand; check validates the arguments without running it, and operands
// complete as file names.
const SubcommandRegistration kRegistration({
    .name = "convert",
    .synopsis = kSynopsis,
    .summary = help_text::kConvertSummary,
    .run = Run,
    .check = Check,
    .options = kOptions,
    .operand_completion = CompletionKind::kFile,
});

}  // namespace
}  // namespace tonecast::cli
