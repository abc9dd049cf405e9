/*
 * Handles the converter's output for each run. Standard output arrives in blocks that are cut into
 * lines: progress lines update the atomic last reported time, and all other lines go to the status
 * sink. Standard-error lines go to the log sink with their prefix stripped, and they are stored so
 * they can be shown again later. OnStart clears the cutters, the flood counter and the stored
 * lines. Sink pointers and stored lines are touched only under sinks_lock_, and OnExit passes the
 * exit code on to the callback.
 */
#include "app/conversion/ConverterProcess.h"

#include <charconv>
#include <cmath>

namespace tonecast::conversion {
namespace {

constexpr std::string_view kProgressPrefix = "|Time>>> ";
constexpr std::string_view kErrorPrefix = "|Error>>> ";
constexpr std::string_view kWarningPrefix = "|Warning>>> ";

bool IsBlank(char character) {
  return character == ' ' || character == '\t' || character == '\n' || character == '\v' ||
         character == '\f' || character == '\r';
}

}  // namespace

std::optional<double> ProgressSecondsFromLine(std::string_view line) {
  if (!line.starts_with(kProgressPrefix)) return std::nullopt;
  std::string_view number = line.substr(kProgressPrefix.size());
  while (!number.empty() && IsBlank(number.front())) number.remove_prefix(1);
  bool negative = false;
  // The sign is handled here because from_chars rejects a leading '+'. A second sign reads as no
  // number, so "|Time>>> --3" gives 0.0, as atof would.
  if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
    negative = number.front() == '-';
    number.remove_prefix(1);
    if (!number.empty() && (number.front() == '+' || number.front() == '-')) return 0.0;
  }
  double seconds = 0.0;
  // from_chars takes the longest number prefix: "|Time>>>  12.5s" gives 12.5 and "|Time>>> -4"
  // gives -4. Text such as "inf" parses as infinite, so the isfinite check turns it into 0.0.
  const auto result = std::from_chars(number.data(), number.data() + number.size(), seconds);
  if (result.ec != std::errc() || !std::isfinite(seconds)) return 0.0;
  return negative ? -seconds : seconds;
}

ConverterProcess::ConverterProcess(ExitCallback exit_callback) : exit_callback_(std::move(exit_callback)) {}

// Stop and join here, while the members the hooks use still exist.
ConverterProcess::~ConverterProcess() { StopAndJoin(); }

void ConverterProcess::AttachLogSink(LogSink* sink) {
  std::lock_guard lock(sinks_lock_);
  log_sink_ = sink;
}

void ConverterProcess::AttachStatusSink(StatusSink* sink) {
  std::lock_guard lock(sinks_lock_);
  status_sink_ = sink;
}

void ConverterProcess::ReplayLog() {
  std::lock_guard lock(sinks_lock_);
  if (log_sink_ == nullptr) return;
  log_sink_->ClearLog();
  // Callers of ShowLogLineLocked must hold sinks_lock_; both callers here already do.
  for (const std::string& line : error_lines_) ShowLogLineLocked(line);
}

std::vector<std::string> ConverterProcess::ErrorLines() const {
  std::lock_guard lock(sinks_lock_);
  return error_lines_;
}

void ConverterProcess::ShowLogLineLocked(const std::string& line) {
  if (log_sink_ == nullptr) return;
  const std::string_view text = line;
  // Only the first matching prefix is stripped. Any other stderr line is shown whole as a normal
  // line.
  if (text.starts_with(kErrorPrefix)) {
    log_sink_->AppendLogLine(std::string(text.substr(kErrorPrefix.size())), LogLineKind::kError);
  } else if (text.starts_with(kWarningPrefix)) {
    log_sink_->AppendLogLine(std::string(text.substr(kWarningPrefix.size())), LogLineKind::kWarning);
  } else {
    log_sink_->AppendLogLine(line, LogLineKind::kNormal);
  }
}

void ConverterProcess::OnStart(const std::string&) {
  stdout_lines_.Reset();
  stderr_lines_.Reset();
  // Each run is judged on its own output: a restarted job must not be taken for a
  // flood because of what an earlier run wrote.
  stderr_block_count_ = 0;
  std::lock_guard lock(sinks_lock_);
  error_lines_.clear();
  if (log_sink_ != nullptr) log_sink_->ClearLog();
  if (status_sink_ != nullptr) status_sink_->ShowStatus(std::string());
}

void ConverterProcess::OnStdout(std::string_view block) {
  for (std::string& line : stdout_lines_.Feed(block)) {
    if (std::optional<double> seconds = ProgressSecondsFromLine(line)) {
      last_reported_time_.store(*seconds);
      continue;
    }
    // The lock is taken per status line, so it is never held while progress lines are parsed.
    std::lock_guard lock(sinks_lock_);
    if (status_sink_ != nullptr) status_sink_->ShowStatus(std::move(line));
  }
}

void ConverterProcess::OnStderr(std::string_view block) {
  std::vector<std::string> lines = stderr_lines_.Feed(block);
  if (!lines.empty()) {
    // The lock is held for the whole block, so the log view and error_lines_ get the lines in the
    // same order that ReplayLog shows them.
    std::lock_guard lock(sinks_lock_);
    for (std::string& line : lines) {
      ShowLogLineLocked(line);
      error_lines_.push_back(std::move(line));
    }
  }
  // Blocks are counted rather than lines. The 101st block of a run stops the child with -100, but
  // only while the child is still running.
  ++stderr_block_count_;
  if (stderr_block_count_ > kFloodBlockLimit && IsRunning()) {
    stderr_block_count_ = 0;
    Stop(kFloodExitCode);
  }
}

void ConverterProcess::OnExit(int exit_code) {
  if (exit_callback_) exit_callback_(*this, exit_code);
}

}  // namespace tonecast::conversion
