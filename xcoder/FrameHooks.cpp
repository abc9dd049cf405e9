/*
 * Parses the -vhook text into HookSpec records and runs them as a chain of dlopen'ed filter
 * libraries over decoded frames. ParseHookChain splits the text on "|", and ParseHook checks each
 * library name and each NAME=VALUE against the Libraries() table. Only after that does
 * FrameHookChain::Open load lib<NAME>.so from a folder (ExecutableFolder gives the program's own),
 * resolve that library's entry points and create one context per hook, with weavefix first when
 * deinterlacing. Apply then passes a shared view of each frame's planes through the hooks in
 * order, and the chain's destructor tears them down last to first.
 */
#include "xcoder/FrameHooks.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <functional>
#include <optional>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "filters/FilterPicture.h"
#include "filters/captionfx/CaptionOverlay.h"
#include "filters/framefx/FrameEffects.h"
#include "filters/weavefix/Deinterlace.h"
#include "xcoder/Protocol.h"

namespace tonecast::xcoder {
namespace {

// Counts only -vhook hooks; the weavefix hook that Open adds for deinterlacing comes on top, so a
// chain can hold nine.
constexpr size_t kMaxHooks = 8;
// Checked on the raw text before any splitting, so blanks and bars count toward it.
constexpr size_t kMaxHookText = 4096;

// Picks the check in ParseHook: an Integer must lie in min..max, a Colour must be hex, and Text
// only has to be non-empty.
enum class ValueKind { Integer, Colour, Text };

// min and max bound Integer settings only; the other kinds leave them at zero.
struct SettingRule {
  std::string_view name;
  ValueKind kind;
  int64_t min = 0, max = 0;
};

struct LibraryRule {
  std::string_view library;
  std::vector<SettingRule> settings;
};

// Built once on first use and shared. ParseHook refuses a library absent from this table, and
// weavefix, having no settings, refuses every NAME=VALUE.
const std::vector<LibraryRule>& Libraries() {
  static const std::vector<LibraryRule> rules = {
      {"framefx",
       {{"effect", ValueKind::Integer, 0, 17},
        {"brightness", ValueKind::Integer, -255, 255},
        {"contrast", ValueKind::Integer, -1000, 1000},
        {"saturation", ValueKind::Integer, -1000, 1000}}},
      {"captionfx",
       {{"file", ValueKind::Text},
        {"mode", ValueKind::Integer, 0, 8},
        {"alpha", ValueKind::Integer, 0, 100},
        {"font", ValueKind::Text},
        {"size", ValueKind::Integer, 1, 480},
        {"color", ValueKind::Colour},
        {"marginx", ValueKind::Integer, 0, 8192},
        {"marginy", ValueKind::Integer, 0, 8192}}},
      {"weavefix", {}},
  };
  return rules;
}

// Only spaces and tabs are trimmed, the same blanks the hook syntax uses between items.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Empty text, trailing characters and out-of-range numbers all give nullopt, so "12px" and "300"
// for brightness (-255 to 255) are both refused.
std::optional<int64_t> Integer(std::string_view text, int64_t min, int64_t max) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) return std::nullopt;
  return value;
}

