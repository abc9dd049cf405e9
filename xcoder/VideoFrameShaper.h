#pragma once
// Turns decoded pictures into the output's pictures: to YUV 4:2:0, through the
// frame hooks at the source size, then cropped, scaled and padded.
#include <string>

#include "xcoder/FfmpegHandles.h"
#include "xcoder/FrameHooks.h"
#include "xcoder/VideoRequest.h"

struct SwsContext;

namespace tonecast::xcoder {

class VideoFrameShaper {
 public:
  VideoFrameShaper() = default;
  ~VideoFrameShaper();
  VideoFrameShaper(const VideoFrameShaper&) = delete;
  VideoFrameShaper& operator=(const VideoFrameShaper&) = delete;

  // Source pictures of source_width x source_height; checks crop and pad
  // against that size and works out the output size.
  bool Open(const VideoRequest& request, int source_width, int source_height, std::string& error);
  int output_width() const { return output_width_; }
  int output_height() const { return output_height_; }
  int source_width() const { return source_width_; }
  int source_height() const { return source_height_; }

  // The sample aspect that keeps the cropped picture's shape after scaling
  // (an unknown source aspect counts as square pixels).
  AVRational KeptSampleAspect(AVRational source_sample_aspect) const;

  // The hooks run on each picture at the source size.
  FrameHookChain& hooks() { return hooks_; }

  // A new output picture (YUV420P) made from `decoded`; null with `error` set.
  AVFrame* Shape(const AVFrame& decoded, int64_t time_ms, std::string& error);

 private:
  VideoRequest request_;
  int source_width_ = 0, source_height_ = 0;
  int inner_width_ = 0, inner_height_ = 0;  // the scaled picture inside the padding
  int output_width_ = 0, output_height_ = 0;
  SwsContext* to_yuv_ = nullptr;
  SwsContext* scaler_ = nullptr;
  FramePtr source_yuv_{av_frame_alloc()};
  FramePtr output_{av_frame_alloc()};
  FrameHookChain hooks_;
};

}  // namespace tonecast::xcoder
