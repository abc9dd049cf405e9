/* framefx: picture effects and a brightness/contrast/saturation adjustment,
 * applied in place to the host's frames. Results are 0 or -1. */
#ifndef TONECAST_FILTERS_FRAME_EFFECTS_H
#define TONECAST_FILTERS_FRAME_EFFECTS_H

#include "filters/FilterPicture.h"

#ifdef __cplusplus
extern "C" {
#endif

void* zebCreateVideoEffect(int width, int height);
void zebDestroyVideoEffect(void* handle);
int zeb_SetEffectParameter(void* handle, int brightness, int contrast, int saturation);
int zeb_SetSpecialEffectType(void* handle, int effect_type);
/* The effect area always covers the whole frame: this answers -1 and changes nothing. */
int zeb_SetEffectArea(void* handle, int top, int left, int width, int height);
int zebVF_ProcessFrame(void* handle, FilterPicture* picture, int pixel_format);

#ifdef __cplusplus
}
#endif

#endif
