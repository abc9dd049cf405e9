/*
 * Runs one worker thread that takes queued requests in order and expands each into a file list.
 * The worker probes each file off the GUI thread and posts the prepared rows back as queued calls
 * on this object, so insertions happen on its thread in file order. unfinished_ counts a request
 * from Add until a final queued call for that request runs, and completion is reported when it
 * reaches zero. stopping_ and the condition variable let the destructor end the loop between
 * files.
 */
#include "app/ui/BackgroundAdder.h"

#include <memory>

#include "app/ui/UiText.h"

namespace tonecast::ui {
namespace {

constexpr uint32_t kAddingText = 35708;  // %s: the file being added
constexpr uint32_t kAllAddedText = 35709;

}  // namespace

// worker_ is declared last, so the thread starts only after the mutex, queue and counters it reads
// are constructed.
BackgroundAdder::BackgroundAdder(conversion::JobList& jobs, QObject* parent)
    : QObject(parent), jobs_(jobs), worker_([this] { Run(); }) {}

BackgroundAdder::~BackgroundAdder() {
  {
    std::lock_guard lock(lock_);
    // stopping_ is set under the lock before notifying, so the worker sees it either in its wait
    // predicate or at its next per-file check.
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void BackgroundAdder::Add(std::vector<std::string> paths, Source source) {
  {
    std::lock_guard lock(lock_);
    unfinished_ += 1;
    requests_.push_back({std::move(paths), source});
  }
  wake_.notify_all();
}

bool BackgroundAdder::Idle() const {
  std::lock_guard lock(lock_);
  return unfinished_ == 0;
}

void BackgroundAdder::Run() {
  for (;;) {
    Request request;
    {
      std::unique_lock lock(lock_);
      wake_.wait(lock, [&] { return stopping_ || !requests_.empty(); });
      // Requests still queued are abandoned once stopping_ is set, even if the queue is not empty.
      if (stopping_) return;
      request = std::move(requests_.front());
      requests_.pop_front();
    }
    std::vector<std::string> files;
    switch (request.source) {
      case Source::kFiles: files = std::move(request.paths); break;
      case Source::kFolder:
        for (const std::string& folder : request.paths) {
          for (std::string& file : conversion::JobList::FolderFiles(folder)) files.push_back(std::move(file));
        }
        break;
      case Source::kDropped: files = conversion::JobList::DroppableFiles(request.paths); break;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
      {
        std::lock_guard lock(lock_);
        if (stopping_) return;
      }
      emit Progress(Text(kAddingText).replace(QStringLiteral("%s"), ToQt(files[i])));
      // Shared, as a queued call copies its function.
      auto prepared = std::make_shared<conversion::JobList::PreparedRows>(jobs_.PrepareRows(files[i]));
      QMetaObject::invokeMethod(
          this,
          [this, prepared] {
            jobs_.InsertPrepared(std::move(*prepared));
          },
          Qt::QueuedConnection);
    }
    // Counted down on the GUI thread after the request's last rows are in.
    QMetaObject::invokeMethod(
        this,
        [this] {
          bool idle = false;
          {
            std::lock_guard lock(lock_);
            // unfinished_ counts requests, not files: three Add calls give 3, and only the queued
            // call that ends the third request brings it to 0.
            unfinished_ -= 1;
            idle = unfinished_ == 0;
          }
          if (!idle) return;
          emit Progress(Text(kAllAddedText));
          emit AllAdded();
        },
        Qt::QueuedConnection);
  }
}

}  // namespace tonecast::ui
