// libcaptionfx.so through its exports: one instance, a subtitle file, frames.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "filters/captionfx/CaptionOverlay.h"
#include "tests/filters/LoadedFilterLibrary.h"
#include "tests/xcoder/XcoderTestSupport.h"

namespace tonecast::filters::testing {
namespace {

namespace fs = std::filesystem;

// The bitmaps go to the documents folder: the tests give this process a home
// of its own before anything asks for it, and remove it at exit.
struct TestHomeFolder {
  fs::path path;
  // mkdtemp fills in the XXXXXX and creates the folder, and the process aborts if it cannot; HOME
  // and XDG_CONFIG_HOME are then pointed inside it.
  TestHomeFolder() {
    std::string pattern = (fs::temp_directory_path() / "captionfx-home-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    setenv("HOME", pattern.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    path = pattern;
  }
  ~TestHomeFolder() {
    std::error_code ignored;
    // The error_code overload keeps removal at static destruction from throwing.
    fs::remove_all(path, ignored);
  }
};
const fs::path& TestHome() {
  // A function-local static: built on the first call and destroyed at program exit, which removes
  // the folder.
  static const TestHomeFolder home;
  return home.path;
}
// This namespace-scope initializer calls TestHome during static initialization, before any test
// body runs.
const bool kHomeChosen = !TestHome().empty();

fs::path WatermarkFolder() { return TestHome() / "Documents" / "Fernwick" / "watermark"; }

std::vector<fs::path> Bitmaps() {
  std::vector<fs::path> found;
  // Returns empty while the folder does not exist yet, instead of letting directory_iterator
  // throw.
  if (fs::exists(WatermarkFolder()))
    for (const auto& entry : fs::directory_iterator(WatermarkFolder())) found.push_back(entry.path());
  return found;
}

struct Api {
  // Each export is resolved by name and typed from its declaration in CaptionOverlay.h.
  explicit Api(const LoadedFilterLibrary& library)
      : create(library.Get<decltype(CreateVideoSubtitle)>("CreateVideoSubtitle")),
        destroy(library.Get<decltype(DestroyVideoSubtitle)>("DestroyVideoSubtitle")),
        set_time(library.Get<decltype(SetSubTitleTimeStamp)>("SetSubTitleTimeStamp")),
        set_file(library.Get<decltype(SetSubTitleFile)>("SetSubTitleFile")),
        set_alpha(library.Get<decltype(SetSubTitleAlpah)>("SetSubTitleAlpah")),
        set_position(library.Get<decltype(SetSubTitlePos)>("SetSubTitlePos")),
        set_font(library.Get<decltype(SetSubTitleFontParam)>("SetSubTitleFontParam")),
        process(library.Get<decltype(ProcessSubTitleFrame)>("ProcessSubTitleFrame")) {}
  decltype(&CreateVideoSubtitle) create;
  decltype(&DestroyVideoSubtitle) destroy;
  decltype(&SetSubTitleTimeStamp) set_time;
  decltype(&SetSubTitleFile) set_file;
  decltype(&SetSubTitleAlpah) set_alpha;
  decltype(&SetSubTitlePos) set_position;
  decltype(&SetSubTitleFontParam) set_font;
  decltype(&ProcessSubTitleFrame) process;
};

// A dark grey BGR24 frame: a key-coloured (black) box would show on it.
struct Frame {
  // A 320 x 240 BGR24 frame with every byte set to 50.
  static constexpr int kWidth = 320, kHeight = 240;
  static constexpr uint8_t kBackground = 50;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kWidth * kHeight * 3, kBackground);
  // One plane with a stride of 3 bytes per pixel; the other three planes are unused.
  FilterPicture Picture() { return FilterPicture{{pixels.data(), nullptr, nullptr, nullptr}, {kWidth * 3, 0, 0, 0}}; }
  // Rows and columns of changed pixels, and their brightest and darkest values.
  struct Extent {
    // Starts inverted, so an untouched frame reports right == -1.
    int top = kHeight, bottom = -1, left = kWidth, right = -1, brightest = 0, darkest = 255;
  };
  Extent Drawn() const {
    Extent extent;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // Only the first (blue) byte of each pixel is checked; white text sets it to 255.
        const uint8_t value = pixels[static_cast<size_t>((y * kWidth + x) * 3)];
        if (value == kBackground) continue;
        extent.top = std::min(extent.top, y), extent.bottom = std::max(extent.bottom, y);
        extent.left = std::min(extent.left, x), extent.right = std::max(extent.right, x);
        extent.brightest = std::max<int>(extent.brightest, value);
        extent.darkest = std::min<int>(extent.darkest, value);
      }
    return extent;
  }
};

class CaptionfxLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library.loaded()) << dlerror();
    // Two cues with CRLF line ends: Hello from 1 s to 3 s and Again from 5 s to 6 s, so the times
    // used below fall before or inside Hello.
    std::ofstream(subtitles) << "1\r\n00:00:01,000 --> 00:00:03,000\r\nHello\r\n\r\n2\r\n00:00:05,000 --> 00:00:06,000\r\nAgain\r\n";
  }

  // scratch is declared before subtitles, and library before api, because members are built in
  // declaration order.
  xcoder::testing::ScratchFolder scratch;
  std::string subtitles = scratch.Path("film.srt");
  LoadedFilterLibrary library{"captionfx"};
  Api api{library};
  // Its address is create's first argument, which create refuses as null.
  int window_token = 0;
};

