/*
 * Runs a rip: Start builds a plan of the chosen rows on the owner's thread, asks the re-rip
 * question and locks the medium when asked to, then a worker thread rips each planned row in order
 * through a converter process of its own and records one outcome per plan entry. Pause, Resume and
 * Stop reach the running converter through converter_process_ and wake the worker through
 * state_changed_, both under state_lock_. EndRip unlocks, ejects when asked to, reports the end
 * and only then clears active_, which WaitUntilEnded waits for. The model's row texts show each
 * row's state: waiting, a percent, pause, "-", completed, failed or aborted.
 */
#include "app/cdaudio/RipSession.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "app/config/SettingsCatalogue.h"
#include "app/config/TranslatedText.h"
#include "app/conversion/ConversionCommand.h"
#include "app/conversion/ConverterProcess.h"

namespace tonecast::cdaudio {
namespace {

// Ids of translated texts for the row states, the questions and the fallback error lines.
constexpr uint32_t kWaitingText = 104;
constexpr uint32_t kPauseText = 105;
constexpr uint32_t kCompletedText = 122;
constexpr uint32_t kFailText = 123;
constexpr uint32_t kAbortText = 124;
constexpr uint32_t kStopQuestion = 126;
constexpr uint32_t kReRipQuestion = 32500;
constexpr uint32_t kConverterNotStarted = 37510;
constexpr uint32_t kConverterExitCode = 37511;
// How often the worker polls the converter for its reported time while waiting for it to exit.
constexpr std::chrono::milliseconds kProgressInterval{250};

std::string PercentText(int percent) { return std::to_string(percent) + "%"; }

}  // namespace

RipSettings RipSettings::Read(const config::SettingsStore& store) {
  RipSettings settings;
  settings.output_root = config::ReadTextSetting("OutputCDDir", store);
  // Only a stored 1 turns these on; any other value leaves them off.
  settings.eject_when_done = config::ReadIntSetting("ejectcd", store) == 1;
  settings.lock_while_ripping = config::ReadIntSetting("lockcd", store) == 1;
  settings.naming = conversion::ReadNamingSettings(store);
  return settings;
}

// One track's converter: status lines are searched for "Error" (a failure signal
// beside the exit code) and for the AccurateRip checksums; error-output lines are
// passed on and the last error is kept. The sinks run on the reader threads; what
// they record is read by the worker only after the run has ended.
class RipSession::TrackConverter final : public conversion::StatusSink, public conversion::LogSink {
 public:
  // Attaches itself as both sinks of its own process; the destructor detaches them before process_
  // is destroyed.
  TrackConverter(RipListener& listener, int row) : listener_(listener), row_(row) {
    process_.AttachStatusSink(this);
    process_.AttachLogSink(this);
  }
  ~TrackConverter() override {
    process_.AttachStatusSink(nullptr);
    process_.AttachLogSink(nullptr);
  }

  conversion::ConverterProcess& process() { return process_; }

  void ShowStatus(std::string text) override {
    if (text.find("Error") != std::string::npos) error_word_seen_ = true;
    unsigned v1 = 0, v2 = 0;
    // Both checksums must parse for either to be kept: "AccurateRip v1 0000abcd v2 00001234" sets
    // v1_ to 0xabcd and v2_ to 0x1234.
    if (std::sscanf(text.c_str(), "AccurateRip v1 %8x v2 %8x", &v1, &v2) == 2) {
      v1_ = v1;
      v2_ = v2;
    }
    // rfind from position 0 matches only a line that begins with the text.
    if (text.rfind("Unable to start ", 0) == 0) last_error_ = text;
    if (!text.empty()) listener_.LogLine(row_, text, false);
  }
  void ClearLog() override {}
  void AppendLogLine(std::string text, conversion::LogLineKind kind) override {
    const bool error = kind == conversion::LogLineKind::kError;
    if (error) last_error_ = text;
    listener_.LogLine(row_, text, error);
  }

  bool error_word_seen() const { return error_word_seen_; }
  std::optional<uint32_t> v1() const { return v1_; }
  std::optional<uint32_t> v2() const { return v2_; }
  const std::string& last_error() const { return last_error_; }

