// The data disc image checked by outside readers: isoinfo lists both namespaces
// with the right names, sizes and dates, xorriso walks the tree without a
// complaint, and osirrox extracts files byte-equal to their sources. The tree
// holds deep folders, thousands of files, empty files, files around one sector,
// long names, names that collide once cut, and non-Latin names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "app/cdaudio/DataDiscTree.h"
#include "app/cdaudio/IsoImageFile.h"
#include "tests/peers/PeerTools.h"

namespace tonecast::peers {
namespace {

namespace fs = std::filesystem;

// The "many" folder gets this many files, each of i % 300 bytes, so sizes from 0 to 299 repeat.
constexpr int kManyFiles = 2000;
// 70 characters plus ".txt" is more than the 64 units a Joliet name keeps; ExpectedJolietPaths
// cuts it to 60 x's plus ".txt".
const std::string kLongStem(70, 'x');

struct Listed {
  bool directory = false;
  uint64_t size = 0;
  std::string date;  // as isoinfo prints it, e.g. "Mar  4 2021"
};
using Listing = std::map<std::string, Listed>;  // path below the root -> entry

// Parses `isoinfo -l` output: "Directory listing of /DIR/" headers and one line
// per record, the name last (followed by one blank).
Listing ParseIsoinfo(const std::string& text) {
  static const std::regex header(R"(^Directory listing of (/.*)$)");
  // Captures the type letter, the size, the date and the name; the name ends before one final
  // blank.
  static const std::regex line(
      R"(^([d-])\S+\s+\d+\s+\d+\s+\d+\s+(\d+) (\w{3} [ \d]\d \d{4}) \[\s*\d+ \d+\]  (.*) $)");
  Listing listing;
  std::istringstream lines(text);
  std::string current;
  for (std::string row; std::getline(lines, row);) {
    std::smatch match;
    if (std::regex_match(row, match, header)) {
      current = match[1].str();
    } else if (std::regex_match(row, match, line)) {
      const std::string name = match[4].str();
      if (name == "." || name == "..") continue;
      // current is the header's folder with a trailing '/', so keys come out as
      // "/many/file_1.dat", and names in the root as "/name".
      listing[current + name] = Listed{match[1].str() == "d", std::stoull(match[2].str()), match[3].str()};
    }
  }
  return listing;
}

// isoinfo prints Joliet names in Latin-1 and every other character as '_'.
std::string IsoinfoSpelling(const std::string& utf8) {
  std::string spelled;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The sequence length comes from the lead byte alone; continuation bytes are not checked.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
    // Cyrillic, Greek and Japanese characters all lie above 0xFF, so each becomes one '_'; "Привет
    // мир.txt" becomes "______ ___.txt".
    spelled.push_back(code < 0x100 ? static_cast<char>(code) : '_');
    i += length;
  }
  return spelled;
}

class IsoImagePeer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "isopeer-XXXXXX").string();
    // mkdtemp fills in the X's in place and creates the folder.
    work_ = ::mkdtemp(pattern.data());
    source_ = work_ / "disc";
    // The fixed seed keeps file contents the same from run to run.
    std::mt19937 random(7);
    auto write = [&](const fs::path& path, size_t size) {
      fs::create_directories(path.parent_path());
      std::string bytes(size, '\0');
      for (char& byte : bytes) byte = static_cast<char>(random());
      std::ofstream(path, std::ios::binary) << bytes;
    };
    fs::path deep = source_;
    // Twelve nested folders, "level 1" down to "level 12".
    for (int level = 1; level <= 12; ++level) deep /= "level " + std::to_string(level);
    write(deep / "bottom.txt", 100);
    for (int i = 0; i < kManyFiles; ++i) write(source_ / "many" / ("file_" + std::to_string(i) + ".dat"), i % 300);
    write(source_ / "sizes" / "empty.bin", 0);
    write(source_ / "sizes" / "empty too", 0);
    // Sizes just below, at and just above one 2048-byte sector, and one spanning many sectors.
    for (const size_t size : {2047u, 2048u, 2049u, 100000u}) write(source_ / "sizes" / ("s" + std::to_string(size)), size);
    // This name and the next share their first 30 characters, which the ISO names must keep apart.
    write(source_ / "A file name that is clearly longer than thirty characters.txt", 3000);
    write(source_ / "A file name that is clearly longer than thirty characters 2.txt", 3001);
    write(source_ / (kLongStem + ".txt"), 10);
    write(source_ / "Привет мир.txt", 4000);
    write(source_ / "日本語のファイル名.txt", 5000);
    write(source_ / "Ελληνικά" / "♫ music.flac", 6000);
    write(source_ / "Ελληνικά" / "🎵 notes.txt", 10);
    // Names whose Joliet order differs from their ISO 9660 order.
    for (const char* name : {"a-b", "a_b", "A b", "a.b"}) write(source_ / "order" / name, 1);
    write(source_ / "order" / "Zeta" / "y" / "in y", 1);
    write(source_ / "order" / "alpha" / "x" / "in x", 1);
    // Every entry gets the same known time (folders last, as writing changes them).
    timestamp_ = 1614834367;  // 2021-03-04 05:06:07 UTC
    std::vector<fs::path> all;
    for (const auto& entry : fs::recursive_directory_iterator(source_)) all.push_back(entry.path());
    // The root is appended after every entry the iterator found, so it gets stamped too.
    all.push_back(source_);
    const timespec times[2] = {{timestamp_, 0}, {timestamp_, 0}};
    // Stamps entries in reverse iteration order, children before their folders.
    for (auto it = all.rbegin(); it != all.rend(); ++it) ::utimensat(AT_FDCWD, it->c_str(), times, 0);
    // A second pass stamps every folder again after all files are done.
    for (const fs::path& path : all) {
      if (fs::is_directory(path)) ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }

    std::string error;
    std::vector<std::string> notes;
    // Build reports failure through a null result and error; release hands the tree to tree_,
    // which TearDownTestSuite deletes.
    tree_ = cdaudio::DataDiscTree::Build({source_}, "Test Disc", &error, &notes).release();
    ASSERT_NE(tree_, nullptr) << error;
    image_ = work_ / "disc.iso";
    // The image is written once and shared by every test in the suite.
    ASSERT_TRUE(cdaudio::WriteIsoImageFile(tree_, image_.string(), &error)) << error;
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
    // osirrox extracts read-only files and folders.
    for (const auto& entry : fs::recursive_directory_iterator(work_)) {
      // owner_all is added to every entry so that remove_all can delete the read-only extracted
      // files and folders.
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }
    fs::remove_all(work_);
  }

  // The expected Joliet paths ("/many/file_1.dat") with their source paths.
  static std::map<std::string, fs::path> ExpectedJolietPaths() {
    std::map<std::string, fs::path> expected;
    for (const auto& entry : fs::recursive_directory_iterator(source_)) {
      // Keys carry a leading '/', and folders also a trailing one, as in "/many/" and
      // "/many/file_1.dat"; the source root itself is not a key.
      std::string relative = "/" + fs::relative(entry.path(), source_).string();
      const std::string longName = "/" + kLongStem + ".txt";
      if (relative == longName) relative = "/" + std::string(60, 'x') + ".txt";  // cut to 64 units
      // UCS-2 has no room for characters beyond the Basic Multilingual Plane.
      if (const size_t emoji = relative.find("🎵"); emoji != std::string::npos) relative.replace(emoji, 4, "_");
      expected[relative + (entry.is_directory() ? "/" : "")] = entry.path();
    }
    return expected;
  }

  static inline fs::path work_;
  static inline fs::path source_;
  static inline fs::path image_;
  static inline time_t timestamp_ = 0;
  static inline cdaudio::DataDiscTree* tree_ = nullptr;
};