TEST_F(CaptionfxLibraryTest, OneInstanceAtATimeAndSettersNeedIt) {
  // Setters that take no handle act on the single instance and return -1 while there is none.
  EXPECT_EQ(api.set_alpha(1, 30), -1);
  EXPECT_EQ(api.set_position(0, 0, 5), -1);
  EXPECT_EQ(api.set_font(-24, "Tahoma", 255, 255, 255), -1) << "no instance yet";
  // A null first argument or a negative width is refused.
  EXPECT_EQ(api.create(nullptr, 320, 240), nullptr);
  EXPECT_EQ(api.create(&window_token, -1, 240), nullptr);
  void* handle = api.create(&window_token, 320, 240);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(api.create(&window_token, 320, 240), nullptr) << "a second instance";
  EXPECT_EQ(api.set_alpha(1, -1), -1);
  EXPECT_EQ(api.set_position(-1, 0, 5), -1);
  EXPECT_EQ(api.set_font(-24, nullptr, 255, 255, 255), -1);
  EXPECT_EQ(api.set_font(-24, "Tahoma", 255, -1, 255), -1);
  // A null handle or a negative time fails.
  EXPECT_EQ(api.set_time(nullptr, 1000), -1);
  EXPECT_EQ(api.set_time(handle, -1), -1);
  EXPECT_EQ(api.set_file(nullptr), -1);
  // A subtitle file that does not exist fails.
  EXPECT_EQ(api.set_file(scratch.Path("missing.srt").c_str()), -1);
  EXPECT_EQ(api.destroy(handle), 0);
  void* again = api.create(&window_token, 320, 240);
  EXPECT_NE(again, nullptr) << "a new instance after the old one is gone";
  EXPECT_EQ(api.destroy(again), 0);
}

TEST_F(CaptionfxLibraryTest, CaptionsAreKeyedAndPlacedAndTheirBitmapsCleanedUp) {
  void* handle = api.create(&window_token, Frame::kWidth, Frame::kHeight);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(api.set_file(subtitles.c_str()), 0);
  ASSERT_EQ(api.set_font(-24, "Tahoma", 255, 255, 255), 0);
  ASSERT_EQ(api.set_position(10, 10, 5), 0);  // centre bottom

  Frame before_subtitle;
  FilterPicture picture = before_subtitle.Picture();
  ASSERT_EQ(api.set_time(handle, 500), 0);
  // 500 ms is before the first cue, so process returns -1 and leaves the frame untouched.
  EXPECT_EQ(api.process(handle, &picture, AV_PIX_FMT_BGR24), -1);
  EXPECT_EQ(before_subtitle.Drawn().right, -1) << "no subtitle yet: the frame is unchanged";

  Frame frame;
  picture = frame.Picture();
  // 2000 ms falls inside the Hello cue.
  ASSERT_EQ(api.set_time(handle, 2000), 0);
  ASSERT_EQ(api.process(handle, &picture, AV_PIX_FMT_BGR24), 0);
  const Frame::Extent drawn = frame.Drawn();
  EXPECT_EQ(drawn.brightest, 255);
  EXPECT_EQ(drawn.darkest, 255) << "the key colour around the text is not drawn";
  // The text lies in the lower half, at least 10 rows above the bottom, with its centre within 6
  // pixels of column 160.
  EXPECT_GT(drawn.top, Frame::kHeight / 2) << "bottom";
  EXPECT_LE(drawn.bottom, Frame::kHeight - 10) << "above the margin";
  EXPECT_LT(drawn.left, Frame::kWidth / 2);
  EXPECT_GT(drawn.right, Frame::kWidth / 2);
  EXPECT_NEAR((drawn.left + drawn.right) / 2, Frame::kWidth / 2, 6) << "centred";

  auto bitmaps = Bitmaps();
  // Rendering wrote exactly one bitmap under the test home.
  ASSERT_EQ(bitmaps.size(), 1u);
  EXPECT_TRUE(std::regex_match(bitmaps[0].filename().string(),
                               std::regex("[0-9A-F]{8}_[0-9A-F]{8}_[0-9A-F]{8}_[0-9A-F]{8}\\.bmp")))
      << bitmaps[0];

  // Alpha 30 draws the text at 70 %: 50 * 30 / 100 + 255 * 70 / 100.
  ASSERT_EQ(api.set_alpha(1, 30), 0);
  Frame blended;
  picture = blended.Picture();
  ASSERT_EQ(api.set_time(handle, 2500), 0);
  ASSERT_EQ(api.process(handle, &picture, AV_PIX_FMT_BGR24), 0);
  // 50 * 30 / 100 + 255 * 70 / 100 = 15 + 178 = 193 in integer arithmetic.
  EXPECT_EQ(blended.Drawn().brightest, 193);
  EXPECT_EQ(blended.Drawn().darkest, 193);
  EXPECT_EQ(Bitmaps().size(), 1u) << "the previous frame's bitmap is deleted";
  // The first bitmap's path is gone, so the single file left is a new one.
  EXPECT_FALSE(fs::exists(bitmaps[0]));

  // Alpha 101 wraps round to opacity 100: the text is drawn whole.
  ASSERT_EQ(api.set_alpha(1, 101), 0);
  Frame opaque;
  picture = opaque.Picture();
  ASSERT_EQ(api.set_time(handle, 2550), 0);
  ASSERT_EQ(api.process(handle, &picture, AV_PIX_FMT_BGR24), 0);
  EXPECT_EQ(opaque.Drawn().darkest, 255);

  // Top left with the margins.
  ASSERT_EQ(api.set_alpha(0, 0), 0);
  ASSERT_EQ(api.set_position(7, 9, 0), 0);
  Frame top_left;
  picture = top_left.Picture();
  ASSERT_EQ(api.set_time(handle, 2600), 0);
  ASSERT_EQ(api.process(handle, &picture, AV_PIX_FMT_BGR24), 0);
  // The text starts at or right of column 7 and at or below row 9, and stays in the upper half.
  EXPECT_GE(top_left.Drawn().left, 7);
  EXPECT_LT(top_left.Drawn().left, 20);
  EXPECT_GE(top_left.Drawn().top, 9);
  EXPECT_LT(top_left.Drawn().bottom, Frame::kHeight / 2);

  ASSERT_EQ(api.destroy(handle), 0);
}

