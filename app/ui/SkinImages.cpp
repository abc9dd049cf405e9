/*
 * Decodes skin image files and reshapes them for the shell. SkinImage is the one reader of skin
 * files here. On scaled displays it tries the double-size name first, then the plain one. Every
 * other function builds on its result, so a missing or undecodable file passes through as a null
 * pixmap, null frames or a null icon.
 */
#include "app/ui/SkinImages.h"

#include "app/config/SkinFile.h"

namespace tonecast::ui {
namespace {

QString DoubleSizeName(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return name + QStringLiteral("@2x");
  return name.left(dot) + QStringLiteral("@2x") + name.mid(dot);
}

QImage Decode(const std::optional<std::string>& bytes) {
  if (!bytes) return {};
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()));
}

}  // namespace

QImage SkinImage(const config::SkinFile& skin, const QString& file_name, qreal device_pixel_ratio) {
  if (file_name.isEmpty()) return {};
  // Ratio 2 makes Qt draw the larger file at the plain image's logical size. When it is absent,
  // the plain image comes back at ratio 1.
  if (device_pixel_ratio > 1.0) {
    QImage large = Decode(skin.ReadImage(DoubleSizeName(file_name).toStdString()));
    if (!large.isNull()) {
      large.setDevicePixelRatio(2.0);
      return large;
    }
  }
  return Decode(skin.ReadImage(file_name.toStdString()));
}

QPixmap SkinPixmap(const config::SkinFile& skin, const QString& file_name, qreal device_pixel_ratio) {
  return QPixmap::fromImage(SkinImage(skin, file_name, device_pixel_ratio));
}

QPixmap SkinPixmapKeyed(const config::SkinFile& skin, const QString& file_name, qreal device_pixel_ratio) {
  QImage image = SkinImage(skin, file_name, device_pixel_ratio);
  if (image.isNull()) return {};
  const qreal ratio = image.devicePixelRatio();
  image = image.convertToFormat(QImage::Format_ARGB32);
  // The ratio is reapplied so the converted copy keeps the one the loaded image had.
  image.setDevicePixelRatio(ratio);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Alpha is masked off before comparing, so 0xFFFF00FF matches as well and becomes 0, fully
      // transparent.
      if ((line[x] & 0x00FFFFFFu) == 0x00FF00FFu) line[x] = 0;
    }
  }
  return QPixmap::fromImage(image);
}

ButtonFrames SkinButtonFrames(const config::SkinFile& skin, const QString& file_name, qreal device_pixel_ratio) {
  const QImage strip = SkinImage(skin, file_name, device_pixel_ratio);
  ButtonFrames frames;
  if (strip.isNull() || strip.width() < 4) return frames;
  // Remainder columns are dropped: a 130-pixel strip gives four 32-pixel frames at x = 0, 32, 64
  // and 96, and two unused columns.
  const int frame = strip.width() / 4;
  for (int index = 0; index < 4; ++index) {
    QImage piece = strip.copy(index * frame, 0, frame, strip.height());
    piece.setDevicePixelRatio(strip.devicePixelRatio());
    frames[static_cast<std::size_t>(index)] = QPixmap::fromImage(piece);
  }
  return frames;
}

QIcon SkinButtonIcon(const config::SkinFile& skin, const QString& file_name, qreal device_pixel_ratio) {
  const ButtonFrames frames = SkinButtonFrames(skin, file_name, device_pixel_ratio);
  // All four frames are cut from one strip, so testing the up frame suffices.
  if (frames[kFrameUp].isNull()) return {};
  QIcon icon;
  icon.addPixmap(frames[kFrameUp], QIcon::Normal);
  icon.addPixmap(frames[kFrameHover], QIcon::Active);
  icon.addPixmap(frames[kFrameDown], QIcon::Selected);
  icon.addPixmap(frames[kFrameDisabled], QIcon::Disabled);
  return icon;
}

// 0x00336699 gives red 0x99, green 0x66 and blue 0x33. The top byte is ignored except in the
// all-ones value, which yields an invalid colour.
QColor ColorFromColorRef(uint32_t color_ref) {
  if (color_ref == 0xFFFFFFFFu) return {};
  return QColor(static_cast<int>(color_ref & 0xFF), static_cast<int>((color_ref >> 8) & 0xFF),
                static_cast<int>((color_ref >> 16) & 0xFF));
}

}  // namespace tonecast::ui
