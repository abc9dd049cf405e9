#pragma once
// A packed BGR24 copy of the host's frame (rows without gaps: pixel (x, y) at
// byte (y * width + x) * 3), converted from and back into the host's pixel
// format. The conversion contexts are kept between frames.
#include <cstdint>

#include "filters/FilterPicture.h"

struct AVFrame;
struct SwsContext;

namespace tonecast::filters {

class BgrWorkPicture {
 public:
  BgrWorkPicture() = default;
  ~BgrWorkPicture();
  BgrWorkPicture(const BgrWorkPicture&) = delete;
  BgrWorkPicture& operator=(const BgrWorkPicture&) = delete;

  // False for a size outside 1..kMaxSide or when memory runs out.
  bool Allocate(int width, int height);

  // False for an unknown pixel format, a picture without its planes, or a
  // conversion the scaler refuses; the host's frame is then left as it was.
  bool LoadFrom(const FilterPicture& picture, int pixel_format);
  bool StoreInto(FilterPicture& picture, int pixel_format);
  void Clear();

  uint8_t* pixels() const { return pixels_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Frames beyond 8K are not video we are asked to filter; the bound keeps
  // every per-frame size far from overflow.
  static constexpr int kMaxSide = 8192;

 private:
  SwsContext* Context(SwsContext* cached, int source_format, int destination_format);
  bool HasPlanes(const FilterPicture& picture, int pixel_format) const;
  // The scaler reads and writes a little past the end of lines and planes; a
  // host's planes may have no room for that, so it works on this padded copy.
  bool PrepareHostCopy(int pixel_format);

  uint8_t* pixels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  SwsContext* to_work_ = nullptr;
  SwsContext* from_work_ = nullptr;
  AVFrame* host_copy_ = nullptr;
};

}  // namespace tonecast::filters
