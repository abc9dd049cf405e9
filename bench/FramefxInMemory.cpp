// framefx's negative, mirror and flip beside FFmpeg's negate, hflip and vflip
// filters on the same frames held in memory, so that neither reading nor
// writing files hides the cost of the effect itself. One thread each.
//   framefx_in_memory LIBRARY IN.raw WIDTH HEIGHT bgr24|yuv420p ROUNDS
//
// Each side starts from a frame in memory and ends with the changed frame in
// an ordinary buffer, as a converter hands it to its encoder: framefx changes
// the frame in place; FFmpeg's filter gets the frame (its own, writable, so
// negate may work in place) and what the sink returns is the result, copied
// into a fresh frame only where it is a view (vflip's negative line sizes).
#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "filters/framefx/FrameEffects.h"

namespace {

struct Times {
  double wall_ms = 1e300;
  double cpu_ms = 1e300;
};

double Now(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Runs `work` once per round and keeps the best wall and thread-CPU time.
template <typename Work>
Times BestOf(int rounds, Work&& work) {
  Times best;
  for (int round = 0; round < rounds; ++round) {
    const double wall = Now(CLOCK_MONOTONIC), cpu = Now(CLOCK_THREAD_CPUTIME_ID);
    if (!work()) {
      std::fprintf(stderr, "a round failed\n");
      std::exit(1);
    }
    best.wall_ms = std::min(best.wall_ms, Now(CLOCK_MONOTONIC) - wall);
    best.cpu_ms = std::min(best.cpu_ms, Now(CLOCK_THREAD_CPUTIME_ID) - cpu);
  }
  return best;
}

struct FramefxLibrary {
  decltype(&zebCreateVideoEffect) create;
  decltype(&zeb_SetSpecialEffectType) set_type;
  decltype(&zebVF_ProcessFrame) process;
  decltype(&zebDestroyVideoEffect) destroy;
};

// One frame in memory as the converter passes it to framefx.
struct PackedFrame {
  std::vector<uint8_t> bytes;
  FilterPicture picture{};
};

// A filter graph "buffer -> NAME -> buffersink" on one thread.
class FfmpegFilter {
 public:
  FfmpegFilter(const char* name, int width, int height, AVPixelFormat format) : graph_(avfilter_graph_alloc()) {
    if (!graph_) return;
    graph_->nb_threads = 1;
    const std::string source_args = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                                    ":pix_fmt=" + av_get_pix_fmt_name(format) + ":time_base=1/25:pixel_aspect=1/1";
    AVFilterContext* effect = nullptr;
    if (avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in", source_args.c_str(), nullptr,
                                     graph_) < 0 ||
        avfilter_graph_create_filter(&effect, avfilter_get_by_name(name), "effect", nullptr, nullptr, graph_) < 0 ||
        avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph_) < 0 ||
        avfilter_link(source_, 0, effect, 0) < 0 || avfilter_link(effect, 0, sink_, 0) < 0 ||
        avfilter_graph_config(graph_, nullptr) < 0) {
      avfilter_graph_free(&graph_);
    }
  }
  ~FfmpegFilter() { avfilter_graph_free(&graph_); }
  FfmpegFilter(const FfmpegFilter&) = delete;
  FfmpegFilter& operator=(const FfmpegFilter&) = delete;

  bool ok() const { return graph_ != nullptr; }

  // Hands `frame` to the graph and puts the filtered frame in its place.
  bool Filter(AVFrame*& frame, int64_t pts) {
    frame->pts = pts;
    if (av_buffersrc_add_frame(source_, frame) < 0) return false;  // moves the frame's reference
    if (av_buffersink_get_frame(sink_, frame) < 0) return false;
    if (frame->linesize[0] >= 0) return true;
    AVFrame* ordinary = av_frame_alloc();
    if (!ordinary) return false;
    ordinary->format = frame->format;
    ordinary->width = frame->width;
    ordinary->height = frame->height;
    if (av_frame_get_buffer(ordinary, 0) < 0 || av_frame_copy(ordinary, frame) < 0) {
      av_frame_free(&ordinary);
      return false;
    }
    av_frame_free(&frame);
    frame = ordinary;
    return true;
  }

 private:
  AVFilterGraph* graph_;
  AVFilterContext* source_ = nullptr;
  AVFilterContext* sink_ = nullptr;
};

AVFrame* FrameFrom(const uint8_t* bytes, int width, int height, AVPixelFormat format) {
  AVFrame* frame = av_frame_alloc();
  if (!frame) return nullptr;
  frame->format = format;
  frame->width = width;
  frame->height = height;
  const uint8_t* planes[4]{};
  int line_sizes[4]{};
  if (av_frame_get_buffer(frame, 0) < 0 ||
      av_image_fill_arrays(const_cast<uint8_t**>(planes), line_sizes, bytes, format, width, height, 1) < 0) {
    av_frame_free(&frame);
    return nullptr;
  }
  av_image_copy(frame->data, frame->linesize, planes, line_sizes, format, width, height);
  return frame;
}

