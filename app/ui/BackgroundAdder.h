#pragma once
// Adds files to the job list without holding up the window: a worker thread
// probes each file (the slow part) and hands the probed rows to the GUI thread,
// which inserts them in the order the files were given. The worker never waits
// for the GUI thread, so the window may stop it (and join it) at any time.
#include <QObject>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/conversion/JobList.h"

namespace tonecast::ui {

class BackgroundAdder : public QObject {
  Q_OBJECT
 public:
  enum class Source { kFiles, kFolder, kDropped };

  explicit BackgroundAdder(conversion::JobList& jobs, QObject* parent = nullptr);
  // Stops after the file being probed; what is not yet added is dropped.
  ~BackgroundAdder() override;

  // Queues paths: files and cue sheets; the files of a folder; or dropped paths
  // (folders and missing files among them are skipped).
  void Add(std::vector<std::string> paths, Source source);
  // Nothing queued, nothing being probed, nothing waiting to be inserted.
  bool Idle() const;

 signals:
  // "Add PATH..." while a file is probed, "Load Finished!" once all are in.
  void Progress(const QString& text);
  // Every queued file is in (or was found to add nothing).
  void AllAdded();

 private:
  struct Request {
    std::vector<std::string> paths;
    Source source;
  };
  void Run();

  conversion::JobList& jobs_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Request> requests_;  // guarded by lock_
  int unfinished_ = 0;            // guarded by lock_: files queued, probed or not yet inserted
  bool stopping_ = false;         // guarded by lock_
  std::thread worker_;
};

}  // namespace tonecast::ui
