// The -vhook chain and the video option values come from profiles, which users
// edit: any text must be taken or refused cleanly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xcoder/FrameHooks.h"
#include "xcoder/VideoRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace tonecast::xcoder;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<HookSpec> hooks;
  std::string error;
  if (ParseHookChain(text, hooks, error)) {
    if (hooks.size() > 8) __builtin_trap();
    for (const HookSpec& hook : hooks)
      if (hook.library != "framefx" && hook.library != "captionfx" && hook.library != "weavefix") __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
  for (const char* option : {"s", "r", "b", "aspect", "croptop", "padright", "padcolor", "vcodec"}) {
    VideoRequest video;
    std::string expected;
    if (!ApplyVideoOption(option, text, video, expected) && expected.empty()) __builtin_trap();
    if (video.width < 0 || video.height < 0 || video.width > 8192 || video.crop_top % 2 || video.pad_right % 2)
      __builtin_trap();
  }
  return 0;
}