// The frame's picture packed without padding, to compare the two results.
std::vector<uint8_t> Packed(const uint8_t* const planes[4], const int line_sizes[4], int width, int height,
                            AVPixelFormat format) {
  std::vector<uint8_t> bytes(static_cast<size_t>(av_image_get_buffer_size(format, width, height, 1)));
  av_image_copy_to_buffer(bytes.data(), static_cast<int>(bytes.size()), planes, line_sizes, format, width, height, 1);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s LIBRARY IN.raw WIDTH HEIGHT PIXEL_FORMAT ROUNDS\n", argv[0]);
    return 2;
  }
  const int width = std::atoi(argv[3]), height = std::atoi(argv[4]), rounds = std::max(1, std::atoi(argv[6]));
  const AVPixelFormat format = av_get_pix_fmt(argv[5]);
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library || format == AV_PIX_FMT_NONE || width < 1 || height < 1) {
    std::fprintf(stderr, "cannot load %s or bad frame description\n", argv[1]);
    return 1;
  }
  const FramefxLibrary framefx{
      reinterpret_cast<decltype(&zebCreateVideoEffect)>(dlsym(library, "zebCreateVideoEffect")),
      reinterpret_cast<decltype(&zeb_SetSpecialEffectType)>(dlsym(library, "zeb_SetSpecialEffectType")),
      reinterpret_cast<decltype(&zebVF_ProcessFrame)>(dlsym(library, "zebVF_ProcessFrame")),
      reinterpret_cast<decltype(&zebDestroyVideoEffect)>(dlsym(library, "zebDestroyVideoEffect"))};

  const int frame_bytes = av_image_get_buffer_size(format, width, height, 1);
  std::vector<std::vector<uint8_t>> originals;
  FILE* in = std::fopen(argv[2], "rb");
  if (!in) return 1;
  for (std::vector<uint8_t> bytes(static_cast<size_t>(frame_bytes));
       std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();)
    originals.push_back(bytes);
  std::fclose(in);
  if (originals.empty()) return 1;

  struct Pair {
    int effect;
    const char* filter;
  };
  std::printf("%-8s %-7s %-7s %7s %10s %10s %10s %10s %7s %7s  %s\n", "format", "effect", "filter", "frames",
              "ours ms", "ffmpeg ms", "ours cpu", "ff cpu", "wall×", "cpu×", "result");
  for (const Pair pair : {Pair{5, "negate"}, Pair{13, "hflip"}, Pair{14, "vflip"}}) {
    // Ours: the frames as the converter holds them, changed in place.
    std::vector<PackedFrame> ours(originals.size());
    for (size_t i = 0; i < ours.size(); ++i) {
      ours[i].bytes = originals[i];
      av_image_fill_arrays(ours[i].picture.data, ours[i].picture.linesize, ours[i].bytes.data(), format, width,
                           height, 1);
    }
    void* context = framefx.create(width, height);
    if (!context || framefx.set_type(context, pair.effect) != 0) return 1;
    // An odd number of rounds leaves every frame changed once, ready to compare.
    const int odd_rounds = rounds | 1;
    const Times our_times = BestOf(odd_rounds, [&] {
      for (PackedFrame& frame : ours)
        if (framefx.process(context, &frame.picture, format) != 0) return false;
      return true;
    });
    framefx.destroy(context);

    FfmpegFilter filter(pair.filter, width, height, format);
    if (!filter.ok()) {
      std::fprintf(stderr, "cannot set up ffmpeg's %s filter\n", pair.filter);
      return 1;
    }
    std::vector<AVFrame*> theirs;
    for (const std::vector<uint8_t>& bytes : originals) {
      theirs.push_back(FrameFrom(bytes.data(), width, height, format));
      if (!theirs.back()) return 1;
    }
    int64_t pts = 0;
    const Times their_times = BestOf(odd_rounds, [&] {
      for (AVFrame*& frame : theirs)
        if (!filter.Filter(frame, pts++)) return false;
      return true;
    });

    bool identical = true;
    for (size_t i = 0; i < ours.size() && identical; ++i)
      identical = Packed(ours[i].picture.data, ours[i].picture.linesize, width, height, format) ==
                  Packed(theirs[i]->data, theirs[i]->linesize, width, height, format);
    for (AVFrame*& frame : theirs) av_frame_free(&frame);

    const double frames = static_cast<double>(originals.size());
    std::printf("%-8s %-7d %-7s %7zu %10.3f %10.3f %10.3f %10.3f %7.2f %7.2f  %s\n", argv[5], pair.effect,
                pair.filter, originals.size(), our_times.wall_ms / frames, their_times.wall_ms / frames,
                our_times.cpu_ms / frames, their_times.cpu_ms / frames, our_times.wall_ms / their_times.wall_ms,
                our_times.cpu_ms / their_times.cpu_ms, identical ? "identical" : "differs");
  }
  return 0;
}
