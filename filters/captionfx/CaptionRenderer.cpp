/*
 * Renders one line of caption text into a BgrBitmap through Pango and Cairo. On the first Render
 * the bundled face files are registered with fontconfig, and a private Pango font map is created
 * and kept in Fonts for later calls. Each call builds a fresh context and layout with antialiasing
 * off and shortens the text until it fits kMaxTextWidth. It then paints a Cairo surface in the key
 * colour, draws the text centred on it and copies the surface into packed BGR rows.
 */
#include "filters/captionfx/CaptionRenderer.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <mutex>

namespace tonecast::captionfx {
namespace {

// The default face, shipped by the wine fonts package; fontconfig does not
// look in its folder by itself.
constexpr const char* kBundledFaceFiles[] = {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};

// Longer text cannot fit the width at any readable size; cutting it first keeps
// the measuring below cheap.
constexpr long kMaxCharacters = 1024;

// call_once registers the files once per process even with several renderers; a null config means
// fontconfig's current configuration.
void AddBundledFaces() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const char* file : kBundledFaceFiles) FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file));
  });
}

template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using Cairo = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
using FontDescription = std::unique_ptr<PangoFontDescription, Deleter<PangoFontDescription, pango_font_description_free>>;
void UnrefObject(PangoLayout* layout) { g_object_unref(layout); }
using Layout = std::unique_ptr<PangoLayout, Deleter<PangoLayout, UnrefObject>>;

void SetColour(cairo_t* cairo, Rgb colour) {
  cairo_set_source_rgb(cairo, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
}

}  // namespace

// Holds the font map made on the first Render; it is released together with the renderer.
struct CaptionRenderer::Fonts {
  PangoFontMap* map = nullptr;
  ~Fonts() {
    if (map) g_object_unref(map);
  }
};

CaptionRenderer::CaptionRenderer() : fonts_(std::make_unique<Fonts>()) {}
CaptionRenderer::~CaptionRenderer() = default;

bool CaptionRenderer::Render(const std::string& utf8_text, const CaptionFont& font, Rgb text_colour, Rgb key_colour,
                             BgrBitmap& bitmap) {
  if (!fonts_->map) {
    AddBundledFaces();
    fonts_->map = pango_cairo_font_map_new();  // our own, created after the bundled faces were added
    if (!fonts_->map) return false;
  }
  PangoContext* context = pango_font_map_create_context(fonts_->map);
  if (!context) return false;
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  Layout layout(pango_layout_new(context));
  // The layout keeps its own reference to the context, so the local reference can be dropped here.
  g_object_unref(context);

  FontDescription description(pango_font_description_new());
  // The face the user asked for first; the system's sans face for what it lacks.
  pango_font_description_set_family(description.get(), (font.face + ",Sans").c_str());
  pango_font_description_set_weight(description.get(), font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  // Height 0 means 48 pixels; otherwise the sign is ignored and the size clamped to 1..480, so -48
  // and 48 both give 48 px and -1000 gives 480.
  const int pixels = std::clamp(std::abs(font.height == 0 ? 48 : font.height), 1, 480);
  pango_font_description_set_absolute_size(description.get(), pixels * static_cast<double>(PANGO_SCALE));
  pango_layout_set_font_description(layout.get(), description.get());
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);

  std::string text = utf8_text;
  // The limit counts UTF-8 characters, and the byte cut is taken from a character offset, so it
  // always ends on a character boundary.
  if (g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())) > kMaxCharacters)
    text.resize(static_cast<size_t>(g_utf8_offset_to_pointer(text.c_str(), kMaxCharacters) - text.c_str()));
  // Lays out the first `characters` characters and returns their logical extent in pixels; that
  // prefix stays as the layout's text, which the drawing below uses.
  const auto measure_prefix = [&](long characters) {
    const char* end = g_utf8_offset_to_pointer(text.c_str(), characters);
    pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(end - text.c_str()));
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
    return logical;
  };
  long characters = g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size()));
  PangoRectangle extent = measure_prefix(characters);
  if (extent.width > kMaxTextWidth) {
    // Drop characters from the end: the longest prefix that fits, found by halving.
    long fits = 0, too_long = characters;
    while (too_long - fits > 1) {
      const long middle = fits + (too_long - fits) / 2;
      (measure_prefix(middle).width <= kMaxTextWidth ? fits : too_long) = middle;
    }
    characters = fits;
    // Measured again so the layout text and extent are the fitted prefix, not the middle tried
    // last.
    extent = measure_prefix(characters);
  }
  // Two extra columns leave one key-coloured column on each side of the text; a height of at least
  // 1 keeps the surface valid for empty text.
  const int width = extent.width + 2;
  const int height = std::max(extent.height, 1);

  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
  Cairo cairo(cairo_create(surface.get()));
  SetColour(cairo.get(), key_colour);
  cairo_paint(cairo.get());
  SetColour(cairo.get(), text_colour);
  // Centred on one line.
  cairo_move_to(cairo.get(), (width - extent.width) / 2 - extent.x, (height - extent.height) / 2 - extent.y);
  pango_cairo_update_layout(cairo.get(), layout.get());
  pango_cairo_show_layout(cairo.get(), layout.get());
  cairo_surface_flush(surface.get());

  bitmap.width = width;
  bitmap.height = height;
  bitmap.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < height; ++y) {
    // Rows start at the surface's stride, which may exceed width * 4; shifting the 32-bit word
    // instead of reading bytes gives blue, green and red in the same order on any byte order.
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    uint8_t* out = bitmap.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = row[x];  // 0xXXRRGGBB in native order
      out[x * 3 + 0] = static_cast<uint8_t>(pixel);
      out[x * 3 + 1] = static_cast<uint8_t>(pixel >> 8);
      out[x * 3 + 2] = static_cast<uint8_t>(pixel >> 16);
    }
  }
  return true;
}

}  // namespace tonecast::captionfx
