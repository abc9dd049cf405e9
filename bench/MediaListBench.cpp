// The desktop converter's media list with many files: the time from "add" until
// every row is in and painted, and the GUI thread's longest stall while the rows
// arrive (the view following the end of the list) and while the list is scrolled
// through, top to bottom and back. Beside it, in the same run, ffprobe over the
// same files one process at a time: the floor for probing them.
//
//   bench_media_list [FILES]     FILES defaults to 1000; runs offscreen unless
//                                QT_QPA_PLATFORM says otherwise
//
// A stall is the longest gap between two beats of a 1 ms timer on the GUI thread:
// while the thread is busy (inserting rows, painting, probing if it did that) no
// beat comes, just as no click or key would be handled. Beside it, the longest
// stretch of the thread's own processor time between two beats, which tells the
// thread's work from waiting for a processor on a busy machine.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/QuietProcess.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MediaListModel.h"
#include "app/ui/MediaListView.h"
#include "tests/ui/UiTestSupport.h"

namespace {

using tonecast::ui::MainWindow;

// The GUI thread's own processor time, in nanoseconds.
qint64 ThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Beats every millisecond on the GUI thread and keeps the longest gap, and the
// longest stretch of the thread's own work between two beats: on a loaded
// machine a gap also holds the time the thread waited for a processor.
class StallMeter {
 public:
  StallMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      const qint64 cpu = ThreadCpuNs();
      longest_ = std::max(longest_, now - last_);
      longest_cpu_ = std::max(longest_cpu_, cpu - last_cpu_);
      last_ = now;
      last_cpu_ = cpu;
    });
    clock_.start();
    timer_.start();
  }
  // Starts a new phase.
  void Reset() {
    last_ = clock_.nsecsElapsed();
    last_cpu_ = ThreadCpuNs();
    longest_ = 0;
    longest_cpu_ = 0;
  }
  double LongestMs() const { return static_cast<double>(longest_) / 1e6; }
  double LongestWorkMs() const { return static_cast<double>(longest_cpu_) / 1e6; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 last_cpu_ = 0;
  qint64 longest_ = 0;
  qint64 longest_cpu_ = 0;
};

