// The exported functions of libcaptionfx.so. The library keeps one process-wide
// state; every export takes its one lock (`CaptionState::lock`).
#include <unistd.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "filters/captionfx/BitmapFileName.h"
#include "filters/captionfx/BmpFile.h"
#include "filters/captionfx/CaptionOverlay.h"
#include "filters/captionfx/CaptionRenderer.h"
#include "filters/captionfx/OverlayPlacement.h"
#include "filters/captionfx/SubRipTrack.h"
#include "filters/common/BgrWorkPicture.h"

namespace {

using namespace tonecast::captionfx;

// The opaque handle given to the host; IsCurrent compares pointers against it, and time_ms is the
// time ProcessSubTitleFrame looks up.
struct FilterHandle {
  int64_t time_ms = 0;
  void* window = nullptr;
};

// Drawing state for the live handle: a work picture of the frame's size, the blend and position
// settings from the setter calls, and the bitmap last read back with its placement.
struct Overlay {
  int frame_width = 0;
  int frame_height = 0;
  tonecast::filters::BgrWorkPicture work;
  BlendSettings blend;
  int mode = 0;
  int margin_x = 0;
  int margin_y = 0;
  BgrBitmap subtitle;
  Placement placement;

  // Called whenever the position settings or the bitmap change, because the placement depends on
  // both sizes.
  void Place() {
    placement = PlaceBitmap(frame_width, frame_height, subtitle.width, subtitle.height, margin_x, margin_y, mode);
  }
};

// Track, font and colour live here rather than in Overlay, so they outlast DestroyVideoSubtitle
// and apply to the next handle.
struct CaptionState {
  std::mutex lock;
  // Everything below is guarded by `lock`.
  SubtitleTrack track;
  bool loaded = false;
  CaptionFont font;
  Rgb text_colour{255, 255, 255};
  std::string bitmap_path;
  std::unique_ptr<Overlay> overlay;
  std::unique_ptr<FilterHandle> handle;
  CaptionRenderer renderer;

  // The key colour must differ from the text colour, or keying would erase the text: white text
  // gets a black key and any other colour a white one.
  Rgb KeyColour() const { return text_colour == Rgb{255, 255, 255} ? Rgb{0, 0, 0} : Rgb{255, 255, 255}; }

  // Only the newest bitmap path is kept; each frame deletes it before rendering, so at most one
  // such file exists at a time.
  void DeleteBitmapFile() {
    if (!bitmap_path.empty()) ::unlink(bitmap_path.c_str());
    bitmap_path.clear();
  }

  // Unloading the library leaves no bitmap behind.
  ~CaptionState() { DeleteBitmapFile(); }
};

CaptionState g_state;

// Null, a stale pointer or any other value fails, since only the one live handle matches.
bool IsCurrent(void* handle) { return handle && handle == g_state.handle.get(); }

// A size no frame has; also keeps the work picture's size in bounds.
bool IsFrameSize(int width, int height) {
  return width > 0 && height > 0 && width <= tonecast::filters::BgrWorkPicture::kMaxSide &&
         height <= tonecast::filters::BgrWorkPicture::kMaxSide;
}

// Stops as soon as the bytes pass kMaxSubRipBytes, so an oversized file is never read whole; the
// gcount test keeps the final partial block, whose read reports failure.
std::optional<std::string> ReadWholeFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string bytes;
  char piece[4096];
  while (file.read(piece, sizeof piece) || file.gcount() > 0) {
    bytes.append(piece, static_cast<size_t>(file.gcount()));
    if (bytes.size() > kMaxSubRipBytes) return std::nullopt;
  }
  return bytes;
}

}  // namespace

