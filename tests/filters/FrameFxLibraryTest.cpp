// libframefx.so through its exports, as a host sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "filters/framefx/FrameEffects.h"
#include "tests/filters/LoadedFilterLibrary.h"

namespace tonecast::filters::testing {
namespace {

class FrameFxLibraryTest : public ::testing::Test {
 protected:
  // Members are initialised before SetUp runs; if dlopen failed, Get returned null for every
  // function, so the test must stop here before calling any of them.
  void SetUp() override { ASSERT_TRUE(library.loaded()) << dlerror(); }

  LoadedFilterLibrary library{"framefx"};
  // Each pointer takes its type from the header's declaration but its address from dlsym on the
  // loaded library, not from the link.
  decltype(&zebCreateVideoEffect) create = library.Get<decltype(zebCreateVideoEffect)>("zebCreateVideoEffect");
  decltype(&zebDestroyVideoEffect) destroy = library.Get<decltype(zebDestroyVideoEffect)>("zebDestroyVideoEffect");
  decltype(&zeb_SetEffectParameter) set_parameters =
      library.Get<decltype(zeb_SetEffectParameter)>("zeb_SetEffectParameter");
  decltype(&zeb_SetSpecialEffectType) set_type = library.Get<decltype(zeb_SetSpecialEffectType)>("zeb_SetSpecialEffectType");
  decltype(&zeb_SetEffectArea) set_area = library.Get<decltype(zeb_SetEffectArea)>("zeb_SetEffectArea");
  decltype(&zebVF_ProcessFrame) process = library.Get<decltype(zebVF_ProcessFrame)>("zebVF_ProcessFrame");
};

// Every entry point answers a null context with -1 and destroy ignores it; set_area refuses even a
// valid context, and create refuses a zero or negative size.
TEST_F(FrameFxLibraryTest, NullHandleIsRefusedAndTheAreaNeverChanges) {
  FilterPicture picture{};
  EXPECT_EQ(set_parameters(nullptr, 1, 2, 3), -1);
  EXPECT_EQ(set_type(nullptr, 5), -1);
  EXPECT_EQ(process(nullptr, &picture, AV_PIX_FMT_BGR24), -1);
  destroy(nullptr);  // ignored
  void* context = create(4, 4);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(set_area(context, 0, 0, 2, 2), -1);
  EXPECT_EQ(process(context, nullptr, AV_PIX_FMT_BGR24), -1);
  destroy(context);
  EXPECT_EQ(create(0, 4), nullptr);
  EXPECT_EQ(create(4, -1), nullptr);
}

TEST_F(FrameFxLibraryTest, PackedFramesPassThroughOrTakeTheEffectAndIgnoreTheAdjustment) {
  // Each row holds 5 * 3 = 15 bytes of pixels and one gap byte, marked 0xEE, that no effect may
  // touch.
  const int width = 5, height = 3, stride = 16;  // rows with a gap after them
  std::vector<uint8_t> frame(static_cast<size_t>(stride * height), 0xEE);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x) frame[static_cast<size_t>(y * stride + x)] = static_cast<uint8_t>(y * 40 + x);
  const std::vector<uint8_t> original = frame;
  FilterPicture picture{{frame.data(), nullptr, nullptr, nullptr}, {stride, 0, 0, 0}};

  void* context = create(width, height);
  ASSERT_NE(context, nullptr);
  // The adjustment reads only 4:2:0 frames; a packed frame must come back untouched.
  ASSERT_EQ(set_parameters(context, 50, 50, 50), 0);
  // With BGR24 the brightness, contrast and saturation set just above are accepted yet have no
  // effect.
  ASSERT_EQ(process(context, &picture, AV_PIX_FMT_BGR24), 0);
  EXPECT_EQ(frame, original);

  // Type 5 inverts each pixel byte; the adjustment stays set and still does not apply.
  ASSERT_EQ(set_type(context, 5), 0);
  ASSERT_EQ(process(context, &picture, AV_PIX_FMT_BGR24), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < stride; ++x) {
      const size_t i = static_cast<size_t>(y * stride + x);
      // For example, the last pixel byte of row 2, value 94, becomes 161, and byte 15 of each row
      // stays 0xEE.
      EXPECT_EQ(frame[i], x < width * 3 ? 255 - original[i] : 0xEE) << x << "," << y;
    }
  }
  destroy(context);
}

