/*
 * Checks the naming helpers: SanitizeFileName cleans a name under NamingSettings, SelectedPattern
 * picks a scheme from a comma list, CreateDirectoryPath and DirectoryExists handle folders, and
 * MakeOutputPath builds a job's output path. MakeOutputPath starts from the target name or the
 * profile's outfilename, can build the name from the scheme's tag letters, and appends -1, -2 and
 * so on to avoid reserved names, existing files unless overwriting, and the source itself. Each
 * test works in its own ScratchFolder, so that existence and hard-link checks see real files. A
 * randomized test feeds hostile values to every input.
 */
#include "app/conversion/OutputNaming.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/config/MemoryProfile.h"

namespace tonecast::conversion {
namespace {

using tonecast::testing::MemoryProfile;
using tonecast::testing::Param;
namespace fs = std::filesystem;

class ScratchFolder {
 public:
  ScratchFolder() {
    // The process id plus a count of the folders made so far gives every ScratchFolder in a test
    // program its own directory.
    path_ = fs::temp_directory_path() / ("tonecast-naming-" + std::to_string(getpid()) + "-" +
                                         std::to_string(counter_++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing if removal fails.
    fs::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  std::string Text() const { return path_.string(); }
  // Writes one byte, so the file exists and is not empty.
  void Touch(const std::string& name) const { std::ofstream(path_ / name) << "x"; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

std::unique_ptr<Job> MakeJob(const std::string& source, std::vector<config::ProfileParameter> parameters = {},
                             std::string ext = "mp3") {
  auto job = std::make_unique<Job>();
  job->source_path = source;
  job->profile = std::make_unique<MemoryProfile>(std::move(parameters), ext, ext, "Test");
  // What RefreshTarget leaves: the row name, ".", the extension.
  const fs::path path(source);
  // For example, /music/song.wav with mp3 gives song.mp3.
  job->target_file_name = path.stem().string() + "." + ext;
  return job;
}

// All five tag parameters are always supplied, but only author and album carry a value.
std::vector<config::ProfileParameter> Tags(const std::string& author, const std::string& album = "") {
  return {Param("author", "", author), Param("album", "", album), Param("year", "", ""),
          Param("genre", "", ""), Param("composer", "", "")};
}

struct SanitizeCase {
  const char* label;
  const char* name;
  bool replace_illegal;
  const char* illegal_replacement;
  bool replace_spaces;
  const char* space_replacement;
  const char* expected;
};

class SanitizeFileNameTest : public ::testing::TestWithParam<SanitizeCase> {};

TEST_P(SanitizeFileNameTest, CleansTheName) {
  const SanitizeCase& c = GetParam();
  NamingSettings settings;
  settings.replace_illegal = c.replace_illegal;
  settings.illegal_replacement = c.illegal_replacement;
  settings.replace_spaces = c.replace_spaces;
  settings.space_replacement = c.space_replacement;
  EXPECT_EQ(SanitizeFileName(c.name, settings), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SanitizeFileNameTest,
    ::testing::Values(
        SanitizeCase{"defaults drop illegal keep blank", "Who? Me", false, "", false, "", "Who Me"},
        SanitizeCase{"every illegal character dropped", "a*b/c:d<e>f?g\\h|i", false, "", false, "", "abcdefghi"},
        SanitizeCase{"illegal replaced by first character", "AC/DC: Live", true, "_-", false, "", "AC_DC_ Live"},
        SanitizeCase{"blanks replaced", "two words here", false, "", true, ".x", "two.words.here"},
        SanitizeCase{"empty replacement drops", "a/b c", true, "", true, "", "ab c"},
        SanitizeCase{"illegal replacement is no way back", "a/b", true, "/", false, "", "ab"},
        SanitizeCase{"double quote stays", "say \"hi\"", false, "", false, "", "say \"hi\""}),
    [](const ::testing::TestParamInfo<SanitizeCase>& case_info) {
      std::string name;
      // Spaces in the label become underscores, since test names may hold only letters, digits and
      // underscores.
      for (const char* p = case_info.param.label; *p; ++p) name += (*p == ' ') ? '_' : *p;
      return name;
    });

// A cut inside a two-byte character would leave 0xc3 last; ending on 0xa4 shows that the cut falls
// after a complete character.
TEST(SanitizeFileNameLimits, CutsAt260BytesWithoutSplittingUtf8) {
  NamingSettings settings;
  EXPECT_EQ(SanitizeFileName(std::string(300, 'a'), settings).size(), kMaxSanitizedNameBytes);
  std::string umlauts;
  for (int i = 0; i < 200; ++i) umlauts += "\xc3\xa4";  // 400 bytes of "ä"
  const std::string cut = SanitizeFileName(umlauts, settings);
  EXPECT_EQ(cut.size(), kMaxSanitizedNameBytes);  // 130 whole characters
  EXPECT_EQ(static_cast<unsigned char>(cut.back()), 0xa4);
}

// An index past the list keeps the last entry, and an empty list gives an empty pattern.
TEST(SelectedPatternTest, PicksTheEntryAndKeepsTheLastBeyondTheList) {
  EXPECT_EQ(SelectedPattern("E,AE,AEB,ABE", 0), "E");
  EXPECT_EQ(SelectedPattern("E,AE,AEB,ABE", 2), "AEB");
  EXPECT_EQ(SelectedPattern("E,AE,AEB,ABE", 9), "ABE");
  EXPECT_EQ(SelectedPattern("", 1), "");
}

// A trailing slash and missing parents are handled. A plain file in the way, whether as the target
// or as a parent, gives kFailed, and DirectoryExists is false for a file.
TEST(DirectoryTest, CreatesWholePathsAndTellsWhatHappened) {
  ScratchFolder scratch;
  const std::string deep = scratch / "a/b/c/";
  EXPECT_FALSE(DirectoryExists(deep));
  EXPECT_EQ(CreateDirectoryPath(deep), CreateDirectoryResult::kCreated);
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_EQ(CreateDirectoryPath(deep), CreateDirectoryResult::kAlreadyThere);
  scratch.Touch("plain");
  EXPECT_EQ(CreateDirectoryPath(scratch / "plain"), CreateDirectoryResult::kFailed);
  EXPECT_EQ(CreateDirectoryPath(scratch / "plain/below"), CreateDirectoryResult::kFailed);
  EXPECT_FALSE(DirectoryExists(scratch / "plain"));
}

TEST(MakeOutputPathTest, TwoSourcesOfOneBaseNameInOnePassGetPlainAndIndexedNames) {
  ScratchFolder out;
  NamingSettings settings;
  auto mp3 = MakeJob("/music/song.mp3");
  auto wav = MakeJob("/music/song.wav");
  // reserved holds the names already given out in this pass; inserting the first result is what
  // makes the second job with the same name take -1.
  std::set<std::string> reserved;
  const std::string first = MakeOutputPath(*mp3, 0, reserved, out.Text(), Uniquify::kYes, settings);
  reserved.insert(first);
  const std::string second = MakeOutputPath(*wav, 1, reserved, out.Text(), Uniquify::kYes, settings);
  EXPECT_EQ(first, out / "song.mp3");
  EXPECT_EQ(second, out / "song-1.mp3");
}

TEST(MakeOutputPathTest, ExistingFilesTakeIndexesUnlessOverwriting) {
  ScratchFolder out;
  out.Touch("song.mp3");
  out.Touch("song-1.mp3");
  auto job = MakeJob("/music/song.flac");
  NamingSettings settings;
  // With Uniquify::kYes the first free index is used: song.mp3 and song-1.mp3 exist, so the result
  // is -2.
  EXPECT_EQ(MakeOutputPath(*job, 0, {}, out.Text(), Uniquify::kYes, settings), out / "song-2.mp3");
  // kNo returns the plain name even though that file exists.
  EXPECT_EQ(MakeOutputPath(*job, 0, {}, out.Text(), Uniquify::kNo, settings), out / "song.mp3");
  settings.overwrite = true;
  EXPECT_EQ(MakeOutputPath(*job, 0, {}, out.Text(), Uniquify::kYes, settings), out / "song.mp3");
  // A live job's name is never shared, overwriting or not.
  EXPECT_EQ(MakeOutputPath(*job, 0, {out / "SONG.mp3"}, out.Text(), Uniquify::kYes, settings), out / "song-1.mp3");
  // When every index is taken there is no name, rather than a taken one.
  settings.overwrite = false;
  out.Touch("song-2.mp3");
  // The last argument bounds the indexes tried. With 2, song-1 and song-2 are both taken and the
  // result is empty; with 3, song-3 is free.
  EXPECT_EQ(MakeOutputPath(*job, 0, {}, out.Text(), Uniquify::kYes, settings, 2), "");
  EXPECT_EQ(MakeOutputPath(*job, 0, {}, out.Text(), Uniquify::kYes, settings, 3), out / "song-3.mp3");
}

// Even with kNo and overwrite, the source's own name is never handed out. The file is recognised
// through the sub/.. spelling and through a hard link, and the result keeps the folder spelling it
// was given.
TEST(MakeOutputPathTest, NeverNamesTheSourceItselfEvenWhenOverwriting) {
  ScratchFolder folder;
  folder.Touch("tune.mp3");
  auto job = MakeJob(folder / "tune.mp3");
  NamingSettings settings;
  settings.overwrite = true;
  EXPECT_EQ(MakeOutputPath(*job, 0, {}, folder.Text(), Uniquify::kYes, settings), folder / "tune-1.mp3");
  // Through another spelling of the same folder, and through a hard link.
  fs::create_directories(folder / "sub");
  EXPECT_EQ(MakeOutputPath(*job, 0, {}, folder / "sub/..", Uniquify::kNo, settings), folder / "sub/../tune-1.mp3");
  fs::create_hard_link(folder / "tune.mp3", folder / "sub/tune.mp3");
  EXPECT_EQ(MakeOutputPath(*job, 0, {}, folder / "sub", Uniquify::kYes, settings), folder / "sub/tune-1.mp3");
}

TEST(MakeOutputPathTest, NeverNamesTheAudioFileOfACueSheet) {
  ScratchFolder folder;
  folder.Touch("album.mp3");
  std::ofstream(folder / "album.cue") << "FILE \"album.mp3\" MP3\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
  auto job = MakeJob(folder / "album.cue|1");
  job->target_file_name = "album.mp3";
  NamingSettings settings;
  settings.overwrite = true;
  // The target album.mp3 is the audio file the cue sheet names, so it counts as the source and
  // takes an index.
  EXPECT_EQ(MakeOutputPath(*job, 0, {}, folder.Text(), Uniquify::kYes, settings), folder / "album-1.mp3");
}

TEST(MakeOutputPathTest, ProfileOutputNameWinsAndTrailingSlashesGo) {
  ScratchFolder out;
  auto job = MakeJob("/music/song.wav", {Param("outfilename", "", "Chosen: Name")});
  NamingSettings settings;
  // outfilename replaces the row name. The colon is dropped while the space stays, the extension
  // is still added, and the folder's trailing slashes do not double up.
  EXPECT_EQ(MakeOutputPath(*job, 0, {}, out.Text() + "//", Uniquify::kYes, settings), out / "Chosen Name.mp3");
}

TEST(MakeOutputPathTest, PatternJoinsComponentsWithFillers) {
  ScratchFolder out;
  NamingSettings settings;
  settings.also_converter = true;
  settings.all_schemes = "E,AE,AEB,ABE,AHE,AEH";
  settings.scheme = 2;  // AEB
  auto job = MakeJob("/music/song.wav", Tags(""));
  // Scheme AEB gives 01 for row index 0, then the name, then unknownauthor for the empty author,
  // all joined by dashes.
  EXPECT_EQ(MakeOutputPath(*job, 0, {}, out.Text(), Uniquify::kYes, settings), out / "01-song-unknownauthor.mp3");
  settings.all_schemes = "ABCDEFGHZ";
  settings.scheme = 0;
  auto full = MakeJob("/music/song.wav",
                      {Param("author", "", "Ann"), Param("year", "", "1999"), Param("composer", "", "Cy"),
                       Param("genre", "", "Pop"), Param("album", "", "Hits")});
  // Row index 11 shows as 12, and E and F both give song here. Each letter adds a dash-joined
  // piece, and Z, having nothing to add, leaves an empty piece after the last dash.
  EXPECT_EQ(MakeOutputPath(*full, 11, {}, out.Text(), Uniquify::kYes, settings),
            out / "12-Ann-1999-Cy-song-song-Pop-Hits-.mp3");
}

struct HostileTagCase {
  const char* label;
  const char* author;
  const char* expected_file;
};

class HostileTagTest : public ::testing::TestWithParam<HostileTagCase> {};

// Only the author tag reaches the name, through scheme B. Results made only of dots or slashes
// become "_", slashes and backslashes are dropped, and dots inside a longer name stay.
TEST_P(HostileTagTest, TagsNeverLeaveTheOutputFolder) {
  ScratchFolder out;
  NamingSettings settings;
  settings.also_converter = true;
  settings.all_schemes = "B";
  settings.scheme = 0;
  auto job = MakeJob("/music/song.wav", Tags(GetParam().author));
  const std::string path = MakeOutputPath(*job, 0, {}, out.Text(), Uniquify::kYes, settings);
  EXPECT_EQ(path, out / GetParam().expected_file);
  EXPECT_EQ(fs::path(path).parent_path(), fs::path(out.Text()));
  // The tag itself keeps its raw value.
  EXPECT_EQ(job->profile->GetValue("author"), GetParam().author);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileTagTest,
                         ::testing::Values(HostileTagCase{"dot", ".", "_.mp3"},
                                           HostileTagCase{"dotdot", "..", "_.mp3"},
                                           HostileTagCase{"slashes", "../../etc/x", "....etcx.mp3"},
                                           HostileTagCase{"only slash", "/", "_.mp3"},
                                           HostileTagCase{"backslash", "a\\..\\b", "a..b.mp3"}),
                         [](const ::testing::TestParamInfo<HostileTagCase>& case_info) {
                           std::string name;
                           for (const char* p = case_info.param.label; *p; ++p) name += (*p == ' ') ? '_' : *p;
                           return name;
                         });

// Tags, output names and extensions made of the pieces that break paths, in
// random mixes: whatever the naming settings, the output is one file directly in
// the output folder and never the source.
TEST(MakeOutputPathTest, HostileValuesAlwaysNameAFileInsideTheOutputFolder) {
  ScratchFolder out;
  out.Touch("song.wav");
  const std::string source = out / "song.wav";
  // The pieces mix path separators, dot names, characters illegal in names, control characters,
  // valid and broken UTF-8 sequences, shell-like text, and the source's own name and path.
  static const char* const kPieces[] = {"/", "..", ".", "\\", ":", "*", "?", "|", "<", ">", " ", "\t", "\n",
                                        "a", "Z", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x8e\xb5", "\xc3",
                                        "\x80", "\x01", "-", "_", "~", "$HOME", "%s", "song.wav", source.c_str()};
  // A fixed seed makes every run draw the same values, so a failure can be replayed.
  std::mt19937 random(20261213);
  // Joins up to eleven random pieces, and one time in sixteen adds 300 bytes to overrun the name
  // limits.
  const auto hostile = [&] {
    std::string text;
    const int pieces = static_cast<int>(random() % 12);
    for (int i = 0; i < pieces; ++i) text += kPieces[random() % std::size(kPieces)];
    if (random() % 16 == 0) text += std::string(300, 'x');
    return text;
  };
  for (int round = 0; round < 3000; ++round) {
    NamingSettings settings;
    settings.also_converter = random() % 2 == 0;
    settings.all_schemes = "E,AE,AEB,ABE,AHE,AEH,BCDGH,ABCDEFGH";
    settings.scheme = static_cast<int>(random() % 8);
    settings.overwrite = random() % 2 == 0;
    settings.replace_illegal = random() % 2 == 0;
    settings.illegal_replacement = hostile();
    settings.replace_spaces = random() % 2 == 0;
    settings.space_replacement = hostile();
    std::vector<config::ProfileParameter> parameters = {
        Param("author", "", hostile()),   Param("album", "", hostile()), Param("year", "", hostile()),
        Param("genre", "", hostile()),    Param("composer", "", hostile()),
        Param("outfilename", "", random() % 3 == 0 ? hostile() : std::string())};
    std::string extension = random() % 4 == 0 ? hostile() : random() % 2 == 0 ? "mp3" : "wav";
    auto job = MakeJob(source, parameters, extension);
    if (random() % 3 == 0) job->target_file_name = hostile();
    // Row indexes run up to 199 and Uniquify::kYes is always on, so the result must never be
    // empty.
    const std::string path = MakeOutputPath(*job, static_cast<int>(random() % 200), {}, out.Text(),
                                            Uniquify::kYes, settings);
    SCOPED_TRACE(path);
    ASSERT_FALSE(path.empty());
    const fs::path name = fs::path(path).filename();
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(out.Text()));
    EXPECT_NE(name, "");
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
    // 255 bytes is the usual limit for a single file name, below the 260 bytes SanitizeFileName
    // allows, so the whole name, extension included, has to fit in this.
    EXPECT_LE(name.string().size(), 255u);
    EXPECT_EQ(path.find('\0'), std::string::npos);
    EXPECT_NE(path, source);
    // Stops after the first failing round, so that one bug is not reported 3000 times.
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(MakeOutputPathTest, DotNamesAndLongNamesStayOneFileInTheFolder) {
  ScratchFolder out;
  NamingSettings settings;
  // A source named "..." with an empty extension and a target of ".." must still give one file in
  // the folder.
  auto dots = MakeJob("/music/...", {}, "");
  dots->target_file_name = "..";
  const std::string dotted = MakeOutputPath(*dots, 0, {}, out.Text(), Uniquify::kYes, settings);
  EXPECT_EQ(fs::path(dotted).parent_path(), fs::path(out.Text()));
  EXPECT_NE(fs::path(dotted).filename(), "..");

  auto long_name = MakeJob("/music/" + std::string(300, 'x') + ".wav");
  const std::string path = MakeOutputPath(*long_name, 0, {}, out.Text(), Uniquify::kYes, settings);
  EXPECT_LE(fs::path(path).filename().string().size(), 255u);
  // Creating the file shows that the file system accepts the shortened name.
  std::ofstream(path) << "fits";
  EXPECT_TRUE(fs::exists(path));
}

}  // namespace
}  // namespace tonecast::conversion