 private:
  RipListener& listener_;
  const int row_;
  // Written by the standard-output reader (status) and the standard-error reader
  // (last_error_ beside "Unable to start", which comes before any reader), read by
  // the worker once the run has ended (ProcessRunner joins its readers first).
  bool error_word_seen_ = false;
  std::optional<uint32_t> v1_;
  std::optional<uint32_t> v2_;
  std::string last_error_;
  // Last: destroyed (and its threads joined) before the fields its sinks write.
  conversion::ConverterProcess process_;
};

RipSession::RipSession(RipTrackModel& model, RipDriveControl& drive, config::UserPrompt& prompt,
                       RipListener& listener, std::filesystem::path converter)
    : model_(model), drive_(drive), prompt_(prompt), listener_(listener), converter_(std::move(converter)) {}

// Stops without asking: clearing paused_ and notifying wakes a worker waiting between tracks,
// which then sees the stop, ends the loop and runs EndRip before the join returns.
RipSession::~RipSession() {
  {
    std::lock_guard lock(state_lock_);
    stop_requested_ = true;
    paused_ = false;
    if (converter_process_ != nullptr) converter_process_->process().Stop(conversion::ProcessRunner::kStoppedByUser);
  }
  state_changed_.notify_all();
  JoinWorker();
}

void RipSession::JoinWorker() {
  // A thread cannot join itself, so a call on the worker thread skips the join instead of
  // throwing.
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

bool RipSession::Start(RipMode mode, const config::Profile& profile, const RipDiscNames& names,
                       const RipSettings& settings) {
  {
    std::lock_guard lock(state_lock_);
    // A running rip refuses a new start; a paused one is resumed below and the other arguments go
    // unused.
    if (active_) {
      if (!paused_) return false;
    }
  }
  if (IsPaused()) return Resume();
  JoinWorker();  // a previous rip's worker has ended; release it

  Plan plan;
  plan.mode = mode;
  plan.encoding = RipEncodingFromProfile(profile);
  plan.names = names;
  plan.settings = settings;
  bool any_ripped = false;
  const std::vector<cdaudio::RipRow> rows = model_.Rows();
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    const cdaudio::RipRow& entry = rows[static_cast<std::size_t>(row)];
    // kChecked takes the checked rows; kSelected takes the selected rows and also checks each of
    // them.
    const bool chosen = mode == RipMode::kChecked ? entry.checked : entry.track.selected;
    if (!chosen) continue;
    if (mode == RipMode::kSelected) model_.SetChecked(row, true);
    plan.rows.push_back(row);
    plan.skip.push_back(false);
    any_ripped = any_ripped || entry.track.ripped;
  }
  // Asked here, on the owner's thread, once per rip: the worker never waits for an answer.
  if (any_ripped && !prompt_.AskYesNo(config::TranslatedText(kReRipQuestion), config::MessageKind::kQuestion)) {
    // On No, each chosen row already ripped stays in the plan but is skipped, so its outcome stays
    // kSkipped and its row text is not touched.
    for (std::size_t i = 0; i < plan.rows.size(); ++i)
      plan.skip[i] = rows[static_cast<std::size_t>(plan.rows[i])].track.ripped;
  }

  std::vector<RipTrackOutcome> outcomes;
  for (std::size_t i = 0; i < plan.rows.size(); ++i) {
    RipTrackOutcome outcome;
    outcome.row = plan.rows[i];
    outcome.track_number = rows[static_cast<std::size_t>(plan.rows[i])].track.track_number;
    // Every planned row starts as kSkipped; the worker overwrites the entry of each row it rips,
    // so outcomes_ has one entry per plan index.
    outcome.status = RipTrackStatus::kSkipped;
    outcomes.push_back(outcome);
    if (!plan.skip[i]) model_.SetState(plan.rows[i], config::TranslatedText(kWaitingText));
  }
  // The medium is locked only when the user asked for it.
  if (settings.lock_while_ripping) plan.locked = drive_.LockMedium(true) == 1;

  {
    std::lock_guard lock(state_lock_);
    // plan.locked records only a lock command that was sent, so EndRip releases only that one.
    plan_ = std::move(plan);
    outcomes_ = std::move(outcomes);
    active_ = true;
    paused_ = false;
    stop_requested_ = false;
    current_row_ = -1;
  }
  // The worker starts only after plan_ is complete, and starting a thread orders those writes
  // before its reads, so plan_ needs no lock afterwards.
  worker_ = std::thread([this] { RunWorker(); });
  return true;
}

bool RipSession::Resume() {
  int row = -1;
  {
    std::lock_guard lock(state_lock_);
    if (!active_ || !paused_) return false;
    paused_ = false;
    if (converter_process_ != nullptr) converter_process_->process().Resume();
    row = current_row_;
  }
  // Wakes a worker waiting between tracks; the later rows that Pause set to "-" show waiting
  // again, while the current row keeps its pause word until the progress loop shows a new percent.
  state_changed_.notify_all();
  for (std::size_t i = 0; i < plan_.rows.size(); ++i) {
    if (plan_.rows[i] > row && !plan_.skip[i]) model_.SetState(plan_.rows[i], config::TranslatedText(kWaitingText));
  }
  return true;
}

bool RipSession::Pause() {
  int row = -1;
  {
    std::lock_guard lock(state_lock_);
    if (!active_ || paused_ || stop_requested_) return false;
    paused_ = true;
    // Suspending under the lock keeps the worker from clearing converter_process_ and destroying
    // the converter meanwhile.
    if (converter_process_ != nullptr) converter_process_->process().Suspend();
    row = current_row_;
  }
  // current_row_ stays at the last ripped row until the next one starts, so a pause between tracks
  // marks that row; every later planned row, skipped ones included, shows "-".
  if (row >= 0) model_.SetState(row, config::TranslatedText(kPauseText));
  for (const int later : plan_.rows)
    if (later > row) model_.SetState(later, "-");
  return true;
}

bool RipSession::Stop() {
  {
    std::lock_guard lock(state_lock_);
    if (!active_ || stop_requested_) return false;
  }
  // The question is asked outside the lock and before the stop is set, so the worker keeps ripping
  // while the user answers; only kChecked asks.
  if (plan_.mode == RipMode::kChecked && !prompt_.AskYesNo(config::TranslatedText(kStopQuestion), config::MessageKind::kQuestion))
    return false;
  {
    std::lock_guard lock(state_lock_);
    stop_requested_ = true;
    paused_ = false;
    // SIGKILL ends a suspended converter as well.
    if (converter_process_ != nullptr) converter_process_->process().Stop(conversion::ProcessRunner::kStoppedByUser);
  }
  state_changed_.notify_all();
  // On return the worker has run EndRip, so the rip is no longer active.
  JoinWorker();
  return true;
}

bool RipSession::IsActive() const {
  std::lock_guard lock(state_lock_);
  return active_;
}

bool RipSession::IsPaused() const {
  std::lock_guard lock(state_lock_);
  return active_ && paused_;
}

bool RipSession::WaitUntilEnded(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_lock_);
  // EndRip's notify ends the wait once active_ is false; it is true at once when no rip is active.
  return state_changed_.wait_for(lock, timeout, [this] { return !active_; });
}