TEST_F(FrameFxLibraryTest, PlanarFramesGetTheAdjustmentBeforeTheEffect) {
  const int width = 8, height = 4;
  // The chroma planes are 4 x 2, a quarter of the luma size, with line size width / 2.
  std::vector<uint8_t> luma(width * height, 100), u(width * height / 4, 128), v(width * height / 4, 128);
  FilterPicture picture{{luma.data(), u.data(), v.data(), nullptr}, {width, width / 2, width / 2, 0}};
  void* context = create(width, height);
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(set_parameters(context, 50, 0, 0), 0);
  ASSERT_EQ(process(context, &picture, AV_PIX_FMT_YUV420P), 0);
  // Brightness 50 raises the grey 100 to about 150, within 2.
  for (uint8_t sample : luma) EXPECT_NEAR(sample, 150, 2);
  // Negative of a grey: luma mirrors around the middle of the video range.
  ASSERT_EQ(set_parameters(context, 0, 0, 0), 0);
  // The parameters were reset to zero first, so this pass does not brighten again: the negative
  // sees 150 and should give 16 + 235 - 150 = 101.
  ASSERT_EQ(set_type(context, 5), 0);
  ASSERT_EQ(process(context, &picture, AV_PIX_FMT_YUV420P), 0);
  for (uint8_t sample : luma) EXPECT_NEAR(sample, 16 + 235 - 150, 3);
  // Chroma 128 is the middle of 16..240, so the negative leaves it near 128.
  for (uint8_t sample : u) EXPECT_NEAR(sample, 128, 2);
  destroy(context);
}

// A 4:2:0 frame whose planes are padded to 8 bytes a line, the padding marked.
struct PaddedYuvFrame {
  static constexpr int kStride = 8;
  static constexpr uint8_t kPadding = 0xEE;
  PaddedYuvFrame(int frame_width, int frame_height) : width(frame_width), height(frame_height) {
    // Chroma sizes round up, so a 5-wide frame would get 3 chroma columns.
    const int chroma_width = (width + 1) / 2, chroma_height = (height + 1) / 2;
    const int sizes[3][2] = {{width, height}, {chroma_width, chroma_height}, {chroma_width, chroma_height}};
    for (int p = 0; p < 3; ++p) {
      planes[p].assign(static_cast<size_t>(kStride * sizes[p][1]), kPadding);
      // Each plane gets distinct values, offset by 90 per plane, so a sample taken from the wrong
      // place or plane shows; for a 6 x 4 frame the largest, in plane 2, is 211.
      for (int y = 0; y < sizes[p][1]; ++y)
        for (int x = 0; x < sizes[p][0]; ++x) at(p, x, y) = static_cast<uint8_t>(p * 90 + y * 20 + x * 3 + 5);
      picture.data[p] = planes[p].data();
      picture.linesize[p] = kStride;
    }
  }
  // This indexes with the fixed stride, so x may reach into the padding.
  uint8_t& at(int plane, int x, int y) { return planes[plane][static_cast<size_t>(y * kStride + x)]; }
  int width, height;
  std::vector<uint8_t> planes[3];
  // This points into the object's own planes, so a copy of the struct would still point at the
  // source's buffers.
  FilterPicture picture{};
};

