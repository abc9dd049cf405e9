/* The frame a host hands to the filter libraries: four plane pointers, then
 * four line sizes in bytes. The pixel format travels beside it as FFmpeg's
 * AVPixelFormat value. Shared by the converter and the three filter libraries;
 * plain C so that any host (or ctypes) can lay it out. */
#ifndef TONECAST_FILTERS_FILTER_PICTURE_H
#define TONECAST_FILTERS_FILTER_PICTURE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FilterPicture {
  uint8_t* data[4];
  int linesize[4];
} FilterPicture;

#ifdef __cplusplus
}
#endif

#endif
