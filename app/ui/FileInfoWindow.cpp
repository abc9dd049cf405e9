/*
 * A top-level window beside the main window that shows the page built by FileInfoPage in a
 * QTextBrowser. SetMediaInfo stores the record, and the page is written again when the window is
 * shown or the skin changes. Hiding the window first swaps in an empty page. When the skin
 * supplies a title bar, the window turns frameless: it paints its own caption, system-menu button
 * and close box, masks away the transparent parts of its corner images, and lets the window system
 * move and size it. own_caption_, sys_menu_hovered_ and sys_menu_down_ are shared between the
 * paint and mouse handlers.
 */
#include "app/ui/FileInfoWindow.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QTextBrowser>
#include <QWindow>
#include <QVBoxLayout>

#include "app/config/SkinFile.h"
#include "app/ui/FileInfoPage.h"
#include "app/ui/UiLook.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {

FileInfoWindow::FileInfoWindow(QWidget* main_window)
    : QWidget(main_window, Qt::Window), background_(QString::fromUtf8(kDefaultInfoBackground.data(),
                                                                      static_cast<int>(kDefaultInfoBackground.size()))) {
  setWindowTitle(Text(34502));
  setMouseTracking(true);
  resize(300, 400);
  auto* layout = new QVBoxLayout(this);
  // The page sits inside a frame: 4 left, 25 top (the strip with the close box), 3 right, 10 bottom.
  layout->setContentsMargins(4, 25, 3, 10);
  view_ = new QTextBrowser(this);
  // Links are not followed, so a click in the page never replaces the page.
  view_->setOpenLinks(false);
  view_->setFrameShape(QFrame::NoFrame);
  layout->addWidget(view_);
  WritePage(EmptyFileInfoPage(background_.toStdString()));
  // Centred over the main window at the 300×400 size set above.
  if (main_window != nullptr) move(main_window->geometry().center() - rect().center());
}

void FileInfoWindow::WritePage(const std::string& page) {
  page_ = page;
  view_->setHtml(QString::fromStdString(page_));
}

void FileInfoWindow::ShowFileInfo(bool show) {
  // The empty page goes in before hiding, so stale file data is never shown when the window
  // reappears.
  if (!show) {
    WritePage(EmptyFileInfoPage(background_.toStdString()));
    hide();
    return;
  }
  if (isHidden()) {
    // showNormal also restores a minimised window.
    showNormal();
    raise();
  }
  // With no record, the page stays as it was, which is empty after a hide.
  if (record_) {
    WritePage(FileInfoPage(*record_, background_.toStdString(), [](uint32_t id) { return Text(id).toStdString(); }));
  }
}

void FileInfoWindow::SetMediaInfo(std::optional<conversion::MediaInfo> record) {
  record_ = std::move(record);
  // A hidden window only stores the record; the next ShowFileInfo(true) writes it.
  if (isVisible()) ShowFileInfo(true);
}

bool FileInfoWindow::ApplySkin(const std::string& skin_folder) {
  config::SkinFile skin;
  skin.SetFolder(skin_folder);
  // Falls back to the default colour when the skin has no BodyBgColor in its FileInfo section.
  background_ = QString::fromStdString(skin.GetText("BodyBgColor", kDefaultInfoBackground, "FileInfo"));
  // The skin-changed event: a visible page is written again on the new background.
  if (isVisible()) ShowFileInfo(true);
  else WritePage(EmptyFileInfoPage(background_.toStdString()));
  ApplyLook();
  return true;
}

void FileInfoWindow::ApplyLook() {
  const ShellLook& look = CurrentLook().shell;
  const bool own_caption = look.from_skin && !look.title_bar.isNull();
  // The flag is changed only when the caption mode really changes, because setting it hides the
  // window, and the window is shown again only if it was visible before.
  if (own_caption != own_caption_) {
    own_caption_ = own_caption;
    const bool shown = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, own_caption);  // hides the window
    if (shown) show();
  }
  UpdateShape();
  update();
}

// A 20×16 box, 4 from the top and 3 from the right. At a width of 300 it covers x from 277 to 296.
QRect FileInfoWindow::CloseBox() const { return QRect(width() - 3 - 20, 4, 20, 16); }

namespace {

// The caption strip above the page.
constexpr int kCaptionHeight = 24;

// Size in device-independent pixels: a 40-pixel image at ratio 2 is 20 wide.
int LogicalWidth(const QPixmap& pixmap) { return qRound(pixmap.width() / pixmap.devicePixelRatio()); }

}  // namespace

