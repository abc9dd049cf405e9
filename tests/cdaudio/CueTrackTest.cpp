/*
 * Checks cue-sheet track sources of the form "sheet path|position": how they are split and
 * rebuilt, and how a position resolves to the track's names, audio file and frame range. It also
 * checks how the audio file named by a FILE line is found on disk. The sheets and the files they
 * name are written into a ScratchFolder, so each test starts from a known tree.
 */
#include "app/cdaudio/CueTrack.h"

#include <gtest/gtest.h>

#include "tests/cdaudio/CueTestFiles.h"

namespace tonecast::cdaudio {
namespace {

using testing::ScratchFolder;

// The cases show that the split happens at the last '|', that the position must be a positive
// decimal integer that fits int32_t, and that the path must end in ".cue" in any case.
TEST(CueTrack, SplitsOnlyCueSheetSources) {
  struct Case {
    std::string source;
    bool valid;
    std::string sheet;
    int32_t position;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"/m/a.cue|3", true, "/m/a.cue", 3},
           {"/m/A.CUE|12", true, "/m/A.CUE", 12},
           {"/m/odd|name.cue|1", true, "/m/odd|name.cue", 1},
           {"/m/a.cue|0", false, "", 0},
           {"/m/a.cue|-1", false, "", 0},
           {"/m/a.cue|2x", false, "", 0},
           {"/m/a.cue|", false, "", 0},
           {"/m/a.cue|99999999999", false, "", 0},
           {"/m/a.wav|1", false, "", 0},
           {"/m/a.cue", false, "", 0}}) {
    SCOPED_TRACE(c.source);
    const auto split = SplitCueTrackSource(c.source);
    ASSERT_EQ(split.has_value(), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(split->sheet_path, c.sheet);
    EXPECT_EQ(split->position, c.position);
    // Every accepted source must rebuild to exactly the same text.
    EXPECT_EQ(MakeCueTrackSource(split->sheet_path, split->position), c.source);
  }
}

// TRACK numbers 5, 7, 9: sources count tracks in sheet order, not by these numbers.
constexpr std::string_view kSheet =
    "TITLE \"Live\"\nPERFORMER \"Band\"\nFILE \"Disc 1\\Live Set.WAV\" WAVE\n"
    "TRACK 05 AUDIO\nTITLE \"Opener\"\nINDEX 01 00:00:10\n"
    "TRACK 07 AUDIO\nTITLE \"Middle\"\nPERFORMER \"Guest\"\nINDEX 00 01:59:00\nINDEX 01 02:00:00\n"
    "TRACK 09 AUDIO\nTITLE \"Closer\"\nINDEX 01 05:30:15\n";

// The sheet names "Disc 1\Live Set.WAV" but the file on disk is "disc 1/live set.wav", so the
// lookup has to treat backslashes as separators and ignore case.
TEST(CueTrack, TracksInSheetOrderWithStartAndEnd) {
  ScratchFolder folder;
  const auto sheet = folder.Write("live.cue", kSheet);
  const auto audio = folder.Write("disc 1/live set.wav", "RIFF");
  const std::string source = sheet.string();

  CueTrackInfo first;
  ASSERT_EQ(ResolveCueTrack(source + "|1", first), CueTrackStatus::kOk);
  EXPECT_EQ(first.track_number, 5);
  EXPECT_EQ(first.title, "Opener");
  EXPECT_EQ(first.sheet_title, "Live");
  EXPECT_EQ(first.sheet_performer, "Band");
  EXPECT_EQ(first.audio_file, audio);
  EXPECT_EQ(first.file_type, "WAVE");
  EXPECT_EQ(first.start_frames, 0);  // the first INDEX 01 is dropped
  // The track ends at the next track's INDEX 01 at 02:00:00, not at its INDEX 00 at 01:59:00: 120
  // s times 75 frames per second is 9000 frames.
  EXPECT_EQ(first.end_frames, 120 * 75);

  CueTrackInfo middle;
  ASSERT_EQ(ResolveCueTrack(source + "|2", middle), CueTrackStatus::kOk);
  EXPECT_EQ(middle.track_number, 7);
  EXPECT_EQ(middle.performer, "Guest");
  EXPECT_EQ(middle.StartMicroseconds(), 120'000'000);
  // 05:30:15 is 330 s plus 15 frames of 1/75 s each (200 ms), which gives 330'200'000
  // microseconds.
  EXPECT_EQ(middle.EndMicroseconds(), 330'200'000);  // 05:30:15

  CueTrackInfo last;
  ASSERT_EQ(ResolveCueTrack(source + "|3", last), CueTrackStatus::kOk);
  // (5*60+30)*75+15 = 24765 frames, the same start as the previous track's end.
  EXPECT_EQ(last.start_frames, (5 * 60 + 30) * 75 + 15);
  EXPECT_EQ(last.end_frames, 0);  // to the end of the file

  CueTrackInfo beyond;
  EXPECT_EQ(ResolveCueTrack(source + "|4", beyond), CueTrackStatus::kNoSuchTrack);
  // Positions count the three tracks in sheet order, so 9 is out of range even though TRACK 09 is
  // in the sheet.
  EXPECT_EQ(ResolveCueTrack(source + "|9", beyond), CueTrackStatus::kNoSuchTrack);
  // With no "|n" suffix the text is not a cue source at all; a sheet that does not exist is
  // reported as unreadable instead.
  EXPECT_EQ(ResolveCueTrack(source, beyond), CueTrackStatus::kNotACueSource);
  EXPECT_EQ(ResolveCueTrack((folder.path() / "none.cue|1").string(), beyond),
            CueTrackStatus::kSheetUnreadable);
}

TEST(CueTrack, MissingAudioFileStillDescribesTheTrack) {
  ScratchFolder folder;
  const auto sheet = folder.Write("live.cue", kSheet);
  CueTrackInfo info;
  // The status reports the missing audio, but the track's fields are still filled in from the
  // sheet.
  EXPECT_EQ(ResolveCueTrack(sheet.string() + "|2", info), CueTrackStatus::kAudioFileMissing);
  EXPECT_TRUE(info.audio_file.empty());
  EXPECT_EQ(info.title, "Middle");
}

// A relative name is looked up against the sheet's folder, with case ignored and either slash
// accepted. A path that does not resolve falls back to its last part beside the sheet. A ".." path
// comes back without being normalised.
TEST(CueTrack, FindsTheAudioFileTheWaysSheetsNameIt) {
  ScratchFolder folder;
  const std::string long_name = std::string(100, 'x') + ".flac";
  const auto sheet = folder.Write("cues/a.cue", "");
  const auto beside = folder.Write("cues/Beside.Wav", "");
  const auto nested = folder.Write("cues/Sub/Deeper/Track.mp3", "");
  const auto up = folder.Write("up.wav", "");
  const auto long_file = folder.Write("cues/" + long_name, "");
  struct Case {
    std::string name;
    std::filesystem::path expected;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"Beside.Wav", beside},
           {"BESIDE.WAV", beside},
           {"sub\\deeper\\track.MP3", nested},
           {"Sub/Deeper/Track.mp3", nested},
           {"..\\up.wav", folder.path() / "cues/../up.wav"},
           {"C:\\Music\\Old Rip\\beside.wav", beside},
           {"/nowhere/at/all/Beside.Wav", beside},
           {long_name, long_file},
           {"Missing.wav", {}},
           {"Sub", {}},  // a folder is no audio file
           {"", {}}}) {
    SCOPED_TRACE(c.name);
    // Missing names, a name that matches a folder, and an empty name all give an empty path.
    EXPECT_EQ(FindCueAudioFile(sheet, c.name), c.expected);
  }
  (void)up;
}

// Without a FILE line there is no audio file, even when a file named after the sheet lies beside
// it.
TEST(CueTrack, SheetWithoutFileLineHasNoAudioFile) {
  ScratchFolder folder;
  const auto sheet = folder.Write("nofile.cue", "TITLE x\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  folder.Write("nofile.wav", "");
  CueTrackInfo info;
  EXPECT_EQ(ResolveCueTrack(sheet.string() + "|1", info), CueTrackStatus::kAudioFileMissing);
  EXPECT_TRUE(info.audio_file.empty());
}

// A sheet with no top-level TITLE leaves sheet_title empty.
TEST(CueTrack, SheetWithoutTitleGivesNoSheetTitle) {
  ScratchFolder folder;
  const auto sheet = folder.Write("t.cue", "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  folder.Write("a.wav", "");
  CueTrackInfo info;
  ASSERT_EQ(ResolveCueTrack(sheet.string() + "|1", info), CueTrackStatus::kOk);
  EXPECT_EQ(info.sheet_title, "");
}

}  // namespace
}  // namespace tonecast::cdaudio
