/*
 * Keeps the newest frame copied from a playback thread and paints it scaled to fit, centred on
 * black. ReceiveFrame stores the frame under frame_lock_ and queues at most one repaint;
 * paintEvent takes a copy under the same lock.
 */
#include "app/ui/VideoArea.h"

#include <QPainter>

namespace tonecast::ui {

VideoArea::VideoArea(QWidget* parent) : QWidget(parent) {
  // paintEvent fills the whole rectangle black first, so Qt need not erase the widget before
  // painting.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(240, 135);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void VideoArea::ReceiveFrame(void* self, const unsigned char* pixels, int width, int height, int stride) {
  auto* area = static_cast<VideoArea*>(self);
  // The copy makes the image own its pixels instead of pointing into the caller's buffer.
  QImage copy = QImage(pixels, width, height, stride, QImage::Format_RGB32).copy();
  {
    std::lock_guard lock(area->frame_lock_);
    area->frame_ = std::move(copy);
  }
  // One repaint in flight at a time; it shows whatever frame is newest by then.
  if (!area->repaint_queued_.exchange(true)) {
    QMetaObject::invokeMethod(area, [area] {
      area->repaint_queued_ = false;
      area->update();
    }, Qt::QueuedConnection);
  }
}

void VideoArea::Clear() {
  {
    std::lock_guard lock(frame_lock_);
    frame_ = QImage();
  }
  update();
}

QImage VideoArea::Frame() const {
  std::lock_guard lock(frame_lock_);
  return frame_;
}

void VideoArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const QImage frame = Frame();
  if (frame.isNull()) return;
  // A 1920x1080 frame in a 400x400 widget becomes 400x225 and is drawn from y = (400 - 225) / 2 =
  // 87.
  QSize fitted = frame.size().scaled(size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, frame);
}

}  // namespace tonecast::ui
