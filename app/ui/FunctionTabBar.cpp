#include "app/ui/FunctionTabBar.h"

#include <QMouseEvent>
#include <QPainter>

namespace tonecast::ui {
namespace {

// The ends of a tab background keep their size (its rounded corners); the middle stretches.
// The left end reaches to the text, so the glyph before it keeps its shape.
constexpr int kFixedEnd = 8;
constexpr int kTextRightPadding = 14;

QSize LogicalSize(const QPixmap& pixmap) { return (QSizeF(pixmap.size()) / pixmap.devicePixelRatio()).toSize(); }

// Draws `pixmap` into `target` keeping `left` and `right` logical pixels at its sides
// unscaled (the glyph before the text and the rounded corners); the middle stretches.
void DrawThreeSlices(QPainter& painter, const QRect& target, const QPixmap& pixmap, int left, int right) {
  const qreal ratio = pixmap.devicePixelRatio();
  const int source_left = qRound(left * ratio);
  const int source_right = qRound(right * ratio);
  const int source_width = pixmap.width();
  const int height = pixmap.height();
  painter.drawPixmap(QRect(target.left(), target.top(), left, target.height()), pixmap,
                     QRect(0, 0, source_left, height));
  painter.drawPixmap(QRect(target.left() + left, target.top(), target.width() - left - right, target.height()), pixmap,
                     QRect(source_left, 0, source_width - source_left - source_right, height));
  painter.drawPixmap(QRect(target.right() - right + 1, target.top(), right, target.height()), pixmap,
                     QRect(source_width - source_right, 0, source_right, height));
}

}  // namespace

FunctionTabBar::FunctionTabBar(QWidget* parent) : QTabBar(parent) { setMouseTracking(true); }

void FunctionTabBar::ApplyLook(const ShellLook& look) {
  frames_ = look.tabs;
  skin_drawn_ = look.from_skin;
  for (const ButtonFrames& frames : frames_) {
    for (const QPixmap& frame : frames) skin_drawn_ = skin_drawn_ && !frame.isNull();
  }
  text_colours_ = {look.tab_text, look.tab_text_active, look.tab_text_down, look.tab_text_disabled};
  text_pos_ = look.tab_text_pos;
  setFont(look.from_skin ? look.tab_font : QFont());
  setDrawBase(!skin_drawn_);
  // The size hints change with the drawing.
  setIconSize(iconSize());
  updateGeometry();
  update();
}

std::size_t FunctionTabBar::FrameOf(int index) const {
  // The function in use stays marked while a run locks the others.
  if (index == currentIndex()) return kFrameDown;
  if (!isEnabled() || !isTabEnabled(index)) return kFrameDisabled;
  if (index == hovered_) return kFrameHover;
  return kFrameUp;
}

QSize FunctionTabBar::tabSizeHint(int index) const {
  if (!skin_drawn_ || index < 0 || index >= static_cast<int>(frames_.size())) return QTabBar::tabSizeHint(index);
  const QSize frame = LogicalSize(frames_[static_cast<std::size_t>(index)][kFrameUp]);
  const int text_width = fontMetrics().horizontalAdvance(tabText(index));
  return {std::max(frame.width(), text_pos_.x() + text_width + kTextRightPadding),
          std::max(frame.height(), fontMetrics().height() + 8)};
}

void FunctionTabBar::paintEvent(QPaintEvent* event) {
  if (!skin_drawn_) {
    QTabBar::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int index = 0; index < count() && index < static_cast<int>(frames_.size()); ++index) {
    const QRect area = tabRect(index);
    const std::size_t frame = FrameOf(index);
    const QPixmap& pixmap = frames_[static_cast<std::size_t>(index)][frame];
    const int frame_width = LogicalSize(pixmap).width();
    const int left = std::clamp(text_pos_.x(), kFixedEnd, std::max(kFixedEnd, frame_width - kFixedEnd - 1));
    DrawThreeSlices(painter, area, pixmap, std::min(left, area.width() / 2), std::min(kFixedEnd, area.width() / 2));
    painter.setPen(text_colours_[frame]);
    const QRect text_area = area.adjusted(text_pos_.x(), text_pos_.y(), 0, 0);
    painter.drawText(text_area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, tabText(index));
  }
}

void FunctionTabBar::mouseMoveEvent(QMouseEvent* event) {
  const int hovered = tabAt(event->position().toPoint());
  if (hovered != hovered_) {
    hovered_ = hovered;
    update();
  }
  QTabBar::mouseMoveEvent(event);
}

void FunctionTabBar::leaveEvent(QEvent* event) {
  hovered_ = -1;
  update();
  QTabBar::leaveEvent(event);
}

}  // namespace tonecast::ui
