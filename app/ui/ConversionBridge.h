#pragma once
// Between the scheduler and the window: owns the EncodingThread, answers its
// events by queued signals (the events arrive on the worker, on converters' waiter
// threads and with the scheduler's lock held, so nothing is done in the call), and
// carries out the end of a run on the GUI thread.
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/config/UserPrompt.h"
#include "app/conversion/JobList.h"

namespace tonecast::conversion {
class EncodingThread;
}

namespace tonecast::ui {

struct ConversionButtons {
  bool encode = true;
  bool pause = false;
  bool stop = false;
};

class ConversionBridge : public QObject {
  Q_OBJECT
 public:
  struct Options {
    std::string converter_program;  // empty: xcoder beside the program
    std::function<std::string()> output_folder;
  };

  ConversionBridge(conversion::JobList& jobs, config::UserPrompt& prompt, Options options, QObject* parent = nullptr);
  ~ConversionBridge() override;

  void Start();
  void ApplyLimitsFromSettings();

  void Encode();
  void EncodeSelected();
  void Pause();
  void PauseSelected();
  void Stop();
  void StopSelected();

  ConversionButtons Buttons();
  int OverallProgress();
  int LiveCount() const;
  // The end-of-run handler's reset of the run flag.
  void ClearJobsStarted();
  // The window has taken the last JobsChanged; the next change signals again.
  void AcknowledgeJobsChanged() { jobs_changed_queued_ = false; }

 signals:
  // Queued from other threads: a job's status changed; the run ended; the
  // function switch is to be enabled or not.
  void JobsChanged();
  void RunEnded();
  void FunctionTabsEnabled(bool enabled);
  // A message of the scheduler, for the window to show; the scheduler does not wait.
  void MessagePosted(const QString& text, int kind);

 private:
  class Events;
  // Many changes between two refreshes make one signal: set by the reporting
  // thread, cleared by the GUI thread (atomic, no lock).
  std::atomic<bool> jobs_changed_queued_{false};
  std::unique_ptr<Events> events_;
  std::unique_ptr<conversion::EncodingThread> scheduler_;
};

}  // namespace tonecast::ui
