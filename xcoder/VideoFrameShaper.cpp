/*
 * Shape converts each decoded picture to YUV 4:2:0 at the source size in source_yuv_, runs the
 * frame hooks on it, then scales a cropped view of it into the middle of output_, whose border
 * Open painted with the pad colour. Open must run first: it fixes the source, inner and output
 * sizes that KeptSampleAspect and Shape use, and allocates both frames. Shape makes the two
 * swscale contexts on first use and keeps them while formats and sizes stay the same.
 */
#include "xcoder/VideoFrameShaper.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace tonecast::xcoder {
namespace {

struct Yuv {
  uint8_t y, u, v;
};

// BT.601 studio range, the encoders' own.
Yuv ToYuv(uint32_t rgb) {
  const int r = static_cast<int>(rgb >> 16 & 0xFF), g = static_cast<int>(rgb >> 8 & 0xFF), b = static_cast<int>(rgb & 0xFF);
  // Integer form with rounding: white 0xFFFFFF gives Y = (220*255 + 128) / 256 + 16 = 235 and U =
  // V = 128, and black gives 16, 128, 128.
  return Yuv{static_cast<uint8_t>((66 * r + 129 * g + 25 * b + 128) / 256 + 16),
             static_cast<uint8_t>((-38 * r - 74 * g + 112 * b + 128) / 256 + 128),
             static_cast<uint8_t>((112 * r - 94 * g - 18 * b + 128) / 256 + 128)};
}

void Fill(AVFrame& frame, Yuv colour) {
  const uint8_t values[3] = {colour.y, colour.u, colour.v};
  for (int plane = 0; plane < 3; ++plane) {
    // Chroma planes are half size rounded up, so a 7-pixel-wide frame gets 4 chroma columns; rows
    // are filled one at a time because linesize may exceed the width.
    const int rows = plane == 0 ? frame.height : (frame.height + 1) / 2;
    const int columns = plane == 0 ? frame.width : (frame.width + 1) / 2;
    for (int row = 0; row < rows; ++row)
      std::fill_n(frame.data[plane] + static_cast<ptrdiff_t>(row) * frame.linesize[plane], columns, values[plane]);
  }
}

}  // namespace

// Both contexts are made by Shape, not by Open.
VideoFrameShaper::~VideoFrameShaper() {
  sws_freeContext(to_yuv_);
  sws_freeContext(scaler_);
}

bool VideoFrameShaper::Open(const VideoRequest& request, int source_width, int source_height, std::string& error) {
  request_ = request;
  source_width_ = source_width;
  source_height_ = source_height;
  // The crop must leave at least 2x2 pixels, the smallest 4:2:0 picture; 720 wide with 8 cropped
  // on each side leaves 704.
  const int cropped_width = source_width - request.crop_left - request.crop_right;
  const int cropped_height = source_height - request.crop_top - request.crop_bottom;
  if (cropped_width < 2 || cropped_height < 2) {
    error = "the crop leaves nothing of the " + std::to_string(source_width) + "x" + std::to_string(source_height) + " picture";
    return false;
  }
  // Without a requested size, the cropped size is rounded down to even, so 703 becomes 702; a
  // requested size is used as given.
  inner_width_ = request.width > 0 ? request.width : cropped_width & ~1;
  inner_height_ = request.height > 0 ? request.height : cropped_height & ~1;
  // Padding surrounds the inner picture: 352 wide with 16 pixels on each side gives 384, and
  // neither side may pass 8192.
  output_width_ = inner_width_ + request.pad_left + request.pad_right;
  output_height_ = inner_height_ + request.pad_top + request.pad_bottom;
  if (output_width_ > 8192 || output_height_ > 8192) {
    error = "the padded picture is larger than 8192 pixels";
    return false;
  }
  source_yuv_->format = AV_PIX_FMT_YUV420P;
  source_yuv_->width = source_width;
  source_yuv_->height = source_height;
  if (av_frame_get_buffer(source_yuv_.get(), 0) < 0) {
    error = "out of memory for the video frames";
    return false;
  }
  output_->format = AV_PIX_FMT_YUV420P;
  output_->width = output_width_;
  output_->height = output_height_;
  if (av_frame_get_buffer(output_.get(), 0) < 0) {
    error = "out of memory for the video frames";
    return false;
  }
  // The output is painted with the pad colour once; Shape only writes the inner area, so the
  // border keeps this colour.
  Fill(*output_, ToYuv(request.pad_colour));
  return true;
}