std::vector<RipTrackOutcome> RipSession::Outcomes() const {
  std::lock_guard lock(state_lock_);
  return outcomes_;
}

void RipSession::RunWorker() {
  for (std::size_t i = 0; i < plan_.rows.size(); ++i) {
    {
      std::unique_lock lock(state_lock_);
      // Between tracks the worker waits while paused; a stop wakes it and ends the loop, leaving
      // the remaining entries kSkipped.
      state_changed_.wait(lock, [this] { return !paused_ || stop_requested_; });
      if (stop_requested_) break;
      if (plan_.skip[i]) continue;
      current_row_ = plan_.rows[i];
    }
    // RipRow runs without the lock, which Pause, Stop and the progress loop's IsPaused take
    // meanwhile.
    RipTrackOutcome outcome = RipRow(plan_.rows[i]);
    {
      std::lock_guard lock(state_lock_);
      // outcomes_ is indexed by plan position, not by row number.
      outcomes_[i] = outcome;
    }
    listener_.TrackFinished(outcome);
  }
  bool stopped = false;
  std::vector<RipTrackOutcome> outcomes;
  {
    std::lock_guard lock(state_lock_);
    stopped = stop_requested_;
    outcomes = outcomes_;
  }
  // Rows a stop left unripped are no longer waiting.
  for (std::size_t i = 0; i < plan_.rows.size(); ++i)
    if (stopped && !plan_.skip[i] && outcomes[i].status == RipTrackStatus::kSkipped) model_.SetState(plan_.rows[i], "-");
  EndRip(stopped);
}