QRect FileInfoWindow::SysMenuBox() const {
  const ShellLook& look = CurrentLook().shell;
  const QPixmap& frame = look.sys_menu[kFrameUp];
  if (!look.from_skin || frame.isNull()) return {};
  const QSize size = (QSizeF(frame.size()) / frame.devicePixelRatio()).toSize();
  // A negative y indent centres the button in the 24-pixel strip: a 16-high button gets top 4.
  const int top = look.sys_menu_indent.y() < 0 ? (kCaptionHeight - size.height()) / 2 : look.sys_menu_indent.y();
  return QRect(QPoint(3 + look.sys_menu_indent.x(), top), size);
}

void FileInfoWindow::PaintCaption(QPainter& painter) {
  const ShellLook& look = CurrentLook().shell;
  if (!look.from_skin || look.title_bar.isNull()) return;
  // The bar's ends keep their size; its middle stretches over the width.
  const QPixmap& bar = look.title_bar;
  // The end width is capped at half the bar so the two ends never overlap. source_end is the same
  // width in the image's device pixels, so splitter 10 at ratio 2 takes 20 source pixels.
  const int end = std::min(look.caption_splitter, LogicalWidth(bar) / 2);
  const int source_end = qRound(end * bar.devicePixelRatio());
  const QRect strip(0, 0, width(), kCaptionHeight);
  painter.drawPixmap(QRect(0, 0, end, strip.height()), bar, QRect(0, 0, source_end, bar.height()));
  painter.drawPixmap(QRect(end, 0, strip.width() - 2 * end, strip.height()), bar,
                     QRect(source_end, 0, bar.width() - 2 * source_end, bar.height()));
  painter.drawPixmap(QRect(strip.width() - end, 0, end, strip.height()), bar,
                     QRect(bar.width() - source_end, 0, source_end, bar.height()));
  int text_left = 6;
  const QRect menu_box = SysMenuBox();
  if (!menu_box.isNull()) {
    // Pressed wins over hovered, and hovered wins over up.
    const std::size_t frame = sys_menu_down_ ? kFrameDown : sys_menu_hovered_ ? kFrameHover : kFrameUp;
    painter.drawPixmap(menu_box.topLeft(), look.sys_menu[frame]);
    // With a system-menu button, the title starts 5 pixels to the right of it.
    text_left = menu_box.right() + 5;
  }
  if (look.caption_no_text) return;
  painter.setFont(look.caption_font);
  painter.setPen(look.caption_text);
  const QRect text_area(text_left + look.caption_text_offset.x(), look.caption_text_offset.y(),
                        CloseBox().left() - text_left - look.caption_text_offset.x() - 4, kCaptionHeight);
  painter.drawText(text_area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, text_area.width()));
}

void FileInfoWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const ShellLook& look = CurrentLook().shell;
  // The frame colour comes from the skin when it has one, otherwise from the palette.
  const QColor strip = look.from_skin && look.background.isValid() ? look.background : palette().window().color();
  painter.fillRect(rect(), strip);
  const QColor body(background_);
  // The page's colour around the page; the strip above it keeps the frame's colour.
  painter.fillRect(rect().adjusted(3, 24, -2, -9), body.isValid() ? body : QColor(243, 246, 250));
  PaintCaption(painter);
  const QPixmap& left = look.info_corners[0];
  const QPixmap& right = look.info_corners[1];
  // The corner images go on top of the caption at the two top corners.
  if (!left.isNull()) painter.drawPixmap(0, 0, left);
  if (!right.isNull()) painter.drawPixmap(width() - LogicalWidth(right), 0, right);
  const QRect box = CloseBox();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(look.caption_text.isValid() ? look.caption_text : palette().text().color(), 1.6));
  const QPoint c = box.center();
  // Two crossing diagonals, 8 pixels each way, centred in the close box, form the close mark.
  painter.drawLine(c + QPoint(-4, -4), c + QPoint(4, 4));
  painter.drawLine(c + QPoint(4, -4), c + QPoint(-4, 4));
}

void FileInfoWindow::ShowSysMenu() {
  QMenu menu(this);
  QAction* close = menu.addAction(Text(34505));
  // menu.exec blocks, so the pressed frame is painted for as long as the menu stays open.
  sys_menu_down_ = true;
  update();
  const QAction* chosen = menu.exec(mapToGlobal(SysMenuBox().bottomLeft()));
  sys_menu_down_ = false;
  update();
  // The menu's only action hides the window the same way the close box does.
  if (chosen == close) ShowFileInfo(false);
}

