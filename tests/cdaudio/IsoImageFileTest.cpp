// Writing a data disc's image to a file: progress up to the image's size, a stop
// part-way leaves nothing new (and an existing image as it was), no temporary
// file is ever left beside the target.
#include "app/cdaudio/IsoImageFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/cdaudio/DataDiscTree.h"

namespace tonecast::cdaudio {
namespace {

namespace fs = std::filesystem;

// Before each test, the fixture builds a DataDiscTree labelled "Parts" over a folder of three
// files. Afterwards it removes the whole scratch folder, image included.
class IsoImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "isofile-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so the pattern's buffer must be writable.
    folder_ = ::mkdtemp(pattern.data());
    fs::create_directories(folder_ / "tree");
    // 15 MiB of file data: the watch is called part-way, not only at the end.
    for (int i = 0; i < 3; ++i) {
      // 5u << 20 is 5,242,880 bytes per file, filled with 'a', 'b' and 'c' in turn.
      std::ofstream(folder_ / "tree" / ("part" + std::to_string(i))) << std::string(5u << 20, static_cast<char>('a' + i));
    }
    std::string error;
    tree_ = DataDiscTree::Build({folder_ / "tree"}, "Parts", &error, nullptr);
    ASSERT_NE(tree_, nullptr) << error;
  }
  void TearDown() override { fs::remove_all(folder_); }
  // The names are sorted so comparisons don't depend on directory order. Every entry is listed, so
  // a temporary file left beside the image would fail the check.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path folder_;
  std::unique_ptr<DataDiscTree> tree_;
};

TEST_F(IsoImageFileTest, ProgressRisesToTheImageSize) {
  std::vector<uint64_t> reports;
  IsoImageFileWatch watch;
  watch.progress = [&reports](uint64_t written) { reports.push_back(written); };
  std::string error;
  const std::string image = (folder_ / "parts.iso").string();
  ASSERT_TRUE(WriteIsoImageFile(tree_.get(), image, &error, watch)) << error;
  // The file must be exactly CountISOLength bytes, and the last progress report must equal that
  // size.
  const uint64_t size = burnkit::CountISOLength(tree_.get());
  EXPECT_EQ(fs::file_size(image), size);
  ASSERT_GE(reports.size(), 2u);
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_EQ(reports.back(), size);
  EXPECT_EQ(Names(), (std::vector<std::string>{"parts.iso", "tree"}));
}

TEST_F(IsoImageFileTest, StopPartWayLeavesNoNewImageAndKeepsTheOldOne) {
  // The first pass has no file at the target; the second starts with a small existing image there.
  for (const bool existing : {false, true}) {
    const fs::path image = folder_ / "parts.iso";
    if (existing) std::ofstream(image) << "the previous image";
    std::atomic<bool> stop{false};
    IsoImageFileWatch watch;
    watch.stop = &stop;
    // Stop is set on the first progress report, so the write is stopped part-way.
    watch.progress = [&stop](uint64_t) { stop = true; };
    std::string error;
    EXPECT_FALSE(WriteIsoImageFile(tree_.get(), image.string(), &error, watch));
    EXPECT_NE(error.find("stopped"), std::string::npos) << error;
    if (existing) {
      EXPECT_EQ(Read(image), "the previous image");
      EXPECT_EQ(Names(), (std::vector<std::string>{"parts.iso", "tree"}));
    } else {
      EXPECT_EQ(Names(), (std::vector<std::string>{"tree"}));
    }
  }
}

TEST_F(IsoImageFileTest, MissingFolderIsAClearError) {
  std::string error;
  // The folder "no" does not exist, and the watch argument is left at its default.
  EXPECT_FALSE(WriteIsoImageFile(tree_.get(), (folder_ / "no" / "such.iso").string(), &error));
  EXPECT_NE(error.find("cannot create a file in"), std::string::npos) << error;
}

}  // namespace
}  // namespace tonecast::cdaudio