// "0xRRGGBB" or "RRGGBB".
std::optional<uint32_t> Colour(std::string_view text) {
  // The prefix is stripped before parsing, so "0xFF8000" and "FF8000" both give 0xFF8000.
  if (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X") text.remove_prefix(2);
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // At most six hex digits may remain, which keeps the value within 24 bits.
  if (text.empty() || text.size() > 6 || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Where the next " NAME=" begins (NAME of letters), or npos.
size_t NextSettingStart(std::string_view text, size_t from) {
  // Accepts a blank only when one or more lowercase letters and then '=' follow it. In
  // "file=/films/a b.srt mode=7" the blank before "b.srt" fails at '.', so the split falls before
  // "mode" and the file value keeps its blank.
  for (size_t blank = text.find(' ', from); blank != std::string_view::npos; blank = text.find(' ', blank + 1)) {
    size_t i = blank + 1;
    while (i < text.size() && std::islower(static_cast<unsigned char>(text[i]))) ++i;
    if (i > blank + 1 && i < text.size() && text[i] == '=') return blank;
  }
  return std::string_view::npos;
}

bool ParseHook(std::string_view text, HookSpec& hook, std::string& error) {
  // find gives npos when the library has no settings, and min turns that into the whole text.
  const size_t name_end = std::min(text.find(' '), text.size());
  hook.library = std::string(text.substr(0, name_end));
  const auto rule = std::find_if(Libraries().begin(), Libraries().end(),
                                 [&](const LibraryRule& r) { return r.library == hook.library; });
  if (rule == Libraries().end()) {
    error = "-vhook: unknown filter library \"" + hook.library + "\" (framefx, captionfx or weavefix)";
    return false;
  }
  // Trimming here and after each split means runs of blanks between settings leave no empty items.
  std::string_view rest = Trim(text.substr(name_end));
  while (!rest.empty()) {
    const size_t next = NextSettingStart(rest, 0);
    const std::string_view item = Trim(rest.substr(0, next));
    // With no further split point, the rest of the text is this one setting's value.
    rest = next == std::string_view::npos ? std::string_view() : Trim(rest.substr(next));
    const size_t equals = item.find('=');
    // A leading '=' leaves no name. An item without '=' can only be the first, since each later
    // item starts at a found " NAME=".
    if (equals == std::string_view::npos || equals == 0) {
      error = "-vhook " + hook.library + ": expected NAME=VALUE, found \"" + std::string(item) + "\"";
      return false;
    }
    const std::string_view name = item.substr(0, equals), value = Trim(item.substr(equals + 1));
    const auto setting = std::find_if(rule->settings.begin(), rule->settings.end(),
                                      [&](const SettingRule& s) { return s.name == name; });
    if (setting == rule->settings.end()) {
      error = "-vhook " + hook.library + ": unknown setting \"" + std::string(name) + "\"";
      return false;
    }
    const bool valid = setting->kind == ValueKind::Integer ? Integer(value, setting->min, setting->max).has_value()
                       : setting->kind == ValueKind::Colour ? Colour(value).has_value()
                                                            : !value.empty();
    if (!valid) {
      error = "-vhook " + hook.library + ": bad value \"" + std::string(value) + "\" for " + std::string(name) +
              (setting->kind == ValueKind::Integer
                   ? " (" + std::to_string(setting->min) + " to " + std::to_string(setting->max) + ")"
                   : setting->kind == ValueKind::Colour ? " (0xRRGGBB)" : "");
      return false;
    }
    // A setting given twice keeps its last value.
    hook.settings[std::string(name)] = std::string(value);
  }
  // Open reads file with at(), which throws when the key is absent, so its presence is required
  // here.
  if (hook.library == "captionfx" && !hook.settings.count("file")) {
    error = "-vhook captionfx: file=SUBTITLES.srt is missing";
    return false;
  }
  return true;
}

// Falls back when the setting is absent or does not parse as an int.
int IntegerSetting(const HookSpec& hook, const std::string& name, int fallback) {
  const auto found = hook.settings.find(name);
  if (found == hook.settings.end()) return fallback;
  return static_cast<int>(Integer(found->second, INT_MIN, INT_MAX).value_or(fallback));
}

// Copies only the four plane pointers and strides. The hooks therefore write straight into the
// frame's own buffers, and each hook sees the previous one's output.
FilterPicture PictureOf(AVFrame& frame) {
  FilterPicture picture{};
  for (int i = 0; i < 4; ++i) picture.data[i] = frame.data[i], picture.linesize[i] = frame.linesize[i];
  return picture;
}

}  // namespace

// Hooks are split on every '|', so no setting value can contain one. A trailing "|" or blank tail
// ends the loop quietly, while "| framefx" or "a || b" give the empty-hook error. On failure,
// hooks keeps those parsed before the bad one.
bool ParseHookChain(std::string_view text, std::vector<HookSpec>& hooks, std::string& error) {
  hooks.clear();
  if (text.size() > kMaxHookText) {
    error = "-vhook: the value is longer than " + std::to_string(kMaxHookText) + " characters";
    return false;
  }
  while (!Trim(text).empty()) {
    const size_t bar = text.find('|');
    const std::string_view part = Trim(text.substr(0, bar));
    text = bar == std::string_view::npos ? std::string_view() : text.substr(bar + 1);
    if (part.empty()) {
      error = "-vhook: an empty hook between \"|\"";
      return false;
    }
    // Checked before the next part is parsed, so the ninth hook is the one refused.
    if (hooks.size() == kMaxHooks) {
      error = "-vhook: more than " + std::to_string(kMaxHooks) + " hooks";
      return false;
    }
    HookSpec hook;
    if (!ParseHook(part, hook, error)) return false;
    hooks.push_back(std::move(hook));
  }
  return true;
}

// One loaded library with its context. process and destroy close over the resolved entry points
// and context, so Apply and teardown need not know which library it is.
struct FrameHookChain::Hook {
  std::string library;
  void* module = nullptr;
  void* context = nullptr;
  std::function<int(FilterPicture&, int64_t)> process;
  std::function<void()> destroy;
  // Set after the first weavefix warning, so a run of unfitting frames reports only once.
  bool warned = false;

  // The context is destroyed before dlclose because destroy is code inside the module; closing
  // first would leave the call pointing at unloaded code.
  ~Hook() {
    if (destroy) destroy();
    if (module) dlclose(module);
  }

  template <typename Function>
  Function* Symbol(const char* name, std::string& error) {
    auto* symbol = reinterpret_cast<Function*>(dlsym(module, name));
    if (!symbol) error = "lib" + library + ".so lacks " + name;
    return symbol;
  }
};

FrameHookChain::FrameHookChain() = default;
// std::vector does not fix the order in which it destroys its elements, so popping from the back
// pins the last-to-first order.
FrameHookChain::~FrameHookChain() {
  // Last hook first: each was set up on top of the ones before it.
  while (!hooks_.empty()) hooks_.pop_back();
}

bool FrameHookChain::empty() const { return hooks_.empty(); }

// Appends to any hooks already held. On a failure it returns at once: the hook being built is
// freed with its context and module, while hooks already opened stay in hooks_ until the chain is
// destroyed.
bool FrameHookChain::Open(const std::vector<HookSpec>& requested, bool deinterlace, const std::string& library_folder,
                          int width, int height, std::string& error) {
  std::vector<HookSpec> all;
  if (deinterlace) all.push_back(HookSpec{"weavefix", {}});
  all.insert(all.end(), requested.begin(), requested.end());
  for (const HookSpec& wanted : all) {
    auto hook = std::make_unique<Hook>();
    hook->library = wanted.library;
    // With library_folder "/opt/tc" and framefx, the path is "/opt/tc/libframefx.so".
    const std::string path = library_folder + "/lib" + wanted.library + ".so";
    // RTLD_NOW resolves every symbol the library needs at load time, so a missing dependency fails
    // here rather than on the first frame.
    hook->module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!hook->module) {
      // Read right after the failure, since a later dl call would replace the text.
      const char* reason = dlerror();
      error = "cannot load the filter library " + path + (reason ? std::string(": ") + reason : std::string());
      return false;
    }
    if (wanted.library == "framefx") {
      auto create = hook->Symbol<decltype(zebCreateVideoEffect)>("zebCreateVideoEffect", error);
      auto destroy = hook->Symbol<decltype(zebDestroyVideoEffect)>("zebDestroyVideoEffect", error);
      auto parameters = hook->Symbol<decltype(zeb_SetEffectParameter)>("zeb_SetEffectParameter", error);
      auto type = hook->Symbol<decltype(zeb_SetSpecialEffectType)>("zeb_SetSpecialEffectType", error);
      auto process = hook->Symbol<decltype(zebVF_ProcessFrame)>("zebVF_ProcessFrame", error);
      if (!create || !destroy || !parameters || !type || !process) return false;
      // A null context fails the hook. destroy is attached only once a context exists, so a failed
      // create just unloads the module.
      void* context = hook->context = create(width, height);
      if (!context) return error = "framefx cannot work on " + std::to_string(width) + "x" + std::to_string(height) + " frames", false;
      hook->destroy = [destroy, context] { destroy(context); };
      // Absent settings fall back to 0 for brightness, contrast, saturation and effect.
      parameters(context, IntegerSetting(wanted, "brightness", 0), IntegerSetting(wanted, "contrast", 0),
                 IntegerSetting(wanted, "saturation", 0));
      type(context, IntegerSetting(wanted, "effect", 0));
      hook->process = [process, context](FilterPicture& picture, int64_t) {
        // The frame time is unused here, and the pixel format is fixed at YUV420P, the format
        // Apply expects.
        return process(context, &picture, AV_PIX_FMT_YUV420P);
      };
    } else if (wanted.library == "weavefix") {
      auto create = hook->Symbol<decltype(dl_create)>("dl_create", error);
      auto destroy = hook->Symbol<decltype(dl_destroy)>("dl_destroy", error);
      auto process = hook->Symbol<decltype(dl_process)>("dl_process", error);
      if (!create || !destroy || !process) return false;
      void* context = hook->context = create(width, height);
      if (!context) return error = "weavefix cannot work on " + std::to_string(width) + "x" + std::to_string(height) + " frames", false;
      hook->destroy = [destroy, context] { destroy(context); };
      hook->process = [process, context](FilterPicture& picture, int64_t) { return process(context, &picture); };
    } else if (wanted.library == "captionfx") {
      auto create = hook->Symbol<decltype(CreateVideoSubtitle)>("CreateVideoSubtitle", error);
      auto destroy = hook->Symbol<decltype(DestroyVideoSubtitle)>("DestroyVideoSubtitle", error);
      auto set_file = hook->Symbol<decltype(SetSubTitleFile)>("SetSubTitleFile", error);
      auto set_alpha = hook->Symbol<decltype(SetSubTitleAlpah)>("SetSubTitleAlpah", error);
      auto set_position = hook->Symbol<decltype(SetSubTitlePos)>("SetSubTitlePos", error);
      auto set_font = hook->Symbol<decltype(SetSubTitleFontParam)>("SetSubTitleFontParam", error);
      auto set_time = hook->Symbol<decltype(SetSubTitleTimeStamp)>("SetSubTitleTimeStamp", error);
      auto process = hook->Symbol<decltype(ProcessSubTitleFrame)>("ProcessSubTitleFrame", error);
      if (!create || !destroy || !set_file || !set_alpha || !set_position || !set_font || !set_time || !process)
        return false;
      static int window_token = 0;  // the library draws off-screen; it only needs a token
      // A null handle is reported as the library already serving another hook.
      void* handle = hook->context = create(&window_token, width, height);
      if (!handle) return error = "captionfx can serve one hook at a time", false;
      hook->destroy = [destroy, handle] { destroy(handle); };
      const std::string& file = wanted.settings.at("file");
      // The file is set through a call that takes no handle, so it applies to the library as a
      // whole.
      if (set_file(file.c_str()) != 0) return error = "cannot read the subtitles " + file, false;
      const auto face = wanted.settings.find("font");
      // The checked colour is parsed again, defaulting to white. "FF8000" splits below into red
      // 255, green 128 and blue 0.
      const uint32_t colour = Colour(wanted.settings.count("color") ? wanted.settings.at("color") : "FFFFFF").value_or(0xFFFFFF);
      // The size goes in negated, 48 becoming -48 by default, and the face defaults to Tahoma.
      set_font(-IntegerSetting(wanted, "size", 48), face == wanted.settings.end() ? "Tahoma" : face->second.c_str(),
               static_cast<int>(colour >> 16 & 0xFF), static_cast<int>(colour >> 8 & 0xFF), static_cast<int>(colour & 0xFF));
      const int alpha = IntegerSetting(wanted, "alpha", 0);
      // An alpha of 0, the default, turns blending off; any positive value turns it on with that
      // amount.
      set_alpha(alpha > 0, alpha);
      // Defaults: both margins 10 and mode 5.
      set_position(IntegerSetting(wanted, "marginx", 10), IntegerSetting(wanted, "marginy", 10), IntegerSetting(wanted, "mode", 5));
      hook->process = [set_time, process, handle](FilterPicture& picture, int64_t time_ms) {
        // The time is set before each frame so the library draws against time_ms.
        set_time(handle, time_ms);
        process(handle, &picture, AV_PIX_FMT_YUV420P);
        return 0;  // a frame without a current subtitle passes unchanged
      };
    }
    hooks_.push_back(std::move(hook));
  }
  return true;
}

// Runs the hooks in order on one picture view, and a negative return is a failure. A weavefix
// failure warns once and lets the frame through; any other failure stops the chain with the
// library's name in error.
bool FrameHookChain::Apply(AVFrame& frame, int64_t time_ms, std::string& error) {
  FilterPicture picture = PictureOf(frame);
  for (auto& hook : hooks_) {
    if (hook->process(picture, time_ms) >= 0) continue;
    if (hook->library == "weavefix") {
      // Sizes that are not multiples of 4 cannot be deinterlaced; the frames pass as they are.
      if (!hook->warned) ReportWarning("weavefix: frames of this size cannot be deinterlaced; left as they are");
      hook->warned = true;
      continue;
    }
    error = hook->library + " failed on a frame";
    return false;
  }
  return true;
}

std::string ExecutableFolder() {
  char path[4096];
  // readlink adds no terminating NUL, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  const std::string executable(path, static_cast<size_t>(length));
  const size_t slash = executable.find_last_of('/');
  // "/opt/tc/xcoder" gives "/opt/tc". An executable in the root gives an empty folder, so library
  // paths start at "/lib". A failed readlink gives the current directory.
  return slash == std::string::npos ? "." : executable.substr(0, slash);
}

}  // namespace tonecast::xcoder
