/*
 * Checks the helpers that turn a conversion job into the text of its list row: name and type from
 * a source path, duration text, target format text, status cells, job duration from the profile's
 * offset and limit, and progress from the converter's reported time. Table-driven tests wrap each
 * case in SCOPED_TRACE so that a failed expectation names its input. The progress test drives a
 * real ConverterProcess with a script from the process test support.
 */
#include "app/conversion/JobRowText.h"

#include <gtest/gtest.h>

#include "app/conversion/MediaFileTypes.h"
#include "tests/config/MemoryProfile.h"
#include "tests/conversion/ProcessTestSupport.h"

namespace tonecast::conversion {
namespace {

using tonecast::testing::MemoryProfile;
using tonecast::testing::Param;

// The name loses its suffix only when the text after the last dot is at most four characters, so
// "take.final" and "album.cue|3" keep theirs. The type is the lowercased text after the last dot,
// and with no dot it is the whole lowercased path.
TEST(JobRowText, NameAndTypeFromPath) {
  struct Case {
    std::string path, name, type;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"/music/Song.MP3", "Song", "mp3"},
           {"/music/live.set.flac", "live.set", "flac"},
           {"/music/x.aiff", "x", "aiff"},
           {"/music/take.final", "take.final", "final"},  // five characters: part of the name
           {"/music/NoDot", "NoDot", "/music/nodot"},
           {"/music/album.cue|3", "album.cue|3", "cue|3"}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(RowNameFromPath(c.path), c.name);
    EXPECT_EQ(RowTypeFromPath(c.path), c.type);
  }
  MediaInfo media;
  // This is 3 h 4 min 5 s, or 11045 s, plus 999999 µs; the text still reads 03:04:05, so the
  // fraction is dropped rather than rounded up.
  media.SetDurationMicroseconds((3 * 3600 + 4 * 60 + 5) * 1'000'000LL + 999'999);
  EXPECT_EQ(RowDurationText(media), "03:04:05");
}

// Overrides only GetShortName, so RowTargetText can be handed any short name.
class ShortNamedProfile : public MemoryProfile {
 public:
  explicit ShortNamedProfile(std::string short_name)
      : MemoryProfile({}), short_name_(std::move(short_name)) {}
  std::string GetShortName() const override { return short_name_; }

