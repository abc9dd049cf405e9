/*
 * A horizontal bar of tool buttons that switches between desktop icons and skin images. AddButton
 * records each button with its skin image name and fallback icon, so that ApplyLook can restyle
 * every button again at each look change. ApplyLook also keeps the bar's two end pixmaps and
 * widens the layout margins so the buttons clear them. paintEvent draws those ends and stretches
 * the left image's inner column between them, but only when both pixmaps are present.
 */
#include "app/ui/SkinButtonBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace tonecast::ui {
namespace {

// The skins draw their button images 48 pixels square (four frames to a strip).
constexpr int kSkinButtonIcon = 48;
// Icon size used whenever a button has no skin image, both when it is added and when a look
// without that image is applied.
constexpr int kDesktopButtonIcon = 20;

// Layout works in logical pixels, so a 40-pixel-wide image at device pixel ratio 2 counts as 20.
int LogicalWidth(const QPixmap& pixmap) { return qRound(pixmap.width() / pixmap.devicePixelRatio()); }

QString Css(const QColor& color) { return color.name(QColor::HexRgb); }

}  // namespace

SkinButtonBar::SkinButtonBar(QWidget* parent) : QWidget(parent) {
  layout_ = new QHBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
}

QToolButton* SkinButtonBar::AddButton(const QString& image, const QIcon& fallback) {
  auto* button = new QToolButton(this);
  button->setIcon(fallback);
  button->setIconSize(QSize(kDesktopButtonIcon, kDesktopButtonIcon));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  layout_->addWidget(button);
  buttons_.push_back({button, image, fallback});
  return button;
}

void SkinButtonBar::AddWidget(QWidget* widget, int stretch) { layout_->addWidget(widget, stretch); }

void SkinButtonBar::ApplyLook(const ListPanelLook& look) {
  left_ = look.from_skin ? look.bar_left : QPixmap();
  right_ = look.from_skin ? look.bar_right : QPixmap();
  const bool painted = !left_.isNull() && !right_.isNull();
  // Each side gets its end image's width plus 4, e.g. a 30-pixel left image gives a 34-pixel left
  // margin; without both images there are no margins.
  layout_->setContentsMargins(painted ? LogicalWidth(left_) + 4 : 0, painted ? 2 : 0,
                              painted ? LogicalWidth(right_) + 4 : 0, painted ? 2 : 0);
  for (const Button& entry : buttons_) {
    // A skin lacking this button's image leaves it on the desktop icon and text-beside style, even
    // while other buttons take skin images.
    const QIcon skin_icon = look.from_skin ? look.Button(entry.image) : QIcon();
    const bool skinned = !skin_icon.isNull();
    entry.button->setIcon(skinned ? skin_icon : entry.fallback);
    entry.button->setIconSize(skinned ? QSize(kSkinButtonIcon, kSkinButtonIcon)
                                      : QSize(kDesktopButtonIcon, kDesktopButtonIcon));
    entry.button->setToolButtonStyle(skinned ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    entry.button->setAutoRaise(skinned);
    if (look.from_skin) {
      entry.button->setFont(look.font);
      // The image is the button: no frame of the style's around it; the text sits
      // BtnTextPosY below the image's top, shifted BtnTextPosX.
      const int below = std::max(0, look.button_text_pos.y() - kSkinButtonIcon);
      // Top padding is `below` for skinned buttons (BtnTextPosY 60 gives 12 px), else 2. A
      // positive BtnTextPosX pads the left and a negative one pads the right, each plus 4: x = -3
      // gives 7 px right and 4 px left.
      entry.button->setStyleSheet(
          QStringLiteral("QToolButton { color: %1; border: none; background: transparent; padding: %2px %3px 0 %4px; }"
                         "QToolButton:hover { color: %5; }"
                         "QToolButton:pressed { color: %6; }"
                         "QToolButton:disabled { color: %7; }")
              .arg(Css(look.button_text))
              .arg(skinned ? below : 2)
              .arg(std::max(0, -look.button_text_pos.x()) + 4)
              .arg(std::max(0, look.button_text_pos.x()) + 4)
              .arg(Css(look.button_text_active), Css(look.button_text_down), Css(look.button_text_disabled)));
    } else {
      // An empty font and an empty style sheet hand the button back to the style's defaults.
      entry.button->setFont(QFont());
      entry.button->setStyleSheet(QString());
    }
  }
  // The skin's height is only forced when the end images are painted; otherwise the layout
  // decides.
  setMinimumHeight(look.from_skin && painted ? look.button_height : 0);
  update();
}

void SkinButtonBar::paintEvent(QPaintEvent*) {
  // Without both end images nothing is drawn, and the desktop background shows through.
  if (left_.isNull() || right_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const int left_width = LogicalWidth(left_);
  const int right_width = LogicalWidth(right_);
  painter.drawPixmap(QRect(0, 0, left_width, height()), left_);
  painter.drawPixmap(QRect(width() - right_width, 0, right_width, height()), right_);
  // The inner edge column of the left image carries the bar's face.
  const QRect edge(left_.width() - 1, 0, 1, left_.height());
  painter.drawPixmap(QRect(left_width, 0, width() - left_width - right_width, height()), left_, edge);
}

}  // namespace tonecast::ui