// Runs the event loop until `done` holds (checked every millisecond) or the time is up.
bool RunUntil(const std::function<bool()>& done, int timeout_ms) {
  if (done()) return true;
  QEventLoop loop;
  QElapsedTimer clock;
  clock.start();
  bool held = false;
  QTimer check;
  check.setTimerType(Qt::PreciseTimer);
  check.setInterval(1);
  QObject::connect(&check, &QTimer::timeout, [&] {
    held = done();
    if (held || clock.elapsed() > timeout_ms) loop.quit();
  });
  check.start();
  loop.exec();
  return held;
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir root;
  if (!root.isValid()) return 1;
  tonecast::ui::testing::PrepareEnvironment(root.path());

  // Short files of three kinds, each under its own name.
  const std::string folder = root.path().toStdString() + "/music";
  std::vector<std::string> seeds;
  for (const char* kind : {"mp3", "flac", "wav"}) {
    const std::string seed = folder + "/seed." + kind;
    if (tonecast::bench::RunQuietly({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=3", seed}) != 0) {
      std::fprintf(stderr, "bench_media_list: ffmpeg could not make the test files\n");
      return 1;
    }
    seeds.push_back(seed);
  }
  QStringList paths;
  std::vector<std::string> plain_paths;
  for (int i = 0; i < files; ++i) {
    const std::string& seed = seeds[static_cast<size_t>(i) % seeds.size()];
    char name[32];
    std::snprintf(name, sizeof name, "/track%05d", i);
    const std::string copy = folder + name + seed.substr(seed.rfind('.'));
    std::error_code error;
    std::filesystem::copy_file(seed, copy, std::filesystem::copy_options::overwrite_existing, error);
    if (error) return 1;
    paths << QString::fromStdString(copy);
    plain_paths.push_back(copy);
  }

  // The outside tool first, so that both find the files in the page cache.
  QElapsedTimer clock;
  clock.start();
  for (const std::string& path : plain_paths) {
    if (tonecast::bench::RunQuietly({"ffprobe", "-v", "error", "-show_format", "-show_streams", path}) != 0) {
      std::fprintf(stderr, "bench_media_list: ffprobe failed on %s\n", path.c_str());
      return 1;
    }
  }
  const double ffprobe_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;

  QApplication app(argc, argv);
  tonecast::ui::testing::ScriptedPrompt prompt;  // answers Yes (the Clear question)
  MainWindow::Options options;
  options.program_folder = TONECAST_PROGRAM_DIR_BUILT;
  options.prompt = &prompt;
  MainWindow window(options);
  window.resize(1100, 760);
  window.show();
  auto& view = *window.ListView();
  const auto rows = [&window] { return window.ListModel()->rowCount(); };
  // One file first, again until its row names a target: the profiles are loaded
  // and the decoders set up, as in a window that has been open for a moment.
  constexpr int kTargetColumn = static_cast<int>(tonecast::conversion::JobColumn::kTarget);
  bool warm = false;
  for (int attempt = 0; attempt < 100 && !warm; ++attempt) {
    window.AddFiles({paths.front()});
    RunUntil([&] { return window.AddingDone() && rows() == 1; }, 5000);
    warm = !window.ListModel()->index(0, kTargetColumn).data().toString().isEmpty();
    window.RunCommand(tonecast::ui::command::kClear);
    RunUntil([&] { return rows() == 0; }, 5000);
    if (!warm) RunUntil([] { return false; }, 200);
  }
  if (!warm) {
    std::fprintf(stderr, "bench_media_list: no profile was chosen\n");
    return 1;
  }

  StallMeter stalls;
  // Adding, with the view following the end of the list as rows come in.
  QTimer follow;
  follow.setInterval(10);
  QObject::connect(&follow, &QTimer::timeout, [&view] { view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum()); });
  stalls.Reset();
  clock.restart();
  follow.start();
  window.AddFiles(paths);
  if (!RunUntil([&] { return window.AddingDone() && rows() == files; }, 600000)) {
    std::fprintf(stderr, "bench_media_list: %d of %d rows after ten minutes\n", rows(), files);
    return 1;
  }
  follow.stop();
  view.viewport()->repaint();
  const double add_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  const double add_stall_ms = stalls.LongestMs();
  const double add_work_ms = stalls.LongestWorkMs();

  // Scrolling through: three rows a step, every 5 ms, down and back up.
  QScrollBar& bar = *view.verticalScrollBar();
  bar.setValue(0);
  QApplication::processEvents();
  int steps = 0;
  bool down = true;
  QTimer scroll;
  scroll.setInterval(5);
  QObject::connect(&scroll, &QTimer::timeout, [&] {
    ++steps;
    if (down) {
      bar.setValue(bar.value() + 3 * bar.singleStep());
      down = bar.value() < bar.maximum();
    } else {
      bar.setValue(bar.value() - 3 * bar.singleStep());
    }
  });
  stalls.Reset();
  clock.restart();
  scroll.start();
  RunUntil([&] { return !down && bar.value() == 0; }, 600000);
  scroll.stop();
  const double scroll_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  const double scroll_stall_ms = stalls.LongestMs();
  const double scroll_work_ms = stalls.LongestWorkMs();

  std::printf("media list, %d files: added and painted in %.0f ms; longest GUI stall %.1f ms while adding "
              "(of it the thread's own work at most %.1f ms)\n",
              files, add_ms, add_stall_ms, add_work_ms);
  std::printf("media list: scrolled through and back in %d steps, %.0f ms; longest GUI stall %.1f ms "
              "(the thread's own work at most %.1f ms)\n",
              steps, scroll_ms, scroll_stall_ms, scroll_work_ms);
  std::printf("ffprobe, one process per file: %.0f ms\n", ffprobe_ms);
  std::printf("ratio add+paint / ffprobe: %.2f\n", add_ms / ffprobe_ms);
  return 0;
}