 private:
  std::string short_name_;
};

// Format is removed only as a whole trailing word, in any letter case; "Formats" stays whole, and
// a profile made from "flac" comes out uppercased.
TEST(JobRowText, TargetDropsTrailingFormatInAnyCase) {
  EXPECT_EQ(RowTargetText(ShortNamedProfile("MP3 Format")), "MP3");
  EXPECT_EQ(RowTargetText(ShortNamedProfile("Ogg FORMAT")), "Ogg");
  EXPECT_EQ(RowTargetText(ShortNamedProfile("Formats")), "Formats");
  EXPECT_EQ(RowTargetText(MemoryProfile({}, "flac")), "FLAC");
}

TEST(JobRowText, StatusCells) {
  const TextLookup texts = BuiltinTextLookup();
  struct Case {
    int status;
    StatusCellKind kind;
    std::string text;
    std::optional<RgbColour> colour;
  };
  for (const Case& c : std::initializer_list<Case>{
           {0, StatusCellKind::kText, "-", std::nullopt},
           {1, StatusCellKind::kProgressBar, "Encoding...", std::nullopt},
           {2, StatusCellKind::kText, "Waiting", std::nullopt},
           {3, StatusCellKind::kProgressBarWithText, "Pause", std::nullopt},
           {4, StatusCellKind::kProgressBarWithText, "Pending", std::nullopt},
           {5, StatusCellKind::kText, "Completed", RgbColour{0, 128, 0}},
           {6, StatusCellKind::kText, "Abort", RgbColour{128, 0, 0}},
           {7, StatusCellKind::kText, "Unknown file", RgbColour{128, 128, 128}},
           {8, StatusCellKind::kText, "Abort", std::nullopt},
           {-1, StatusCellKind::kText, "Fail", RgbColour{128, 0, 0}},
           {42, StatusCellKind::kText, "", std::nullopt}}) {
    SCOPED_TRACE(c.status);
    // Raw integers are cast to JobStatus, so -1 and 42 reach values outside the named ones, and 42
    // gives empty text and no colour. The percent 37 comes back unchanged whatever the cell kind.
    const StatusCell cell = MakeStatusCell(static_cast<JobStatus>(c.status), 37, texts);
    EXPECT_EQ(cell.kind, c.kind);
    EXPECT_EQ(cell.text, c.text);
    EXPECT_EQ(cell.text_colour, c.colour);
    EXPECT_EQ(cell.percent, 37);
  }
}

// The media lasts 100.5 s. A limit of Full means the whole media whatever the offset; otherwise
// the limit is capped at what remains after the offset (30 + 90 is past the end, giving 70.5); an
// offset past the end falls back to the whole media.
TEST(JobRowText, JobDurationFollowsStartOffsetAndLimit) {
  struct Case {
    std::string ss, t;
    double expected;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"00:00:00", "Full", 100.5},
           {"30", "Full", 100.5},  // no limit: the whole media
           {"30", "50", 50},
           {"30", "90", 70.5},
           {"200", "50", 100.5},  // offset beyond the media
           {"00:00:30.9", "00:01:30.9", 70.5}}) {  // whole seconds only
    SCOPED_TRACE(c.ss + " " + c.t);
    Job job;
    job.media.SetDurationMicroseconds(100'500'000);
    job.profile = std::make_unique<MemoryProfile>(std::vector{Param("ss", "00:00:00", c.ss),
                                                              Param("t", "Full", c.t)});
    EXPECT_DOUBLE_EQ(JobDuration(job), c.expected);
  }
}

// The time in the converter's last Time report is divided by the media duration; 500 s against 80
// s is capped at 100, and a second run of the same converter replaces the earlier report.
TEST(JobRowText, ProgressComesFromTheConvertersLastReportedTime) {
  Job job;
  job.media.SetDurationMicroseconds(80'000'000);
  EXPECT_EQ(JobProgressPercent(job), 0);  // no converter yet
  job.converter = std::make_unique<ConverterProcess>();
  ASSERT_EQ(job.converter->Run(testing::Script({"out:|Time>>> 20.9\\n"})), 1);
  ASSERT_TRUE(job.converter->WaitForExit(testing::kGenerousWait));
  EXPECT_EQ(JobProgressPercent(job), 26);  // 20.9 / 80 = 26.1 %
  ASSERT_EQ(job.converter->Run(testing::Script({"out:|Time>>> 500\\n"})), 1);
  ASSERT_TRUE(job.converter->WaitForExit(testing::kGenerousWait));
  EXPECT_EQ(JobProgressPercent(job), 100);
}

// Folder scanning accepts extensions in any letter case but a smaller set than the dialog. Neither
// of them offers .cda, and the dialog's list starts with the combined filter and ends with the
// catch-all.
TEST(MediaFileTypes, CdAudioPseudoFilesAreNotOffered) {
  for (const FileFilter& filter : AddFileDialogFilters()) {
    EXPECT_EQ(std::string(filter.patterns).find(".cda"), std::string::npos) << filter.description;
  }
  EXPECT_EQ(AddFileDialogFilters().front().description, "Supported Files");
  EXPECT_EQ(AddFileDialogFilters().back().patterns, "*.*");
  EXPECT_TRUE(HasAddFolderExtension("/m/Song.MP3"));
  EXPECT_TRUE(HasAddFolderExtension("/m/album.Cue"));
  EXPECT_FALSE(HasAddFolderExtension("/m/Track01.cda"));
  EXPECT_FALSE(HasAddFolderExtension("/m/clip.m4v"));  // offered by the dialog, not by folders
  EXPECT_FALSE(HasAddFolderExtension("/m/noext"));
}

}  // namespace
}  // namespace tonecast::conversion
