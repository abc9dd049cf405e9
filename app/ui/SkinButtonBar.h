#pragma once
// The strip along the foot of a CD panel that holds its buttons. With a skin it is
// ButtonHeight high (or as high as its buttons need) and painted with the panel's
// "RipLeft.bmp" and "RipRight.png": each at its end, the space between filled by
// stretching the inner edge of the left image. The buttons take the skin's images
// with their text under them, in the section's text colours.
#include <QWidget>

#include "app/ui/UiLook.h"

class QHBoxLayout;
class QToolButton;

namespace tonecast::ui {

class SkinButtonBar : public QWidget {
  Q_OBJECT
 public:
  explicit SkinButtonBar(QWidget* parent = nullptr);

  QHBoxLayout* Layout() const { return layout_; }
  // A button of the bar; `image` names its skin image ("Rip.png"), `fallback` the
  // icon shown without one.
  QToolButton* AddButton(const QString& image, const QIcon& fallback);
  void AddWidget(QWidget* widget, int stretch = 0);
  // Takes the panel's look; a look without skin restores the desktop's buttons.
  void ApplyLook(const ListPanelLook& look);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Button {
    QToolButton* button;
    QString image;
    QIcon fallback;
  };
  QHBoxLayout* layout_;
  std::vector<Button> buttons_;
  QPixmap left_, right_;
};

}  // namespace tonecast::ui