TEST_F(FrameFxLibraryTest, PlanarFramesTakeNegativeMirrorAndFlipSampleBySample) {
  const int width = 6, height = 4, chroma_width = 3, chroma_height = 2;
  struct Case {
    int type;
    // Where sample (x, y) of a plane of the given size comes from, and what becomes of it.
    int (*source_x)(int x, int plane_width);
    int (*source_y)(int y, int plane_height);
    int (*value)(int plane, int sample);
  };
  const auto same = [](int v, int) { return v; };
  const auto reversed = [](int v, int size) { return size - 1 - v; };
  const auto unchanged = [](int, int sample) { return sample; };
  // The sample is clamped into the video range first, then mirrored: luma 5 clamps to 16 and
  // becomes 235, and chroma 200 becomes 56.
  const auto negated = [](int plane, int sample) {
    const int high = plane == 0 ? 235 : 240;
    return high + 16 - std::clamp(sample, 16, high);
  };
  // Type 13 reverses each row and type 14 reverses the row order, in every plane; type 0 must
  // leave everything as it was.
  for (const Case& c : {Case{5, same, same, negated}, Case{13, reversed, same, unchanged},
                        Case{14, same, reversed, unchanged}, Case{0, same, same, unchanged}}) {
    PaddedYuvFrame frame(width, height);
    // Built the same way, this frame holds the values that frame had before processing.
    PaddedYuvFrame original(width, height);
    void* context = create(width, height);
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(set_type(context, c.type), 0);
    ASSERT_EQ(process(context, &frame.picture, AV_PIX_FMT_YUV420P), 0);
    destroy(context);
    for (int p = 0; p < 3; ++p) {
      const int plane_width = p == 0 ? width : chroma_width, plane_height = p == 0 ? height : chroma_height;
      for (int y = 0; y < plane_height; ++y) {
        for (int x = 0; x < PaddedYuvFrame::kStride; ++x) {
          // Under type 13 in the luma plane, x = 0 expects the original sample at x = 5; bytes
          // from the plane width up to the stride must keep the padding.
          const int expected = x < plane_width
                                   ? c.value(p, original.at(p, c.source_x(x, plane_width), c.source_y(y, plane_height)))
                                   : PaddedYuvFrame::kPadding;
          EXPECT_EQ(frame.at(p, x, y), expected) << "type " << c.type << " plane " << p << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(FrameFxLibraryTest, TightOddSizedFramesStayInsideTheirBuffers) {
  // Hosts may hand planes without any padding; the conversions must not write past them.
  constexpr uint8_t kGuard = 0x5A;
  constexpr size_t kGuardBytes = 64;
  // Odd sizes make chroma round up, so 13 x 7 gives 7 x 4 chroma, and 1 x 1 leaves one sample per
  // plane.
  for (const auto& [width, height] : {std::pair{13, 7}, std::pair{1, 1}, std::pair{2, 2}, std::pair{33, 5}}) {
    for (const AVPixelFormat format : {AV_PIX_FMT_BGR24, AV_PIX_FMT_YUV420P}) {
      const int chroma_width = (width + 1) / 2, chroma_height = (height + 1) / 2;
      const bool packed = format == AV_PIX_FMT_BGR24;
      std::vector<std::vector<uint8_t>> planes;
      std::vector<int> sizes = packed ? std::vector<int>{width * 3 * height}
                                      : std::vector<int>{width * height, chroma_width * chroma_height,
                                                         chroma_width * chroma_height};
      for (int size : sizes) {
        // 64 guard bytes follow each plane, whose line size equals its width, so any write past
        // the end shows.
        std::vector<uint8_t> plane(static_cast<size_t>(size) + kGuardBytes, kGuard);
        for (int i = 0; i < size; ++i) plane[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7);
        planes.push_back(std::move(plane));
      }
      FilterPicture picture{};
      for (size_t p = 0; p < planes.size(); ++p) {
        picture.data[p] = planes[p].data();
        picture.linesize[p] = packed ? width * 3 : (p == 0 ? width : chroma_width);
      }
      void* context = create(width, height);
      ASSERT_NE(context, nullptr);
      // Negative, mirror, flip and type 1 run in turn on the same picture; afterwards only the
      // guard bytes are checked, not the pixels.
      for (int type : {5, 13, 14, 1}) {
        ASSERT_EQ(set_type(context, type), 0);
        ASSERT_EQ(process(context, &picture, format), 0);
      }
      destroy(context);
      for (size_t p = 0; p < planes.size(); ++p)
        for (size_t i = static_cast<size_t>(sizes[p]); i < planes[p].size(); ++i)
          ASSERT_EQ(planes[p][i], kGuard) << width << "x" << height << " format " << format << " plane " << p;
    }
  }
}

}  // namespace
}  // namespace tonecast::filters::testing
