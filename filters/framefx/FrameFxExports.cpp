// The exported functions of libframefx.so. Each context is independent; the
// library keeps no state of its own beyond the process-wide rand().
#include <new>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "filters/common/BgrWorkPicture.h"
#include "filters/framefx/ColourAdjustment.h"
#include "filters/framefx/FrameEffects.h"
#include "filters/framefx/PictureEffects.h"
#include "filters/framefx/PlanarEffects.h"

namespace {

struct EffectContext {
  tonecast::filters::BgrWorkPicture work;
  int width = 0;
  int height = 0;
  tonecast::framefx::ColourSettings colours;
  int effect_type = tonecast::framefx::kNoEffect;
};

EffectContext* Context(void* handle) { return static_cast<EffectContext*>(handle); }

// The adjustment reads the frame as 8-bit planar YUV with half-size chroma in
// both directions; any other layout would be misread.
bool IsPlanarYuv420(int pixel_format) {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(pixel_format));
  return descriptor && descriptor->nb_components == 3 && (descriptor->flags & AV_PIX_FMT_FLAG_PLANAR) &&
         !(descriptor->flags & AV_PIX_FMT_FLAG_RGB) && descriptor->log2_chroma_w == 1 &&
         descriptor->log2_chroma_h == 1 && descriptor->comp[0].depth == 8;
}

}  // namespace

extern "C" {

void* zebCreateVideoEffect(int width, int height) {
  auto* context = new (std::nothrow) EffectContext;
  if (!context) return nullptr;
  if (!context->work.Allocate(width, height)) {
    delete context;
    return nullptr;
  }
  context->width = width;
  context->height = height;
  return context;
}

void zebDestroyVideoEffect(void* handle) { delete Context(handle); }

int zeb_SetEffectParameter(void* handle, int brightness, int contrast, int saturation) {
  if (!handle) return -1;
  Context(handle)->colours = {brightness, contrast, saturation};
  return 0;
}

int zeb_SetSpecialEffectType(void* handle, int effect_type) {
  if (!handle) return -1;
  Context(handle)->effect_type = effect_type;
  return 0;
}

int zeb_SetEffectArea(void*, int, int, int, int) { return -1; }

int zebVF_ProcessFrame(void* handle, FilterPicture* picture, int pixel_format) {
  if (!handle || !picture) return -1;
  EffectContext& context = *Context(handle);
  const bool planar = IsPlanarYuv420(pixel_format);
  if (planar) tonecast::framefx::AdjustColours(*picture, context.width, context.height, context.colours);
  // No effect leaves the frame alone rather than rounding it through BGR24.
  if (context.effect_type == tonecast::framefx::kNoEffect) return 0;
  if (tonecast::framefx::HasPlanarForm(context.effect_type) && (planar || pixel_format == AV_PIX_FMT_BGR24)) {
    // A frame without its planes is refused, as the converting path refuses it.
    if (!picture->data[0] || (planar && (!picture->data[1] || !picture->data[2]))) return -1;
    if (planar) {
      tonecast::framefx::ApplyPlanarEffect(context.effect_type, *picture, context.width, context.height);
    } else {
      tonecast::framefx::ApplyPackedEffect(context.effect_type, *picture, context.width, context.height);
    }
    return 0;
  }
  if (!context.work.LoadFrom(*picture, pixel_format)) return -1;
  tonecast::framefx::ApplyEffect(context.effect_type, context.work.pixels(), context.width, context.height);
  return context.work.StoreInto(*picture, pixel_format) ? 0 : -1;
}

}  // extern "C"
