#pragma once
// The file-information window: the page of the selected job's media record in an
// HTML view, on the skin's FileInfo background, with the skin's corner images and
// a close box in its top strip. With a skin the strip is a caption bar of the
// skin's own: "TitleBar.bmp" behind the window's title in the Caption font, and the
// "SysMenu.bmp" button that opens the window's menu; the window then has no frame
// of the window manager's (it is moved and sized through the window system) and
// takes its shape from its corner images, whose magenta pixels lie outside it. It keeps a copy of the record, so removing the job
// cannot leave it pointing at a freed one.
#include <QWidget>
#include <optional>

#include "app/config/SkinManager.h"
#include "app/conversion/MediaInfo.h"

class QTextBrowser;

namespace tonecast::ui {

class FileInfoWindow : public QWidget, public config::SkinnableWindow {
  Q_OBJECT
 public:
  explicit FileInfoWindow(QWidget* main_window);

  // Shows the window and the page of the record (when there is one); false
  // writes the empty page and hides the window.
  void ShowFileInfo(bool show);
  // Stores the record (or none) and refreshes a visible window.
  void SetMediaInfo(std::optional<conversion::MediaInfo> record);
  // The page shown, as written.
  const std::string& PageText() const { return page_; }
  const QString& Background() const { return background_; }
  // The system menu button of the skin's caption bar; empty without one.
  QRect SysMenuBox() const;

  bool ApplySkin(const std::string& skin_folder) override;
  // Takes the caption bar, frame and shape of the look in use.
  void ApplyLook();
  // True while the window draws its own caption bar in place of the window manager's.
  bool OwnCaption() const { return own_caption_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRect CloseBox() const;
  void WritePage(const std::string& page);
  void PaintCaption(QPainter& painter);
  void ShowSysMenu();
  void UpdateShape();
  Qt::Edges EdgesAt(const QPoint& at) const;

  QTextBrowser* view_ = nullptr;
  std::optional<conversion::MediaInfo> record_;
  QString background_;
  std::string page_;
  bool sys_menu_hovered_ = false;
  bool sys_menu_down_ = false;
  bool own_caption_ = false;
};

}  // namespace tonecast::ui
