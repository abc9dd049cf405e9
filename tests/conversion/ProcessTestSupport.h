#pragma once
// Shared pieces of the process-runner tests: the stand-in converter, recorders for
// hooks and sinks, and counts of this process's descriptors, threads and children.
#include <dirent.h>
#include <sys/wait.h>

#include <chrono>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/conversion/CommandLine.h"
#include "app/conversion/ConverterSinks.h"
#include "app/conversion/ProcessRunner.h"

namespace tonecast::conversion::testing {

inline constexpr std::chrono::seconds kGenerousWait{20};

inline CommandLine Script(std::vector<std::string> steps) {
  std::vector<std::string> arguments = {TONECAST_SCRIPT_CONVERTER, "script"};
  arguments.insert(arguments.end(), steps.begin(), steps.end());
  return CommandLineFromArguments(std::move(arguments));
}

inline int CountEntries(const char* folder) {
  DIR* dir = opendir(folder);
  if (dir == nullptr) return -1;
  int count = 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count;
}

// Descriptors open in this process, not counting the one that lists them.
inline int CountOpenDescriptors() { return CountEntries("/proc/self/fd") - 1; }
inline int CountThreads() { return CountEntries("/proc/self/task"); }

// True when this process has no child left to reap (nothing running, no zombie).
inline bool NoChildLeft() {
  int status = 0;
  return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

// The state letter of /proc/<pid>/stat: R, S, T (stopped), Z (zombie), ...
inline char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

// Polls until `condition` holds or the generous wait runs out.
template <typename Condition>
bool Eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + kGenerousWait;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A runner that records what its hooks received.
class RecordingRunner : public ProcessRunner {
 public:
  ~RecordingRunner() override { StopAndJoin(); }

  std::string Stdout() const { std::lock_guard lock(lock_); return stdout_; }
  std::string Stderr() const { std::lock_guard lock(lock_); return stderr_; }
  std::vector<int> Exits() const { std::lock_guard lock(lock_); return exits_; }
  std::vector<std::string> Starts() const { std::lock_guard lock(lock_); return starts_; }
  // Output that arrived after OnExit (must never happen).
  bool OutputAfterExit() const { std::lock_guard lock(lock_); return output_after_exit_; }

 protected:
  void OnStart(const std::string& text) override {
    std::lock_guard lock(lock_);
    starts_.push_back(text);
    exited_ = false;
  }
  void OnStdout(std::string_view block) override { Record(stdout_, block); }
  void OnStderr(std::string_view block) override { Record(stderr_, block); }
  void OnExit(int code) override {
    std::lock_guard lock(lock_);
    exits_.push_back(code);
    exited_ = true;
  }

 private:
  void Record(std::string& into, std::string_view block) {
    std::lock_guard lock(lock_);
    if (exited_) output_after_exit_ = true;
    into += block;
  }

  mutable std::mutex lock_;  // guards everything below
  std::string stdout_;
  std::string stderr_;
  std::vector<int> exits_;
  std::vector<std::string> starts_;
  bool exited_ = false;
  bool output_after_exit_ = false;
};

struct LoggedLine {
  std::string text;
  LogLineKind kind;
  friend bool operator==(const LoggedLine&, const LoggedLine&) = default;
};

class RecordingLogSink : public LogSink {
 public:
  void ClearLog() override { std::lock_guard lock(lock_); lines_.clear(); ++clears_; }
  void AppendLogLine(std::string text, LogLineKind kind) override {
    std::lock_guard lock(lock_);
    lines_.push_back({std::move(text), kind});
  }
  std::vector<LoggedLine> Lines() const { std::lock_guard lock(lock_); return lines_; }
  int Clears() const { std::lock_guard lock(lock_); return clears_; }

 private:
  mutable std::mutex lock_;  // guards lines_ and clears_
  std::vector<LoggedLine> lines_;
  int clears_ = 0;
};

class RecordingStatusSink : public StatusSink {
 public:
  void ShowStatus(std::string text) override { std::lock_guard lock(lock_); texts_.push_back(std::move(text)); }
  std::vector<std::string> Texts() const { std::lock_guard lock(lock_); return texts_; }

 private:
  mutable std::mutex lock_;  // guards texts_
  std::vector<std::string> texts_;
};

}  // namespace tonecast::conversion::testing
