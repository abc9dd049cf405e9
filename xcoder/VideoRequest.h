#pragma once
// What the command line asks of the video stream of an asf/xwmv output.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tonecast::xcoder {

struct VideoRequest {
  std::string codec;        // -vcodec; empty: the output carries no video
  bool disabled = false;    // -vn
  int width = 0;            // -s; 0 keeps the (cropped) source size
  int height = 0;
  int rate_num = 0;         // -r as a fraction; 0 keeps the source rate
  int rate_den = 1;
  int64_t bitrate_bps = 0;  // -b in kbit/s; 0 leaves it to the encoder
  int aspect_num = 0;       // -aspect (display aspect); 0 keeps the source's
  int aspect_den = 1;
  int crop_top = 0, crop_bottom = 0, crop_left = 0, crop_right = 0;
  int pad_top = 0, pad_bottom = 0, pad_left = 0, pad_right = 0;
  uint32_t pad_colour = 0x000000;  // -padcolor as RRGGBB
  bool deinterlace = false;        // -deinterlace, through weavefix
  std::string hooks;               // -vhook: "LIBRARY NAME=VALUE ... | LIBRARY ..."
  std::vector<std::string> given;  // the video options given, for a warning when there is no video output

  bool wanted() const { return !codec.empty() && !disabled; }
};

// Applies one video option. False with `expected` set for a bad value.
bool ApplyVideoOption(std::string_view name, std::string_view value, VideoRequest& video, std::string& expected);

// The options ApplyVideoOption takes.
bool IsVideoOption(std::string_view name);

}  // namespace tonecast::xcoder
