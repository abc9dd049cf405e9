#include "app/ui/FileInfoWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextBrowser>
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
  resize(300, 400);
  auto* layout = new QVBoxLayout(this);
  // The page sits inside a frame: 4 left, 25 top (the strip with the close box), 3 right, 10 bottom.
  layout->setContentsMargins(4, 25, 3, 10);
  view_ = new QTextBrowser(this);
  view_->setOpenLinks(false);
  view_->setFrameShape(QFrame::NoFrame);
  layout->addWidget(view_);
  WritePage(EmptyFileInfoPage(background_.toStdString()));
  if (main_window != nullptr) move(main_window->geometry().center() - rect().center());
}

void FileInfoWindow::WritePage(const std::string& page) {
  page_ = page;
  view_->setHtml(QString::fromStdString(page_));
}

void FileInfoWindow::ShowFileInfo(bool show) {
  if (!show) {
    WritePage(EmptyFileInfoPage(background_.toStdString()));
    hide();
    return;
  }
  if (isHidden()) {
    showNormal();
    raise();
  }
  if (record_) {
    WritePage(FileInfoPage(*record_, background_.toStdString(), [](uint32_t id) { return Text(id).toStdString(); }));
  }
}

void FileInfoWindow::SetMediaInfo(std::optional<conversion::MediaInfo> record) {
  record_ = std::move(record);
  if (isVisible()) ShowFileInfo(true);
}

bool FileInfoWindow::ApplySkin(const std::string& skin_folder) {
  config::SkinFile skin;
  skin.SetFolder(skin_folder);
  background_ = QString::fromStdString(skin.GetText("BodyBgColor", kDefaultInfoBackground, "FileInfo"));
  // The skin-changed event: a visible page is written again on the new background.
  if (isVisible()) ShowFileInfo(true);
  else WritePage(EmptyFileInfoPage(background_.toStdString()));
  update();
  return true;
}

QRect FileInfoWindow::CloseBox() const { return QRect(width() - 3 - 20, 4, 20, 16); }

void FileInfoWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const ShellLook& look = CurrentLook().shell;
  const QColor strip = look.from_skin && look.background.isValid() ? look.background : palette().window().color();
  painter.fillRect(rect(), strip);
  const QColor body(background_);
  // The page's colour around the page; the strip above it keeps the frame's colour.
  painter.fillRect(rect().adjusted(3, 24, -2, -9), body.isValid() ? body : QColor(243, 246, 250));
  const QPixmap& left = look.info_corners[0];
  const QPixmap& right = look.info_corners[1];
  if (!left.isNull()) painter.drawPixmap(0, 0, left);
  if (!right.isNull()) painter.drawPixmap(width() - qRound(right.width() / right.devicePixelRatio()), 0, right);
  const QRect box = CloseBox();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(look.caption_text.isValid() ? look.caption_text : palette().text().color(), 1.6));
  const QPoint c = box.center();
  painter.drawLine(c + QPoint(-4, -4), c + QPoint(4, 4));
  painter.drawLine(c + QPoint(4, -4), c + QPoint(-4, 4));
}

void FileInfoWindow::mousePressEvent(QMouseEvent* event) {
  if (CloseBox().contains(event->position().toPoint())) {
    ShowFileInfo(false);
    return;
  }
  QWidget::mousePressEvent(event);
}

}  // namespace tonecast::ui
