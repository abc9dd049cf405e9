// The exported functions of libweavefix.so.
#include <new>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

#include "filters/weavefix/Deinterlace.h"
#include "filters/weavefix/FieldLowPass.h"

namespace {

constexpr int kMaxSide = 8192;

struct DeinterlaceContext {
  int unused = 0;
  int width = 0;
  int height = 0;
  FilterPicture copy{};  // the host's frame as it came in, YUV420P

  ~DeinterlaceContext() { av_freep(&copy.data[0]); }
};

}  // namespace

extern "C" {

void* dl_create(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return nullptr;
  auto* context = new (std::nothrow) DeinterlaceContext;
  if (!context) return nullptr;
  context->width = width;
  context->height = height;
  if (av_image_alloc(context->copy.data, context->copy.linesize, width, height, AV_PIX_FMT_YUV420P, 16) < 0) {
    delete context;
    return nullptr;
  }
  return context;
}

int dl_process(void* handle, FilterPicture* picture) {
  if (!handle || !picture) return -1;
  auto& context = *static_cast<DeinterlaceContext*>(handle);
  if (!picture->data[0] || !picture->data[1] || !picture->data[2]) return -1;
  // Copying first makes each call depend on the frame alone: the same frame
  // twice gives the same result.
  av_image_copy(context.copy.data, context.copy.linesize, const_cast<const uint8_t**>(picture->data),
                picture->linesize, AV_PIX_FMT_YUV420P, context.width, context.height);
  return tonecast::weavefix::DeinterlaceYuv420(*picture, context.copy, context.width, context.height);
}

void dl_destroy(void* handle) { delete static_cast<DeinterlaceContext*>(handle); }

}  // extern "C"