extern "C" {

void* CreateVideoSubtitle(void* window, int width, int height) {
  std::lock_guard guard(g_state.lock);
  // Only one overlay exists at a time: a second create before DestroyVideoSubtitle returns null.
  if (!window || width < 0 || height < 0 || g_state.overlay || !IsFrameSize(width, height)) return nullptr;
  // nothrow new makes an allocation failure return null across the C interface instead of
  // throwing.
  auto overlay = std::unique_ptr<Overlay>(new (std::nothrow) Overlay);
  auto handle = std::unique_ptr<FilterHandle>(new (std::nothrow) FilterHandle);
  if (!overlay || !handle || !overlay->work.Allocate(width, height)) return nullptr;
  overlay->frame_width = width;
  overlay->frame_height = height;
  handle->window = window;
  g_state.overlay = std::move(overlay);
  g_state.handle = std::move(handle);
  // The host receives the raw pointer, while ownership stays in g_state until
  // DestroyVideoSubtitle.
  return g_state.handle.get();
}

int DestroyVideoSubtitle(void* handle) {
  std::lock_guard guard(g_state.lock);
  if (!IsCurrent(handle)) return -1;
  g_state.overlay.reset();
  g_state.handle.reset();
  return 0;
}

int SetSubTitleTimeStamp(void* handle, int64_t time_ms) {
  std::lock_guard guard(g_state.lock);
  if (!IsCurrent(handle) || time_ms < 0) return -1;
  g_state.handle->time_ms = time_ms;
  return 0;
}

int SetSubTitleFile(const char* path) {
  // The file is read and parsed before the lock is taken, so other calls do not wait on the I/O; a
  // failed read or parse leaves the earlier track loaded.
  if (!path) return -1;
  const auto bytes = ReadWholeFile(path);
  auto entries = bytes ? ParseSubRip(*bytes) : std::nullopt;
  if (!entries) return -1;
  std::lock_guard guard(g_state.lock);
  g_state.track.Replace(std::move(*entries));
  g_state.loaded = true;
  return 0;
}

int SetSubTitleAlpah(int enable, int alpha) {
  std::lock_guard guard(g_state.lock);
  if (!g_state.overlay || alpha < 0) return -1;
  g_state.overlay->blend.alpha = enable != 0;
  // alpha acts as transparency in percent: 0 gives opacity 100 and 30 gives 70, while larger
  // values wrap, e.g. 130 % 101 = 29 gives 71.
  g_state.overlay->blend.opacity = 100 - alpha % 101;
  return 0;
}

int SetSubTitlePos(int margin_x, int margin_y, int mode) {
  std::lock_guard guard(g_state.lock);
  if (!g_state.overlay || margin_x < 0 || margin_y < 0) return -1;
  Overlay& overlay = *g_state.overlay;
  overlay.margin_x = margin_x;
  overlay.margin_y = margin_y;
  overlay.mode = mode;
  // The placement is recomputed against the current subtitle bitmap, which is empty until the
  // first frame was drawn.
  overlay.Place();
  return 0;
}

int SetSubTitleFontParam(int height, const char* face, int red, int green, int blue) {
  // Colour values are truncated by the casts below, so 256 becomes 0.
  if (!face || red < 0 || green < 0 || blue < 0) return -1;
  std::lock_guard guard(g_state.lock);
  g_state.font.face = face;
  g_state.font.height = height;
  g_state.text_colour = Rgb{static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)};
  // Font and colour are stored even without an overlay, although -1 is returned then; only this
  // call turns keying on.
  if (!g_state.overlay) return -1;
  g_state.overlay->blend.keying = true;
  g_state.overlay->blend.key = g_state.KeyColour();
  return 0;
}

int ProcessSubTitleFrame(void* handle, FilterPicture* picture, int pixel_format) {
  if (!picture) return -1;
  std::lock_guard guard(g_state.lock);
  if (!g_state.loaded || !IsCurrent(handle) || !g_state.overlay) return -1;
  // Deleted first, so a frame without a caption also leaves no bitmap file behind.
  g_state.DeleteBitmapFile();
  // Looked up at the time last given to SetSubTitleTimeStamp for this handle.
  const SubtitleEntry* entry = g_state.track.Find(g_state.handle->time_ms);
  if (!entry) return -1;

  // Each caption is written as a bitmap file in the documents folder and
  // drawn from what is read back.
  const std::string folder = WatermarkFolder();
  if (folder.empty()) return -1;
  BgrBitmap rendered;
  if (!g_state.renderer.Render(entry->text, g_state.font, g_state.text_colour, g_state.KeyColour(), rendered)) return -1;
  const std::string path = folder + "/" + BitmapFileName(NewGuid());
  if (!WriteBmpFile(path, rendered)) {
    ::unlink(path.c_str());
    return -1;
  }
  // Recorded before reading back, so the next frame or the unload deletes the file even when the
  // read fails.
  g_state.bitmap_path = path;
  Overlay& overlay = *g_state.overlay;
  if (!ReadBmpFile(path, overlay.subtitle)) return -1;
  overlay.Place();

  // The frame is copied into the BGR work picture, blended there, and written back into the host
  // picture only by StoreInto.
  if (!overlay.work.LoadFrom(*picture, pixel_format)) return -1;
  if (!BlendBitmap(overlay.work.pixels(), overlay.frame_width, overlay.frame_height, overlay.subtitle, overlay.placement,
                   overlay.blend))
    return 0;  // placed outside the frame: nothing to draw
  return overlay.work.StoreInto(*picture, pixel_format) ? 0 : -1;
}

}  // extern "C"
