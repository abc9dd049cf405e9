// libweavefix.so through its exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filters/weavefix/Deinterlace.h"
#include "tests/filters/LoadedFilterLibrary.h"

namespace tonecast::filters::testing {
namespace {

// A YUV 4:2:0 frame with 8 bytes of padding after every line of every plane.
struct PaddedYuvFrame {
  // Every byte starts with this value and Fill writes only inside the plane widths, so any byte
  // from PlaneWidth up to the stride that has changed was written past a line.
  static constexpr uint8_t kPadding = 0xEE;
  int width, height;
  std::vector<uint8_t> planes[3];
  int strides[3];

  PaddedYuvFrame(int w, int h) : width(w), height(h) {
    for (int p = 0; p < 3; ++p) {
      // Each line is the plane width plus 8 padding bytes; for a 7x7 frame the luma stride is 15,
      // and chroma, rounded up to 4 wide, has a stride of 12.
      strides[p] = PlaneWidth(p) + 8;
      planes[p].assign(static_cast<size_t>(strides[p] * PlaneHeight(p)), kPadding);
    }
  }
  int PlaneWidth(int p) const { return p == 0 ? width : (width + 1) / 2; }
  // Chroma halves both dimensions, rounding up, so a height of 7 gives 4 chroma lines.
  int PlaneHeight(int p) const { return p == 0 ? height : (height + 1) / 2; }
  uint8_t& At(int p, int x, int y) { return planes[p][static_cast<size_t>(y * strides[p] + x)]; }
  template <typename Value>
  void Fill(Value value) {
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < PlaneHeight(p); ++y)
        for (int x = 0; x < PlaneWidth(p); ++x) At(p, x, y) = value(p, x, y);
  }
  FilterPicture Picture() {
    // Only three planes are used; the fourth pointer is null with a stride of 0.
    return FilterPicture{{planes[0].data(), planes[1].data(), planes[2].data(), nullptr},
                         {strides[0], strides[1], strides[2], 0}};
  }
  bool PaddingIntact() {
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < PlaneHeight(p); ++y)
        for (int x = PlaneWidth(p); x < strides[p]; ++x)
          if (At(p, x, y) != kPadding) return false;
    return true;
  }
};

class WeavefixLibraryTest : public ::testing::Test {
 protected:
  // The function pointers below are looked up while the fixture is constructed, before SetUp runs.
  // Members initialize in declaration order, so library must stay declared first for it to be
  // loaded by then.
  void SetUp() override { ASSERT_TRUE(library.loaded()) << dlerror(); }

  LoadedFilterLibrary library{"weavefix"};
  decltype(&dl_create) create = library.Get<decltype(dl_create)>("dl_create");
  decltype(&dl_process) process = library.Get<decltype(dl_process)>("dl_process");
  decltype(&dl_destroy) destroy = library.Get<decltype(dl_destroy)>("dl_destroy");
};

TEST_F(WeavefixLibraryTest, SizesThatAreNotMultiplesOfFourAreRefusedAndLeaveTheFrame) {
  struct Case {
    int width, height, result;
  };
  // Only sizes with both sides a multiple of four succeed; 6, 7 and 10 are refused in either
  // dimension. create still returns a context for the refused sizes, so the refusal is checked at
  // process.
  for (const Case& test : {Case{8, 8, 0}, Case{4, 12, 0}, Case{6, 8, -1}, Case{8, 6, -1}, Case{7, 7, -1},
                           Case{10, 10, -1}}) {
    const std::string label = std::to_string(test.width) + "x" + std::to_string(test.height);
    PaddedYuvFrame frame(test.width, test.height);
    frame.Fill([](int, int, int y) { return y % 2 ? 10 : 200; });
    const auto before = frame.planes[0];
    void* context = create(test.width, test.height);
    ASSERT_NE(context, nullptr) << label;
    FilterPicture picture = frame.Picture();
    if (test.result == 0) {
      EXPECT_EQ(process(context, &picture), 0) << label;
    } else {
      EXPECT_LT(process(context, &picture), 0) << label;
      // Only the luma plane is compared against the copy taken before the call.
      EXPECT_EQ(frame.planes[0], before) << label;
    }
    EXPECT_TRUE(frame.PaddingIntact()) << label;
    destroy(context);
  }
}

TEST_F(WeavefixLibraryTest, FieldLinesAreLowPassedAndTheOtherLinesKept) {
  PaddedYuvFrame frame(8, 8);
  // A comb: 200 on even lines, 0 on odd ones, in every plane.
  frame.Fill([](int, int, int y) { return y % 2 ? 0 : 200; });
  void* context = create(8, 8);
  FilterPicture picture = frame.Picture();
  ASSERT_EQ(process(context, &picture), 0);
  for (int y = 0; y < 8; ++y) {
    // Inside the frame (-200 + 0 + 400 + 0 - 200) / 8 = 0. Past the edges the
    // edge line stands in: at the top (-200 + 800 + 400 + 0 - 200 + 4) >> 3,
    // on the last even line (-200 + 0 + 400 + 0 - 0 + 4) >> 3.
    const int expected = y % 2 ? 0 : (y == 0 ? 100 : (y == 6 ? 25 : 0));
    // Fill gives every byte of a line the same value, so column 3 stands for the whole line.
    EXPECT_EQ(frame.At(0, 3, y), expected) << "luma line " << y;
  }
  EXPECT_EQ(frame.At(1, 1, 1), 0);
  EXPECT_EQ(frame.At(1, 1, 2), 25);  // the last even line of a 4-line chroma plane
  EXPECT_EQ(frame.At(2, 1, 0), 100);
  destroy(context);
}

TEST_F(WeavefixLibraryTest, TheSameFrameTwiceGivesTheSameResult) {
  PaddedYuvFrame first(16, 8), second(16, 8);
  const auto pattern = [](int p, int x, int y) { return (x * 37 + y * 91 + p * 13) % 256; };
  first.Fill(pattern);
  second.Fill(pattern);
  void* context = create(16, 8);
  FilterPicture a = first.Picture(), b = second.Picture();
  ASSERT_EQ(process(context, &a), 0);
  // Both frames go through the same context, so this checks that anything the context keeps from
  // the first call does not change the second result.
  ASSERT_EQ(process(context, &b), 0);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(first.planes[p], second.planes[p]) << "plane " << p;
  destroy(context);
}

TEST_F(WeavefixLibraryTest, NullHandleOrPictureIsRefused) {
  PaddedYuvFrame frame(8, 8);
  FilterPicture picture = frame.Picture();
  EXPECT_LT(process(nullptr, &picture), 0);
  void* context = create(8, 8);
  EXPECT_LT(process(context, nullptr), 0);
  destroy(context);
  // destroy is expected to accept a null handle.
  destroy(nullptr);
  // A zero width gives no context.
  EXPECT_EQ(create(0, 8), nullptr);
}

}  // namespace
}  // namespace tonecast::filters::testing
