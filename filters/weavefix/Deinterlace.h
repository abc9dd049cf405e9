/* weavefix: deinterlaces planar YUV 4:2:0 frames in place. */
#ifndef TONECAST_FILTERS_DEINTERLACE_H
#define TONECAST_FILTERS_DEINTERLACE_H

#include "filters/FilterPicture.h"

#ifdef __cplusplus
extern "C" {
#endif

void* dl_create(int width, int height);
/* 0, or negative for a null handle or picture or a size that is not a multiple of 4. */
int dl_process(void* handle, FilterPicture* picture);
void dl_destroy(void* handle);

#ifdef __cplusplus
}
#endif

#endif
