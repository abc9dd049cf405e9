#pragma once
// A process runner that speaks the converter's output protocol: "|Time>>> SECONDS"
// lines on standard output report progress, other standard-output lines are status
// text, standard-error lines are the log ("|Error>>> " red, "|Warning>>> " olive).
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/conversion/ConverterSinks.h"
#include "app/conversion/LineCutter.h"
#include "app/conversion/ProcessRunner.h"

namespace tonecast::conversion {

// The seconds of a progress line ("|Time>>> " then a number, read as atof reads
// it: leading blanks skipped, the longest number prefix, 0 when there is none or it
// is not finite), or none when the line is not a progress line.
std::optional<double> ProgressSecondsFromLine(std::string_view line);

class ConverterProcess : public ProcessRunner {
 public:
  // More error-output blocks than this in one run, while the child still runs, stop
  // the child with kFloodExitCode.
  static constexpr int kFloodBlockLimit = 100;
  static constexpr int kFloodExitCode = -100;

  // Called on the waiter thread once per run, after the last output hook.
  using ExitCallback = std::function<void(ConverterProcess& process, int exit_code)>;

  explicit ConverterProcess(ExitCallback exit_callback = {});
  ~ConverterProcess() override;

  // The owner attaches and detaches the sinks (nullptr detaches); the object never
  // owns them. Once a call returns, no call into the sink it replaced is under way.
  void AttachLogSink(LogSink* sink);
  void AttachStatusSink(StatusSink* sink);

  // Clears the log sink and shows every stored error-output line again.
  void ReplayLog();

  // The error-output lines of the current or last run, as they arrived.
  std::vector<std::string> ErrorLines() const;

  // Seconds of output reached by the last progress line; 0 at construction and not
  // reset by later starts.
  double LastReportedTime() const { return last_reported_time_.load(); }

 protected:
  void OnStart(const std::string& command_text) override;
  void OnStdout(std::string_view block) override;
  void OnStderr(std::string_view block) override;
  void OnExit(int exit_code) override;

 private:
  void ShowLogLineLocked(const std::string& line);

  // sinks_lock_ guards the two sink pointers and error_lines_, so that detaching a
  // sink and ReplayLog on the GUI thread are safe against the readers.
  mutable std::mutex sinks_lock_;
  LogSink* log_sink_ = nullptr;
  StatusSink* status_sink_ = nullptr;
  std::vector<std::string> error_lines_;

  // Touched by the standard-output reader only (and by OnStart or a failed Run on the
  // owner's thread while no reader runs).
  LineCutter stdout_lines_;
  // Touched by the standard-error reader only (and reset by OnStart, like the above).
  LineCutter stderr_lines_;
  int stderr_block_count_ = 0;

  // Written by the standard-output reader, read by progress timers.
  std::atomic<double> last_reported_time_{0.0};

  const ExitCallback exit_callback_;
};

}  // namespace tonecast::conversion
