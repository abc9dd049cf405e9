#pragma once
// Draws one line of subtitle text with Pango/Cairo, without antialiasing (the
// overlay keys out the exact background colour, so soft edges would leave a
// halo), into a bitmap of (text width + 2) x text height filled with the key
// colour.
#include <memory>
#include <string>

#include "filters/captionfx/BgrBitmap.h"

namespace tonecast::captionfx {

struct CaptionFont {
  std::string face = "Tahoma";  // a face the system lacks falls back to its sans font
  int height = -48;             // negative: the character height in pixels; positive: the cell height
  bool bold = true;
};

// Text wider than this is cut from its end, so that the bitmap stays within the
// 720 pixels a subtitle bitmap may have.
constexpr int kMaxTextWidth = 718;

class CaptionRenderer {
 public:
  CaptionRenderer();
  ~CaptionRenderer();
  CaptionRenderer(const CaptionRenderer&) = delete;
  CaptionRenderer& operator=(const CaptionRenderer&) = delete;

  // False when the text cannot be laid out.
  bool Render(const std::string& utf8_text, const CaptionFont& font, Rgb text_colour, Rgb key_colour,
              BgrBitmap& bitmap);

 private:
  struct Fonts;
  std::unique_ptr<Fonts> fonts_;
};

}  // namespace tonecast::captionfx
