#include "filters/framefx/ColourAdjustment.h"

#include <algorithm>
#include <cstddef>

namespace tonecast::framefx {
namespace {

constexpr int kSettingBound = 100000;

template <typename Change>
void EverySample(uint8_t* plane, int line_size, int width, int height, Change change) {
  for (int y = 0; y < height; ++y) {
    uint8_t* row = plane + static_cast<ptrdiff_t>(y) * line_size;
    for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(std::clamp(change(row[x]), 0, 255));
  }
}

}  // namespace

void AdjustColours(FilterPicture& picture, int width, int height, const ColourSettings& settings) {
  if (!picture.data[0] || !picture.data[1] || !picture.data[2] || width < 1 || height < 1) return;
  // Beyond +-100000 every sample is already driven to 0 or 255; the bound keeps
  // the arithmetic below from overflowing.
  const auto bounded = [](int value) { return std::clamp(value, -kSettingBound, kSettingBound); };
  const int contrast_factor = std::min(bounded(settings.contrast) + 100, 200);
  const int saturation_factor = std::min(bounded(settings.saturation) + 100, 200);

  if (settings.brightness != 0 || contrast_factor != 100) {
    // The factor is held in single precision and the sum worked out in double:
    // 70 % of 10 is then just below 7 and truncates to 6.
    const float factor = static_cast<float>(contrast_factor * 0.01);
    const int brightness = bounded(settings.brightness);
    EverySample(picture.data[0], picture.linesize[0], width, height, [&](int y) {
      const double value = brightness + (y - 16) * static_cast<double>(factor) + 16;
      return static_cast<int>(std::clamp(value, -1.0, 256.0));  // truncates toward zero
    });
  }
  if (contrast_factor != 100 || saturation_factor != 100) {
    const int chroma_width = (width + 1) / 2;
    const int chroma_height = (height + 1) / 2;
    // C division truncates toward zero at each step; 64 bits because the
    // factors have no lower bound.
    const auto change = [&](int u) {
      const int64_t value = (int64_t{u - 128} * contrast_factor * saturation_factor / 100 + 50) / 100 + 128;
      return static_cast<int>(std::clamp<int64_t>(value, -1, 256));
    };
    EverySample(picture.data[1], picture.linesize[1], chroma_width, chroma_height, change);
    EverySample(picture.data[2], picture.linesize[2], chroma_width, chroma_height, change);
  }
}

}  // namespace tonecast::framefx
