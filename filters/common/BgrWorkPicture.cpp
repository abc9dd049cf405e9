/*
 * Keeps a packed BGR24 buffer for the effects and moves a host frame into it and back. LoadFrom
 * copies the host's planes into host_copy_, a padded libavutil frame, and has swscale convert that
 * into pixels_; StoreInto runs the same path in reverse. Allocate must succeed before either, and
 * the two contexts and host_copy_ are reused from frame to frame.
 */
#include "filters/common/BgrWorkPicture.h"

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace tonecast::filters {

// Each of these calls accepts null, so an object whose Allocate never ran or failed is torn down
// the same way.
BgrWorkPicture::~BgrWorkPicture() {
  sws_freeContext(to_work_);
  sws_freeContext(from_work_);
  av_frame_free(&host_copy_);
  av_free(pixels_);
}

// The copy is reused while the format stays the same; its size comes from width_ and height_.
bool BgrWorkPicture::PrepareHostCopy(int pixel_format) {
  if (host_copy_ && host_copy_->format == pixel_format) return true;
  av_frame_free(&host_copy_);
  host_copy_ = av_frame_alloc();
  if (!host_copy_) return false;
  host_copy_->format = pixel_format;
  host_copy_->width = width_;
  host_copy_->height = height_;
  // Alignment 0 lets libavutil choose; on failure the frame is freed, so host_copy_ is null and
  // the next call tries again.
  if (av_frame_get_buffer(host_copy_, 0) < 0) {
    av_frame_free(&host_copy_);
    return false;
  }
  return true;
}

bool BgrWorkPicture::Allocate(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
  // The scaler's vector code may write a little past the last pixel: one spare
  // row and some bytes more keep that inside the buffer.
  const size_t row_bytes = static_cast<size_t>(width) * 3;
  // For 1920 x 1080: 5760 bytes a row times 1081 rows plus 64 makes 6,226,624 zero-filled bytes.
  auto* pixels = static_cast<uint8_t*>(av_mallocz(row_bytes * (static_cast<size_t>(height) + 1) + 64));
  // On failure the old buffer and size stay in place.
  if (!pixels) return false;
  av_free(pixels_);
  pixels_ = pixels;
  width_ = width;
  height_ = height;
  return true;
}

void BgrWorkPicture::Clear() {
  // Only the picture's bytes are zeroed; the spare row and tail are left as they are.
  if (pixels_) std::memset(pixels_, 0, static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3);
}

bool BgrWorkPicture::HasPlanes(const FilterPicture& picture, int pixel_format) const {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(pixel_format));
  if (!descriptor || (descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL)) return false;
  for (int component = 0; component < descriptor->nb_components; ++component) {
    // Each component names its plane, and that plane needs a pointer and a nonzero line size.
    const int plane = descriptor->comp[component].plane;
    if (!picture.data[plane] || picture.linesize[plane] == 0) return false;
  }
  return true;
}

SwsContext* BgrWorkPicture::Context(SwsContext* cached, int source_format, int destination_format) {
  // Point sampling: the sizes match, so nothing is scaled, and colour
  // conversions stay as close to exact as the formats allow.
  return sws_getCachedContext(cached, width_, height_, static_cast<AVPixelFormat>(source_format), width_, height_,
                              static_cast<AVPixelFormat>(destination_format),
                              SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP, nullptr,
                              nullptr, nullptr);
}

bool BgrWorkPicture::LoadFrom(const FilterPicture& picture, int pixel_format) {
  if (!pixels_ || !HasPlanes(picture, pixel_format) || !PrepareHostCopy(pixel_format)) return false;
  // On failure to_work_ is null, so the next frame builds a fresh context.
  to_work_ = Context(to_work_, pixel_format, AV_PIX_FMT_BGR24);
  if (!to_work_) return false;
  // The scaler then reads only the padded copy, never the host's own planes.
  av_image_copy(host_copy_->data, host_copy_->linesize, const_cast<const uint8_t**>(picture.data), picture.linesize,
                static_cast<AVPixelFormat>(pixel_format), width_, height_);
  uint8_t* destination[4] = {pixels_, nullptr, nullptr, nullptr};
  const int destination_stride[4] = {width_ * 3, 0, 0, 0};
  return sws_scale(to_work_, host_copy_->data, host_copy_->linesize, 0, height_, destination, destination_stride) ==
         height_;
}

bool BgrWorkPicture::StoreInto(FilterPicture& picture, int pixel_format) {
  if (!pixels_ || !HasPlanes(picture, pixel_format) || !PrepareHostCopy(pixel_format)) return false;
  from_work_ = Context(from_work_, AV_PIX_FMT_BGR24, pixel_format);
  if (!from_work_) return false;
  const uint8_t* source[4] = {pixels_, nullptr, nullptr, nullptr};
  const int source_stride[4] = {width_ * 3, 0, 0, 0};
  if (sws_scale(from_work_, source, source_stride, 0, height_, host_copy_->data, host_copy_->linesize) != height_)
    return false;
  // The host's planes are written only here, after the conversion succeeded, so every earlier
  // false leaves the frame untouched.
  av_image_copy(picture.data, picture.linesize, const_cast<const uint8_t**>(host_copy_->data), host_copy_->linesize,
                static_cast<AVPixelFormat>(pixel_format), width_, height_);
  return true;
}

}  // namespace tonecast::filters
