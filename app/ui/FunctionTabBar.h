#pragma once
// The tabs that switch between the three functions. With a skin each tab is drawn
// from its FunctionTabs background strip (up, hover, down, disabled), stretched
// between fixed ends, with its text at BtnTextPosX/BtnTextPosY in the section's
// colours; without one the desktop's tabs are drawn.
#include <QTabBar>

#include "app/ui/UiLook.h"

namespace tonecast::ui {

class FunctionTabBar : public QTabBar {
  Q_OBJECT
 public:
  explicit FunctionTabBar(QWidget* parent = nullptr);
  void ApplyLook(const ShellLook& look);
  // True while every tab has its skin background.
  bool SkinDrawn() const { return skin_drawn_; }
  // The frame a tab is drawn with now (kFrameUp ... kFrameDisabled).
  std::size_t FrameOf(int index) const;

 protected:
  QSize tabSizeHint(int index) const override;
  QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::array<ButtonFrames, 3> frames_;
  std::array<QColor, 4> text_colours_;  // by frame
  QPoint text_pos_;
  bool skin_drawn_ = false;
  int hovered_ = -1;
};

}  // namespace tonecast::ui