// Without the fixture, whose handle would keep the library loaded.
TEST(CaptionfxUnloadTest, UnloadingDeletesTheLastBitmap) {
  xcoder::testing::ScratchFolder scratch;
  const std::string subtitles = scratch.Path("short.srt");
  // LF line ends and one cue from 5 s to 6 s, which 5500 ms falls inside.
  std::ofstream(subtitles) << "1\n00:00:05,000 --> 00:00:06,000\nBye\n";
  int window_token = 0;
  {
    LoadedFilterLibrary library{"captionfx"};
    ASSERT_TRUE(library.loaded()) << dlerror();
    Api api(library);
    void* handle = api.create(&window_token, Frame::kWidth, Frame::kHeight);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(api.set_file(subtitles.c_str()), 0);
    Frame frame;
    FilterPicture picture = frame.Picture();
    ASSERT_EQ(api.set_time(handle, 5500), 0);
    ASSERT_EQ(api.process(handle, &picture, AV_PIX_FMT_BGR24), 0);
    ASSERT_EQ(Bitmaps().size(), 1u);
    api.destroy(handle);
  }
  // Once the library object has left scope, no bitmap is left in the folder.
  EXPECT_TRUE(Bitmaps().empty());
}

TEST_F(CaptionfxLibraryTest, SettersFromAnotherThreadWhileFramesAreProcessed) {
  void* handle = api.create(&window_token, Frame::kWidth, Frame::kHeight);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(api.set_file(subtitles.c_str()), 0);
  std::atomic<bool> done{false};
  // Loops until done, changing alpha, position and font with values that cycle, alpha up to 119
  // and green from 0 to 255.
  std::thread setter([&] {
    for (int i = 0; !done.load(); ++i) {
      api.set_alpha(i % 2, i % 120);
      api.set_position(i % 30, i % 20, i % 10);
      api.set_font(-(12 + i % 30), "Tahoma", 255, i % 256, 255);
    }
  });
  // 1000 ms to 3000 ms in 100 ms steps all fall in the Hello cue, so each frame must draw,
  // whatever settings are changing at the time.
  for (int t = 1000; t <= 3000; t += 100) {
    Frame frame;
    FilterPicture picture = frame.Picture();
    api.set_time(handle, t);
    EXPECT_EQ(api.process(handle, &picture, AV_PIX_FMT_BGR24), 0) << t;
  }
  // Ends the setter's loop so that join can return.
  done = true;
  setter.join();
  api.destroy(handle);
}

}  // namespace
}  // namespace tonecast::filters::testing