TEST_F(IsoImagePeer, IsoinfoDescribesTheVolume) {
  const ToolRun run = RunTool({"isoinfo", "-d", "-i", image_.string()});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // The volume name "Test Disc" is expected upper-cased, with the blank turned into '_'.
  EXPECT_NE(run.output.find("Volume id: TEST_DISC\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Publisher id: Kest Plorn\n"), std::string::npos);
  EXPECT_NE(run.output.find("Data preparer id: Kest Plorn\n"), std::string::npos);
  EXPECT_NE(run.output.find("Joliet with UCS level 3 found"), std::string::npos);
  // isoinfo reports the volume size in 2048-byte sectors, compared here with the image file's size
  // divided by 2048.
  EXPECT_NE(run.output.find("Volume size is: " + std::to_string(fs::file_size(image_) / 2048) + "\n"),
            std::string::npos);
  // The length CountISOLength predicts from the tree must equal the bytes actually written.
  EXPECT_EQ(fs::file_size(image_), burnkit::CountISOLength(tree_));
}

TEST_F(IsoImagePeer, JolietListingHasEveryNameSizeAndDate) {
  const ToolRun run = RunTool({"isoinfo", "-J", "-l", "-i", image_.string()});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const Listing listing = ParseIsoinfo(run.output);
  const std::map<std::string, fs::path> expected = ExpectedJolietPaths();
  EXPECT_EQ(listing.size(), expected.size());
  for (const auto& [path, source] : expected) {
    const bool directory = path.back() == '/';
    // Folder keys lose their trailing '/', and names are respelled as isoinfo prints them, before
    // the lookup.
    const auto found = listing.find(IsoinfoSpelling(directory ? path.substr(0, path.size() - 1) : path));
    ASSERT_NE(found, listing.end()) << path;
    EXPECT_EQ(found->second.directory, directory) << path;
    if (!directory) {
      EXPECT_EQ(found->second.size, fs::file_size(source)) << path;
    }
    EXPECT_EQ(found->second.date, "Mar  4 2021") << path;
  }
}

