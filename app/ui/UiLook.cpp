/*
 * Holds the one look that widgets read and builds a default from the platform when none has been
 * set. CurrentLook creates the default on its first call. The default reads the application font
 * and style, so that first call belongs after QApplication exists. SetLook replaces the stored
 * look.
 */
#include "app/ui/UiLook.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <optional>

namespace tonecast::ui {
namespace {

// A small drawn icon for the program until a skin brings its own: a disc.
QIcon DrawnProgramIcon() {
  QIcon themed = QIcon::fromTheme(QStringLiteral("media-optical-audio"));
  if (!themed.isNull()) return themed;
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(70, 130, 200));
  painter.setPen(QPen(QColor(40, 80, 140), 2));
  // A 56-pixel blue disc inset 4 pixels, with a white 16-pixel hole also centred at (32, 32).
  painter.drawEllipse(4, 4, 56, 56);
  painter.setBrush(Qt::white);
  painter.drawEllipse(24, 24, 16, 16);
  return QIcon(pixmap);
}

UiLook DefaultLook() {
  UiLook look;
  const QFont base = QApplication::font();
  look.media_list.font = base;
  look.log.font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  look.side_bar.caption_font = base;
  look.side_bar.group_font = base;
  look.side_bar.group_font.setBold(true);
  look.countdown.time_font = base;
  // A 12-point bold time font derived from the application font.
  look.countdown.time_font.setPointSize(12);
  look.countdown.time_font.setBold(true);
  const QStyle* style = QApplication::style();
  look.player.play = style->standardIcon(QStyle::SP_MediaPlay);
  look.player.pause = style->standardIcon(QStyle::SP_MediaPause);
  look.player.stop = style->standardIcon(QStyle::SP_MediaStop);
  look.player.previous = style->standardIcon(QStyle::SP_MediaSkipBackward);
  look.player.next = style->standardIcon(QStyle::SP_MediaSkipForward);
  look.window.program_icon = DrawnProgramIcon();
  return look;
}

// GUI thread only, like every widget that reads it.
std::optional<UiLook>& LookInUse() {
  static std::optional<UiLook> look;
  return look;
}

}  // namespace

const UiLook& CurrentLook() {
  if (!LookInUse()) LookInUse() = DefaultLook();
  return *LookInUse();
}

// Assigning into the engaged optional keeps the same object, so references returned earlier by
// CurrentLook see the new values.
void SetLook(const UiLook& look) { LookInUse() = look; }

}  // namespace tonecast::ui
