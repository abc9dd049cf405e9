#pragma once
// Decoding a skin's images (PNG, BMP, GIF through QImage) and the shapes the shell
// makes of them. Every image exists at its size and, when the skin has it, at twice
// its size ("<name>@2x.<ext>"), which is taken on displays scaled above 100 %.
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <array>

namespace tonecast::config {
class SkinFile;
}

namespace tonecast::ui {

// The image named in the skin, at the display's scale; a null image when it is
// missing or cannot be decoded (the caller then draws its own).
QImage SkinImage(const config::SkinFile& skin, const QString& file_name, qreal device_pixel_ratio);
QPixmap SkinPixmap(const config::SkinFile& skin, const QString& file_name, qreal device_pixel_ratio);

// The image with its magenta (255, 0, 255) pixels made transparent, as the corner
// bitmaps mark what lies outside the window.
QPixmap SkinPixmapKeyed(const config::SkinFile& skin, const QString& file_name, qreal device_pixel_ratio);

// A button strip of four equal frames: up, hover, down, disabled.
using ButtonFrames = std::array<QPixmap, 4>;
inline constexpr std::size_t kFrameUp = 0, kFrameHover = 1, kFrameDown = 2, kFrameDisabled = 3;
// The four frames of a strip; all null when the image is missing.
ButtonFrames SkinButtonFrames(const config::SkinFile& skin, const QString& file_name, qreal device_pixel_ratio);

// The strip as an icon with those modes; a null icon when the image is missing.
QIcon SkinButtonIcon(const config::SkinFile& skin, const QString& file_name, qreal device_pixel_ratio);

// A COLORREF (0x00BBGGRR) as a colour; invalid for -1 ("not set").
QColor ColorFromColorRef(uint32_t color_ref);

}  // namespace tonecast::ui