// isoinfo lists records in the order they lie on the disc and reads the Joliet
// path table as written: each folder's Joliet records in the order of their own
// names, and the path table's folders in order with their parents' numbers.
TEST_F(IsoImagePeer, JolietRecordsAndPathTableAreInJolietOrder) {
  const ToolRun listing = RunTool({"isoinfo", "-J", "-l", "-i", image_.string()});
  ASSERT_EQ(listing.exitCode, 0) << listing.errors;
  std::vector<std::string> names;
  bool inOrder = false;
  std::istringstream lines(listing.output);
  for (std::string row; std::getline(lines, row);) {
    if (row.rfind("Directory listing of ", 0) == 0) inOrder = row == "Directory listing of /order/";
    const size_t nameStart = row.find("]  ");
    if (!inOrder || nameStart == std::string::npos) continue;
    // Cuts the "]  " before the name and the single blank after it.
    const std::string name = row.substr(nameStart + 3, row.size() - nameStart - 4);
    if (name != "." && name != "..") names.push_back(name);
  }
  // Upper-case "A b" and "Zeta" come before every lower-case name.
  EXPECT_EQ(names, (std::vector<std::string>{"A b", "Zeta", "a.b", "a-b", "a_b", "alpha"})) << listing.output;

  // "  8:    4 9d Zeta": number, parent number, extent, name.
  const ToolRun table = RunTool({"isoinfo", "-J", "-p", "-i", image_.string()});
  ASSERT_EQ(table.exitCode, 0) << table.errors;
  static const std::regex record(R"(^\s*(\d+):\s+(\d+) [0-9a-f]+ (.*)$)");
  std::map<int, std::pair<int, std::string>> folders;  // number -> parent number, name
  int lastParent = 0;
  std::istringstream rows(table.output);
  for (std::string row; std::getline(rows, row);) {
    std::smatch match;
    if (!std::regex_match(row, match, record)) continue;
    const int parent = std::stoi(match[2].str());
    // The path table's parent numbers must never decrease from row to row.
    EXPECT_GE(parent, lastParent) << row;
    lastParent = parent;
    folders[std::stoi(match[1].str())] = {parent, match[3].str()};
  }
  // The root, 12 level folders, many, sizes, Ελληνικά, order, Zeta, y, alpha and x make 21
  // folders.
  EXPECT_EQ(folders.size(), 21u) << table.output;
  // Gives 0 for a name that is not in the table.
  const auto numberOf = [&folders](const std::string& name) {
    for (const auto& [number, folder] : folders) {
      if (folder.second == name) return number;
    }
    return 0;
  };
  // Zeta must be numbered before alpha, and each child must point at its own parent's number.
  EXPECT_LT(numberOf("Zeta"), numberOf("alpha")) << table.output;
  EXPECT_EQ(folders[numberOf("y")].first, numberOf("Zeta")) << table.output;
  EXPECT_EQ(folders[numberOf("x")].first, numberOf("alpha")) << table.output;
  EXPECT_EQ(folders[numberOf("Zeta")].first, numberOf("order")) << table.output;
}