namespace {

// How near an edge of the frameless window a press sizes it.
constexpr int kSizingBorder = 4;

// The logical pixels of a corner image that lie outside the window (transparent
// where the image was magenta), placed at `origin`.
QRegion Outside(const QPixmap& corner, const QPoint& origin) {
  // Samples the centre of each logical pixel in device pixels and collects the fully transparent
  // ones. At ratio 2, logical x 0 reads source pixel 1.
  QRegion outside;
  if (corner.isNull()) return outside;
  const QImage image = corner.toImage();
  const qreal ratio = corner.devicePixelRatio();
  const int width = qRound(image.width() / ratio);
  const int height = qRound(image.height() / ratio);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const QPoint source(std::min(image.width() - 1, qRound((x + 0.5) * ratio)),
                          std::min(image.height() - 1, qRound((y + 0.5) * ratio)));
      if (qAlpha(image.pixel(source)) == 0) outside += QRect(origin.x() + x, origin.y() + y, 1, 1);
    }
  }
  return outside;
}

}  // namespace

void FileInfoWindow::UpdateShape() {
  // The mask is used only with the window's own caption; with the window manager's frame it is
  // cleared.
  if (!own_caption_) {
    clearMask();
    return;
  }
  const ShellLook& look = CurrentLook().shell;
  const QPixmap& left = look.info_corners[0];
  const QPixmap& right = look.info_corners[1];
  QRegion shape(rect());
  shape -= Outside(left, QPoint(0, 0));
  // The right corner is placed flush with the right edge, so the shape is recomputed on every
  // resize.
  shape -= Outside(right, QPoint(width() - LogicalWidth(right), 0));
  setMask(shape);
}

void FileInfoWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateShape();
}

Qt::Edges FileInfoWindow::EdgesAt(const QPoint& at) const {
  Qt::Edges edges;
  // Without the window's own caption there are no sizing edges, and the window manager's frame
  // does the sizing.
  if (!own_caption_) return edges;
  // Bands 4 pixels wide along each edge; a corner yields two edges.
  if (at.x() < kSizingBorder) edges |= Qt::LeftEdge;
  if (at.x() >= width() - kSizingBorder) edges |= Qt::RightEdge;
  if (at.y() < kSizingBorder) edges |= Qt::TopEdge;
  if (at.y() >= height() - kSizingBorder) edges |= Qt::BottomEdge;
  return edges;
}

void FileInfoWindow::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // The close box and the system-menu button are checked first, so a press on them never starts a
  // move or resize.
  if (CloseBox().contains(at)) {
    ShowFileInfo(false);
    return;
  }
  if (SysMenuBox().contains(at)) {
    ShowSysMenu();
    return;
  }
  // Without the window manager's frame the window system moves and sizes it.
  if (own_caption_ && event->button() == Qt::LeftButton && windowHandle() != nullptr) {
    const Qt::Edges edges = EdgesAt(at);
    // A press on an edge starts a system resize, and a press elsewhere in the caption strip starts
    // a system move. If the window system declines, the press goes on to QWidget.
    if (edges != Qt::Edges() ? windowHandle()->startSystemResize(edges)
                             : at.y() < kCaptionHeight && windowHandle()->startSystemMove()) {
      return;
    }
  }
  QWidget::mousePressEvent(event);
}

void FileInfoWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const bool hovered = SysMenuBox().contains(at);
  if (hovered != sys_menu_hovered_) {
    sys_menu_hovered_ = hovered;
    // Only the system-menu button is repainted when its hover state changes.
    update(SysMenuBox());
  }
  const Qt::Edges edges = EdgesAt(at);
  const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
  const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
  if (horizontal && vertical) {
    // The top-left and bottom-right corners take the falling diagonal cursor; the other two
    // corners take the rising one.
    const bool falling = edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
    setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
  } else if (horizontal) {
    setCursor(Qt::SizeHorCursor);
  } else if (vertical) {
    setCursor(Qt::SizeVerCursor);
  } else {
    unsetCursor();
  }
  QWidget::mouseMoveEvent(event);
}

void FileInfoWindow::leaveEvent(QEvent* event) {
  // Leaving the window clears the hover state and any sizing cursor.
  sys_menu_hovered_ = false;
  unsetCursor();
  update();
  QWidget::leaveEvent(event);
}

}  // namespace tonecast::ui
