// The data disc's item tree from files and folders: one folder becomes the root,
// several paths are placed at the root, links are followed only inside the tree
// (never to a folder above them), entries sort by ISO name, huge files are refused.
#include "app/cdaudio/DataDiscTree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace tonecast::cdaudio {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh directory from mkdtemp, which is removed with everything in it in
// TearDown.
class DataDiscTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "datadisc-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer of `pattern`.
    folder_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path Make(const std::string& relative, size_t size = 1) {
    const fs::path path = folder_ / relative;
    fs::create_directories(path.parent_path());
    // Writes `size` 'x' characters, so the file's size equals `size`.
    std::ofstream(path) << std::string(size, 'x');
    return path;
  }
  // "JOLIET/PATH" -> size, for every entry below the root (folders end in '/').
  static std::map<std::string, uint32_t> Entries(DataDiscTree& tree) {
    std::map<std::string, uint32_t> entries;
    // Starts the walk at the root with an empty prefix, so keys hold only the entries below the
    // root.
    Walk(tree, tree.root(), "", &entries);
    return entries;
  }
  // For each child it checks that ISO names rise strictly and that the parent link points back. It
  // records the Joliet path, adding '/' for folders, and then recurses into folders. The first
  // comparison is against an empty string.
  static void Walk(DataDiscTree& tree, burnkit::ITree::Node node, const std::string& prefix,
                   std::map<std::string, uint32_t>* entries) {
    std::string previousIso;
    for (auto child = tree.firstChild(node); child != nullptr; child = tree.nextSibling(child)) {
      EXPECT_LT(previousIso, tree.name(child));  // sorted by ISO name
      previousIso = tree.name(child);
      EXPECT_EQ(tree.parent(child), node);
      const burnkit::CITEM* item = tree.item(child);
      const std::string path = prefix + tree.jolietName(child) + (item->IsDirectory() ? "/" : "");
      (*entries)[path] = item->size;
      if (item->IsDirectory()) Walk(tree, child, path, entries);
    }
  }
  fs::path folder_;
};

TEST_F(DataDiscTreeTest, OneFolderBecomesTheRootSeveralPathsSitAtTheRoot) {
  Make("music/b.txt", 3);
  Make("music/sub/a.txt", 5);
  Make("loose.txt", 7);
  std::string error;
  // With one folder, its contents sit at the root, and the label "Songs" becomes the root name
  // "SONGS".
  auto single = DataDiscTree::Build({folder_ / "music"}, "Songs", &error, nullptr);
  ASSERT_NE(single, nullptr) << error;
  // Folders are recorded with size 0.
  EXPECT_EQ((Entries(*single)), (std::map<std::string, uint32_t>{{"b.txt", 3}, {"sub/", 0}, {"sub/a.txt", 5}}));
  EXPECT_STREQ(single->name(single->root()), "SONGS");
  // Only b.txt and sub/a.txt count as files and only sub counts as a folder; the root is not
  // counted.
  EXPECT_EQ(single->FileCount(), 2u);
  EXPECT_EQ(single->FolderCount(), 1u);

  // With two paths, each keeps its own name at the root; here the label is empty.
  auto several = DataDiscTree::Build({folder_ / "music", folder_ / "loose.txt"}, "", &error, nullptr);
  ASSERT_NE(several, nullptr) << error;
  EXPECT_EQ((Entries(*several)), (std::map<std::string, uint32_t>{
                                     {"loose.txt", 7}, {"music/", 0}, {"music/b.txt", 3}, {"music/sub/", 0}, {"music/sub/a.txt", 5}}));
}

// inside-link.txt points to a file inside the tree and appears with the target's size 4. The
// outward, looping and broken links are left out, and each leaves one note.
TEST_F(DataDiscTreeTest, LinksAreFollowedOnlyInsideTheTree) {
  Make("tree/real/file.txt", 4);
  Make("outside/secret.txt", 9);
  fs::create_symlink(folder_ / "tree/real/file.txt", folder_ / "tree/inside-link.txt");
  fs::create_symlink(folder_ / "outside/secret.txt", folder_ / "tree/outside-link.txt");
  fs::create_directory_symlink(folder_ / "outside", folder_ / "tree/outside-folder");
  fs::create_directory_symlink(folder_ / "tree", folder_ / "tree/real/loop");
  fs::create_symlink(folder_ / "nowhere", folder_ / "tree/broken");
  std::string error;
  std::vector<std::string> notes;
  auto tree = DataDiscTree::Build({folder_ / "tree"}, "T", &error, &notes);
  ASSERT_NE(tree, nullptr) << error;
  EXPECT_EQ((Entries(*tree)), (std::map<std::string, uint32_t>{
                                  {"inside-link.txt", 4}, {"real/", 0}, {"real/file.txt", 4}}));
  ASSERT_EQ(notes.size(), 4u);
  std::string all;
  for (const std::string& note : notes) all += note + "\n";
  EXPECT_NE(all.find("outside-link.txt: a link out of the tree"), std::string::npos) << all;
  EXPECT_NE(all.find("outside-folder: a link out of the tree"), std::string::npos) << all;
  EXPECT_NE(all.find("loop: a link to a folder above it"), std::string::npos) << all;
  EXPECT_NE(all.find("broken: a link out of the tree"), std::string::npos) << all;
}

TEST_F(DataDiscTreeTest, RefusesWhatCannotBeRecorded) {
  const fs::path huge = Make("big/huge.bin", 0);
  // Grows the empty file to 4 << 30 bytes, which is exactly 4 GiB, the smallest size the message
  // says is refused.
  fs::resize_file(huge, 4ull << 30);
  std::string error;
  EXPECT_EQ(DataDiscTree::Build({folder_ / "big"}, "", &error, nullptr), nullptr);
  EXPECT_NE(error.find("huge.bin is 4 GiB or larger"), std::string::npos) << error;
  // A path that does not exist fails the build, and the error names that path.
  EXPECT_EQ(DataDiscTree::Build({folder_ / "missing"}, "", &error, nullptr), nullptr);
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  // An empty list of paths also gives no tree.
  EXPECT_EQ(DataDiscTree::Build({}, "", &error, nullptr), nullptr);
}

}  // namespace
}  // namespace tonecast::cdaudio
