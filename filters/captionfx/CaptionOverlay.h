/* captionfx: burns SubRip subtitles into the host's frames. One instance per
 * process; every call takes the library's one lock. Results are 0 or -1. */
#ifndef TONECAST_FILTERS_CAPTION_OVERLAY_H
#define TONECAST_FILTERS_CAPTION_OVERLAY_H

#include <stdint.h>

#include "filters/FilterPicture.h"

#ifdef __cplusplus
extern "C" {
#endif

/* window: any non-null token of the host (the text is drawn off-screen). */
void* CreateVideoSubtitle(void* window, int width, int height);
int DestroyVideoSubtitle(void* handle);
int SetSubTitleTimeStamp(void* handle, int64_t time_ms);
int SetSubTitleFile(const char* path);
int SetSubTitleAlpah(int enable, int alpha);
int SetSubTitlePos(int margin_x, int margin_y, int mode);
int SetSubTitleFontParam(int height, const char* face, int red, int green, int blue);
int ProcessSubTitleFrame(void* handle, FilterPicture* picture, int pixel_format);

#ifdef __cplusplus
}
#endif

#endif