AVRational VideoFrameShaper::KeptSampleAspect(AVRational source_sample_aspect) const {
  if (source_sample_aspect.num <= 0 || source_sample_aspect.den <= 0) source_sample_aspect = AVRational{1, 1};
  const int cropped_width = source_width_ - request_.crop_left - request_.crop_right;
  const int cropped_height = source_height_ - request_.crop_top - request_.crop_bottom;
  AVRational kept{};
  // The pixel shape scales by how much each side shrank: square pixels cropped to 704x576 and
  // scaled to 352x576 give (704*576)/(576*352) = 2:1, with the products taken in 64 bits and
  // reduced to terms of at most 65535.
  av_reduce(&kept.num, &kept.den, int64_t{source_sample_aspect.num} * cropped_width * inner_height_,
            int64_t{source_sample_aspect.den} * cropped_height * inner_width_, 65535);
  return kept;
}

AVFrame* VideoFrameShaper::Shape(const AVFrame& decoded, int64_t time_ms, std::string& error) {
  // Open fixed every size, so a picture of another size is refused rather than rescaled.
  if (decoded.width != source_width_ || decoded.height != source_height_) {
    error = "the source changes its picture size mid-stream; this is not supported";
    return nullptr;
  }
  // The cached context is rebuilt only when the decoded pixel format changes from the last call.
  to_yuv_ = sws_getCachedContext(to_yuv_, source_width_, source_height_, static_cast<AVPixelFormat>(decoded.format),
                                 source_width_, source_height_, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!to_yuv_ || av_frame_make_writable(source_yuv_.get()) < 0 ||
      sws_scale(to_yuv_, decoded.data, decoded.linesize, 0, source_height_, source_yuv_->data, source_yuv_->linesize) < 0) {
    error = "cannot convert the source's pictures";
    return nullptr;
  }
  if (!hooks_.empty() && !hooks_.Apply(*source_yuv_, time_ms, error)) return nullptr;

  // The crop is a view into the source picture: its planes start further in.
  const uint8_t* cropped[4] = {};
  // Chroma offsets are halved; crop values are even, so croptop 8 starts the chroma planes 4 rows
  // in.
  for (int plane = 0; plane < 3; ++plane) {
    const int shift = plane == 0 ? 0 : 1;
    cropped[plane] = source_yuv_->data[plane] +
                     static_cast<ptrdiff_t>(request_.crop_top >> shift) * source_yuv_->linesize[plane] +
                     (request_.crop_left >> shift);
  }
  const int cropped_width = source_width_ - request_.crop_left - request_.crop_right;
  const int cropped_height = source_height_ - request_.crop_top - request_.crop_bottom;
  scaler_ = sws_getCachedContext(scaler_, cropped_width, cropped_height, AV_PIX_FMT_YUV420P, inner_width_, inner_height_,
                                 AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
  // The encoder may still hold the last picture: write into a copy then.
  if (!scaler_ || av_frame_make_writable(output_.get()) < 0) {
    error = "cannot scale the pictures";
    return nullptr;
  }
  uint8_t* inner[4] = {};
  for (int plane = 0; plane < 3; ++plane) {
    const int shift = plane == 0 ? 0 : 1;
    inner[plane] = output_->data[plane] + static_cast<ptrdiff_t>(request_.pad_top >> shift) * output_->linesize[plane] +
                   (request_.pad_left >> shift);
  }
  // The cropped view keeps the source's line strides, and the scaler writes at the pad offset with
  // the output's strides.
  if (sws_scale(scaler_, cropped, source_yuv_->linesize, 0, cropped_height, inner, output_->linesize) < 0) {
    error = "cannot scale the pictures";
    return nullptr;
  }
  // The frame belongs to the shaper and the next call overwrites it.
  return output_.get();
}

}  // namespace tonecast::xcoder
