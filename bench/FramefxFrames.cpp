// Runs raw frames through libframefx.so the way the converter does (dlopen,
// one context, zebVF_ProcessFrame per frame), reading and writing raw files so
// that the comparison with ffmpeg's filters covers the same input and output.
//   framefx_frame_runner LIBRARY IN.raw OUT.raw WIDTH HEIGHT bgr24|yuv420p EFFECT
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "filters/framefx/FrameEffects.h"

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: %s LIBRARY IN.raw OUT.raw WIDTH HEIGHT PIXEL_FORMAT EFFECT\n", argv[0]);
    return 2;
  }
  const int width = std::atoi(argv[4]), height = std::atoi(argv[5]), effect = std::atoi(argv[7]);
  const AVPixelFormat format = av_get_pix_fmt(argv[6]);
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library || format == AV_PIX_FMT_NONE || width < 1 || height < 1) {
    std::fprintf(stderr, "cannot load %s or bad frame description\n", argv[1]);
    return 1;
  }
  auto create = reinterpret_cast<decltype(&zebCreateVideoEffect)>(dlsym(library, "zebCreateVideoEffect"));
  auto set_type = reinterpret_cast<decltype(&zeb_SetSpecialEffectType)>(dlsym(library, "zeb_SetSpecialEffectType"));
  auto process = reinterpret_cast<decltype(&zebVF_ProcessFrame)>(dlsym(library, "zebVF_ProcessFrame"));
  auto destroy = reinterpret_cast<decltype(&zebDestroyVideoEffect)>(dlsym(library, "zebDestroyVideoEffect"));
  void* context = create(width, height);
  set_type(context, effect);

  const int frame_bytes = av_image_get_buffer_size(format, width, height, 1);
  std::vector<uint8_t> frame(static_cast<size_t>(frame_bytes));
  FilterPicture picture{};
  av_image_fill_arrays(picture.data, picture.linesize, frame.data(), format, width, height, 1);
  FILE* in = std::fopen(argv[2], "rb");
  FILE* out = std::fopen(argv[3], "wb");
  if (!in || !out) return 1;
  int frames = 0;
  while (std::fread(frame.data(), 1, frame.size(), in) == frame.size()) {
    if (process(context, &picture, format) != 0) return 1;
    if (std::fwrite(frame.data(), 1, frame.size(), out) != frame.size()) return 1;
    ++frames;
  }
  destroy(context);
  std::fclose(in);
  return std::fclose(out) == 0 && frames > 0 ? 0 : 1;
}
