/*
 * Computes relative luminance from sRGB channels. On a dark background it raises a colour's HSL
 * lightness in fixed steps until its contrast ratio reaches the readable threshold.
 */
#include "app/ui/ReadableColour.h"

#include <algorithm>
#include <cmath>

namespace tonecast::ui {
namespace {

constexpr double kReadableContrast = 4.5;
constexpr float kLightnessStep = 0.02f;
// Darker than mid grey (relative luminance).
constexpr double kDarkBackground = 0.18;

double Linear(float channel) {
  return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

}  // namespace

double ContrastRatio(const QColor& first, const QColor& second) {
  const double a = Luminance(first);
  const double b = Luminance(second);
  // The lighter luminance is divided by the darker, each plus 0.05: white on black gives 1.05 /
  // 0.05 = 21, and equal colours give 1.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ReadableOn(const QColor& colour, const QColor& background) {
  // The fixed colours were chosen for a light window: only a dark list changes them.
  if (!colour.isValid() || !background.isValid() || Luminance(background) >= kDarkBackground ||
      ContrastRatio(colour, background) >= kReadableContrast) {
    return colour;
  }
  const QColor hsl = colour.toHsl();
  const float hue = std::max(hsl.hslHueF(), 0.0f);  // -1 for greys
  const float saturation = hsl.hslSaturationF();
  float lightness = hsl.lightnessF();
  QColor candidate = colour;
  // Lightness rises by 0.02 at a time up to 1.0, so from 0.3 it takes at most 35 steps; at 1.0 the
  // loop stops even if the contrast is still short.
  while (ContrastRatio(candidate, background) < kReadableContrast && lightness < 1.0f) {
    lightness = std::min(lightness + kLightnessStep, 1.0f);
    candidate = QColor::fromHslF(hue, saturation, lightness).toRgb();
  }
  return candidate;
}

}  // namespace tonecast::ui