RipTrackOutcome RipSession::RipRow(int row) {
  // The row is read again at rip time, so its current title names and tags the file.
  const cdaudio::RipRow entry = model_.Row(row);
  RipTrackOutcome outcome;
  outcome.row = row;
  outcome.track_number = entry.track.track_number;
  outcome.status = RipTrackStatus::kFailed;
  const RipSettings& settings = plan_.settings;

  const std::filesystem::path folder = RipFolder(settings.output_root, plan_.names, settings.naming);
  conversion::CreateDirectoryPath(folder);  // a failure shows as the converter's
  const std::string scheme = conversion::SelectedPattern(settings.naming.all_schemes, settings.naming.scheme);
  const std::string base = RipBaseName(scheme, row, entry.title, plan_.names, settings.naming);
  // Existing files are looked for when the name is chosen, before the converter starts.
  outcome.file = RipOutputPath(folder, base, plan_.encoding.extension, settings.naming);
  const RipTags tags{entry.title, plan_.names.album, plan_.names.artist, plan_.names.genre, plan_.names.year};
  const conversion::CommandLine command =
      BuildRipCommandLine(converter_, entry.track.source_path, plan_.encoding, tags, outcome.file);

  TrackConverter converter(listener_, row);
  {
    std::lock_guard lock(state_lock_);
    // A stop that came after the worker's check at the top of its loop ends the track here, before
    // any converter runs.
    if (stop_requested_) {
      outcome.status = RipTrackStatus::kAborted;
      return outcome;
    }
    // From here on, Pause, Stop and the destructor reach this converter.
    converter_process_ = &converter;
  }
  model_.SetState(row, PercentText(0));
  listener_.TrackStarted(row, command.text);
  const bool started = converter.process().Run(command) == 1;
  {
    std::lock_guard lock(state_lock_);
    // A Stop or Pause that came in while Run was starting the converter is applied to it here.
    if (started && stop_requested_) converter.process().Stop(conversion::ProcessRunner::kStoppedByUser);
    if (started && paused_) converter.process().Suspend();
  }
  if (started) {
    const double duration = entry.track.duration_seconds;
    int shown = -1;
    while (!converter.process().WaitForExit(kProgressInterval)) {
      const double seconds = converter.process().LastReportedTime();
      // Progress is the reported time over the track's length, capped at 100 and truncated: 50 s
      // of a 200 s track gives 25, and a length of 0 keeps it at 0.
      const int percent = duration > 0 ? static_cast<int>(std::min(100.0, seconds / duration * 100)) : 0;
      // No percent is shown while paused, so the row keeps its pause word.
      if (percent != shown && !IsPaused()) {
        shown = percent;
        model_.SetState(row, PercentText(percent));
        listener_.TrackProgress(row, percent);
        // A pause that came in between keeps its word on the row.
        if (IsPaused()) model_.SetState(row, config::TranslatedText(kPauseText));
      }
    }
  }
  {
    std::lock_guard lock(state_lock_);
    // Cleared before converter goes out of scope, so no other thread calls into a destroyed
    // object.
    converter_process_ = nullptr;
  }
  const int exit_code = started ? converter.process().ExitCode() : -1;
  outcome.accuraterip_v1 = converter.v1();
  outcome.accuraterip_v2 = converter.v2();
  outcome.error = converter.last_error();
  // A user stop wins over any other result: the partial output is removed and the track counts as
  // aborted.
  if (exit_code == conversion::ProcessRunner::kStoppedByUser) {
    outcome.status = RipTrackStatus::kAborted;
    conversion::RemovePartialOutputs(outcome.file);
    model_.SetState(row, config::TranslatedText(kAbortText));
    return outcome;
  }
  // A converter that could not start, ended with a failure, or wrote "Error" failed the track.
  const bool completed = started && exit_code == 0 && !converter.error_word_seen();
  outcome.status = completed ? RipTrackStatus::kCompleted : RipTrackStatus::kFailed;
  if (!started && outcome.error.empty()) outcome.error = config::TranslatedText(kConverterNotStarted, {command.text});
  // With exit code 0, an "Error" status line and no error line, this reports exit code 0.
  if (!completed && outcome.error.empty()) outcome.error = config::TranslatedText(kConverterExitCode, {std::to_string(exit_code)});
  model_.SetState(row, config::TranslatedText(completed ? kCompletedText : kFailText));
  // Only a track that was ripped counts as ripped, so that a failed one is never
  // passed over as done when the user declines to rip done tracks again.
  if (completed) model_.SetRipped(row, true);
  // Every track that ran, completed or failed, is deselected.
  model_.SetSelected(row, false);
  return outcome;
}

void RipSession::EndRip(bool stopped) {
  // A stopped rip releases the lock but never ejects.
  if (plan_.locked) drive_.LockMedium(false);
  if (!stopped && plan_.settings.eject_when_done) drive_.ToggleDoor();
  // RipEnded is reported while active_ is still true, so WaitUntilEnded returns only after it.
  listener_.RipEnded(stopped);
  {
    std::lock_guard lock(state_lock_);
    active_ = false;
    paused_ = false;
    current_row_ = -1;
  }
  state_changed_.notify_all();
}

}  // namespace tonecast::cdaudio
