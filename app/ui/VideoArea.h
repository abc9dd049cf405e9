#pragma once
// The player's picture: the newest frame the player library handed over, scaled to
// fit and centred on black. Frames arrive on a playback thread; the widget only
// keeps a copy (under frame_lock_) and asks the GUI thread to repaint.
#include <QImage>
#include <QWidget>
#include <atomic>
#include <mutex>

namespace tonecast::ui {

class VideoArea : public QWidget {
  Q_OBJECT
 public:
  explicit VideoArea(QWidget* parent = nullptr);

  // The library's frame callback; `self` is the VideoArea. Any thread; never waits
  // for the GUI thread.
  static void ReceiveFrame(void* self, const unsigned char* pixels, int width, int height, int stride);
  // Back to black (after Stop).
  void Clear();
  // A copy of the frame shown; null when none.
  QImage Frame() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  mutable std::mutex frame_lock_;
  QImage frame_;  // guarded by frame_lock_
  std::atomic<bool> repaint_queued_{false};
};

}  // namespace tonecast::ui