TEST_F(IsoImagePeer, IsoListingHasEcma119NamesUniqueInTheirFolder) {
  const ToolRun run = RunTool({"isoinfo", "-l", "-i", image_.string()});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const Listing listing = ParseIsoinfo(run.output);
  EXPECT_EQ(listing.size(), ExpectedJolietPaths().size());
  // ISO names use only upper-case letters, digits and '_'; file names also have a dot and the ";1"
  // version.
  static const std::regex fileName(R"([A-Z0-9_]*\.[A-Z0-9_]*;1)");
  static const std::regex folderName(R"([A-Z0-9_]+)");
  std::multiset<uint64_t> isoSizes;
  for (const auto& [path, entry] : listing) {
    const std::string name = path.substr(path.rfind('/') + 1);
    // The 30-character limit covers the whole name, extension and version included.
    EXPECT_LE(name.size(), 30u) << path;
    EXPECT_TRUE(std::regex_match(name, entry.directory ? folderName : fileName)) << path;
    EXPECT_EQ(entry.date, "Mar  4 2021") << path;
    if (!entry.directory) isoSizes.insert(entry.size);
  }
  std::multiset<uint64_t> sourceSizes;
  for (const auto& entry : fs::recursive_directory_iterator(source_)) {
    if (entry.is_regular_file()) sourceSizes.insert(entry.file_size());
  }
  // Names differ between the two namespaces, so the sizes are compared as a multiset.
  EXPECT_EQ(isoSizes, sourceSizes);
  // The two long names that share their first 30 characters stay apart.
  EXPECT_EQ(listing.count("/A_FILE_NAME_THAT_IS_CLEA.TXT;1"), 1u);
  EXPECT_EQ(listing.count("/A_FILE_NAME_THAT_IS_CL_2.TXT;1"), 1u);
}

TEST_F(IsoImagePeer, XorrisoWalksTheTreeWithoutComplaint) {
  // "-return_with WARNING 32" makes xorriso exit with 32 on any message of WARNING or worse, so an
  // exit code of 0 means none appeared.
  const ToolRun run = RunTool({"xorriso", "-return_with", "WARNING", "32", "-indev", image_.string(), "-find", "/",
                               "-exec", "lsdl"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  static const std::regex complaint(R"(: (WARNING|SORRY|FAILURE|FATAL|MISHAP) :)");
  EXPECT_FALSE(std::regex_search(run.errors, complaint)) << run.errors;
  const size_t entries = static_cast<size_t>(std::count(run.output.begin(), run.output.end(), '\n'));
  // lsdl prints a line per entry, including the root "/", which ExpectedJolietPaths leaves out;
  // hence the +1.
  EXPECT_EQ(entries, ExpectedJolietPaths().size() + 1) << run.output.substr(0, 2000);
  // Joliet names come back whole, in Unicode.
  for (const auto& [path, source] : ExpectedJolietPaths()) {
    // lsdl prints each path in single quotes and ends the line right after it.
    const std::string quoted = "'" + (path.back() == '/' ? path.substr(0, path.size() - 1) : path) + "'\n";
    EXPECT_NE(run.output.find(quoted), std::string::npos) << quoted;
  }
}

TEST_F(IsoImagePeer, ExtractedFilesEqualTheirSources) {
  const fs::path extracted = work_ / "extracted";
  const ToolRun run = RunTool({"osirrox", "-indev", image_.string(), "-extract", "/", extracted.string()});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  size_t compared = 0;
  for (const auto& [path, source] : ExpectedJolietPaths()) {
    if (path.back() == '/') {
      // substr(1) drops the leading '/' so that the path joins below extracted.
      EXPECT_TRUE(fs::is_directory(extracted / path.substr(1))) << path;
      continue;
    }
    std::ifstream original(source, std::ios::binary);
    std::ifstream copy(extracted / path.substr(1), std::ios::binary);
    ASSERT_TRUE(copy.good()) << path;
    const std::string originalBytes((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
    const std::string copyBytes((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(originalBytes == copyBytes) << path;
    ++compared;
  }
  // The "many" folder alone supplies kManyFiles files, so a larger count shows the other files
  // were compared too.
  EXPECT_GT(compared, static_cast<size_t>(kManyFiles));
}

}  // namespace
}  // namespace tonecast::peers
