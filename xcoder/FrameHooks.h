#pragma once
// The filter libraries (-vhook, -deinterlace) applied to every decoded frame.
//   -vhook "framefx effect=5 brightness=10 | captionfx file=/films/a.srt mode=7"
// Each hook names a library of the program folder (lib<NAME>.so) and its
// settings as NAME=VALUE; a value runs up to the next " NAME=", so it may hold
// blanks. Hooks are joined by "|".
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace tonecast::xcoder {

struct HookSpec {
  std::string library;                        // "framefx", "captionfx", "weavefix"
  std::map<std::string, std::string> settings;
};

// Checks library names, setting names and values. False with a message.
bool ParseHookChain(std::string_view text, std::vector<HookSpec>& hooks, std::string& error);

class FrameHookChain {
 public:
  FrameHookChain();
  ~FrameHookChain();
  FrameHookChain(const FrameHookChain&) = delete;
  FrameHookChain& operator=(const FrameHookChain&) = delete;

  // Loads the libraries from `library_folder` and sets each hook up for frames
  // of width x height; weavefix first when `deinterlace`.
  bool Open(const std::vector<HookSpec>& hooks, bool deinterlace, const std::string& library_folder, int width,
            int height, std::string& error);
  bool empty() const;

  // A YUV420P frame of the opened size, at time_ms from the start of the source.
  bool Apply(AVFrame& frame, int64_t time_ms, std::string& error);

 private:
  struct Hook;
  std::vector<std::unique_ptr<Hook>> hooks_;
};

// The folder of the running executable, where the filter libraries live.
std::string ExecutableFolder();

}  // namespace tonecast::xcoder
