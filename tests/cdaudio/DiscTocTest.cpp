/*
 * Checks reading a disc's table of contents and what is derived from it: ReadDiscToc parses
 * cue-sheet images that WriteDiscImage lays out from (audio, sectors) pairs, and the resulting
 * DiscToc feeds PositionList, the duration and MSF helpers, and RipTrackModel::Load. Track sources
 * are ".cda" paths under a drive root, which SplitCdaSource takes apart again. ListCdDrives
 * appends image files to the drive list as letters, and FindCdDrive looks drives up by letter or
 * by path.
 */
#include "app/cdaudio/DiscToc.h"

#include <gtest/gtest.h>

#include "app/cdaudio/CdDrives.h"
#include "app/cdaudio/CdaSource.h"
#include "app/cdaudio/RipTrackModel.h"
#include "tests/cdaudio/CueTestFiles.h"
#include "tests/cdaudio/DiscImageFiles.h"

namespace tonecast::cdaudio {
namespace {

using testing::ImageTrack;
using testing::ScratchFolder;
using testing::WriteDiscImage;

// Each track starts where the previous one ends, so the expected LSNs are running sums of sectors.
// For data first, the starts are 0, 600 and 1000, and the lead-out is at 1500.
TEST(DiscToc, ReadsImagesOfEveryShapeAndKeepsOneTrackDiscs) {
  ScratchFolder folder;
  struct Case {
    std::vector<ImageTrack> tracks;
    int audio_tracks;
  };
  const std::vector<Case> cases = {
      {{{false, 600}, {true, 400}, {true, 500}}, 2},  // data first (mixed mode)
      {{{true, 400}, {true, 500}, {false, 700}}, 2},  // data last (enhanced CD)
      {{{true, 1000}}, 1},                             // one track: a disc, not "no disc"
  };
  for (const Case& c : cases) {
    const std::optional<DiscToc> toc = ReadDiscToc(WriteDiscImage(folder.path(), "disc", c.tracks).string());
    ASSERT_TRUE(toc.has_value());
    EXPECT_EQ(toc->first_track, 1);
    EXPECT_EQ(toc->last_track, static_cast<int>(c.tracks.size()));
    EXPECT_EQ(toc->AudioTrackCount(), c.audio_tracks);
    int32_t start = 0;
    for (std::size_t i = 0; i < c.tracks.size(); ++i) {
      EXPECT_EQ(toc->tracks[i].lsn, start);
      EXPECT_EQ(toc->tracks[i].audio, c.tracks[i].audio);
      start += c.tracks[i].sectors;
    }
    EXPECT_EQ(toc->leadout_lsn, start);
    const std::vector<TocEntry> positions = PositionList(*toc);
    ASSERT_EQ(positions.size(), c.tracks.size() + 1);
    // LSN 0 is MSF 00:02:00 because positions carry the 150-frame (2 s × 75) offset.
    EXPECT_EQ(positions.front(), (TocEntry{0, 2, 0}));
  }
  EXPECT_FALSE(ReadDiscToc((folder.path() / "missing.cue").string()).has_value());
  std::vector<TocEntry> list{{1, 2, 3}};
  // A failed read also empties the caller's list, as the pre-filled {1, 2, 3} shows.
  EXPECT_FALSE(ReadMciToc((folder.path() / "missing.cue").string(), list));
  EXPECT_TRUE(list.empty());
}

TEST(DiscToc, DurationBorrowsOnceForSecondsAndOnceForFrames) {
  struct Case {
    TocEntry start, next;
    int32_t seconds;
  };
  // Entries are minute, second, frame, and partial seconds are dropped. In the first case, 4:01:05
  // is 18080 frames and 0:02:10 is 160 frames. The difference is 17920 frames, or 238.9 s, so the
  // result is 238.
  const Case cases[] = {
      {{0, 2, 10}, {4, 1, 5}, 3 * 60 + 58},  // seconds borrow, then the frame borrow
      {{0, 2, 0}, {3, 2, 0}, 180},
      {{1, 30, 70}, {1, 31, 0}, 0},          // frames only
      {{2, 59, 74}, {3, 0, 0}, 0},           // both borrows at once
  };
  for (const Case& c : cases) EXPECT_EQ(TrackDurationSeconds(c.start, c.next), c.seconds);
  // The minutes and seconds are zero-padded to two digits each.
  EXPECT_EQ(DurationText(238), "03:58");

  // An enhanced CD: the last audio track ends at its session's lead-out, not at the
  // data track 11400 frames later; tracks within one session end where the next starts.
  DiscToc enhanced;
  enhanced.first_track = 1;
  enhanced.last_track = 3;
  // The entries are number, start LSN and audio flag. Track 1 spans 398 frames, so it lasts 5 s.
  enhanced.tracks = {{1, 0, true}, {2, 398, true}, {3, 12181, false}};
  enhanced.leadout_lsn = 12207;
  EXPECT_EQ(TrackDurationSeconds(enhanced, 0), 5);
  // The data track starts at 12181 and the session gap is 11400, so track 2 ends at 781. That
  // gives 781 − 398 = 383 frames, or 5 s.
  EXPECT_EQ(TrackEndPosition(enhanced, 1), EntryOfLsn(781));
  EXPECT_EQ(TrackDurationSeconds(enhanced, 1), 5);
  DiscToc data_first = enhanced;
  data_first.tracks = {{1, 0, false}, {2, 12000, true}, {3, 15000, true}};
  // With the data track first, that track ends exactly where audio track 2 begins.
  EXPECT_EQ(TrackEndPosition(data_first, 0), EntryOfLsn(12000));
  EXPECT_EQ(MsfText(EntryOfLsn(0)), "00:02:00");
  // A minute is 4500 frames, so 10:03:07 is 45232 frames. Taking away the 150 offset gives LSN
  // 45082, and MsfText adds the offset back.
  EXPECT_EQ(MsfText(EntryOfLsn(4500 * 10 + 75 * 3 + 7 - 150)), "10:03:07");
}

// The data track gets no row, but titles are still matched by TOC position, so title 0 belongs to
// the data track. Durations come from frames: 75 × 61 frames is "01:01", and 780 frames is 10.4 s,
// shown as "00:10". The total is 61 + 10 = 71.
TEST(RipTrackModel, RowsForAudioTracksWithTitlesByTocPosition) {
  ScratchFolder folder;
  const std::filesystem::path cue =
      WriteDiscImage(folder.path(), "disc", {{false, 600}, {true, 75 * 61}, {true, 75 * 10 + 30}});
  const std::optional<DiscToc> toc = ReadDiscToc(cue.string());
  ASSERT_TRUE(toc.has_value());
  DiscInfo names;
  names.AddTitle("data title");  // position 0: the data track
  names.AddTitle("");            // position 1: empty, keeps "Track02"
  names.AddTitle("Last Song");
  RipProfileValues profile;
  profile.format = "mp3";
  RipTrackModel model;
  // Because the root ends in "/", each source becomes that root plus "TrackNN.cda".
  model.Load(*toc, names, cue.string() + "/", profile);
  ASSERT_EQ(model.RowCount(), 2);
  EXPECT_EQ(model.CellText(0, RipColumn::kTitle), "Track02");
  EXPECT_EQ(model.CellText(1, RipColumn::kTitle), "Last Song");
  EXPECT_EQ(model.CellText(0, RipColumn::kNumber), "02");
  EXPECT_EQ(model.CellText(0, RipColumn::kDuration), "01:01");
  EXPECT_EQ(model.CellText(1, RipColumn::kDuration), "00:10");
  EXPECT_EQ(model.CellText(0, RipColumn::kFormat), "MP3");
  EXPECT_EQ(model.CellText(0, RipColumn::kState), "-");
  EXPECT_TRUE(model.Row(0).checked);
  EXPECT_EQ(model.Row(1).track.source_path, cue.string() + "/Track03.cda");
  EXPECT_EQ(model.TotalSeconds(), 71);

  DiscInfo looked_up;
  // ApplyTitles uses the same positions, so "d" falls on the data track and is not shown.
  for (const char* title : {"d", "Opening", "Closing"}) looked_up.AddTitle(title);
  model.ApplyTitles(looked_up);
  EXPECT_EQ(model.CellText(0, RipColumn::kTitle), "Opening");
  EXPECT_EQ(model.CellText(1, RipColumn::kTitle), "Closing");
  RipProfileValues flac;
  flac.format = "flac";
  model.SetProfileValues(1, flac);
  model.SetRipped(1, true);
  model.SetChecked(0, false);
  // Index 7 is past both rows; the checks that follow show rows 0 and 1 unaffected.
  model.SetState(7, "out of range");
  EXPECT_EQ(model.CellText(1, RipColumn::kFormat), "FLAC");
  EXPECT_TRUE(model.Row(1).track.ripped);
  EXPECT_FALSE(model.Row(0).checked);
  model.Clear();
  EXPECT_EQ(model.RowCount(), 0);
  EXPECT_EQ(model.TotalSeconds(), 0);
}

TEST(CdDrives, TrackSourcesNameDriveAndTrack) {
  // The track number is zero-padded to two digits.
  EXPECT_EQ(MakeCdaSource("/dev/sr0/", 3), "/dev/sr0/Track03.cda");
  const std::optional<CdaSource> source = SplitCdaSource("/music/disc.cue/Track12.cda");
  ASSERT_TRUE(source.has_value());
  EXPECT_EQ(source->disc, "/music/disc.cue");
  EXPECT_EQ(source->track, 12);
  // Rejected in turn: track 00, a single digit, no disc folder before the track, and a non-numeric
  // track.
  for (const char* bad : {"/dev/sr0/Track00.cda", "/dev/sr0/Track1.cda", "Track03.cda", "/x/TrackAB.cda"}) {
    EXPECT_FALSE(SplitCdaSource(bad).has_value()) << bad;
  }
}

// Thirty images are more than the letters available, and the list stops at Y. Lookup accepts a
// lower-case letter with a colon. It also accepts the path of an existing image even when the
// drive list is empty, but not a missing file.
TEST(CdDrives, ImagesFollowTheOpticalDrivesAndAreFoundByLetterOrPath) {
  ScratchFolder folder;
  const std::string cue = WriteDiscImage(folder.path(), "disc", {{true, 300}}).string();
  const std::vector<std::string> images(30, cue);
  const std::vector<CdDrive> drives = ListCdDrives(images);
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives.back().letter, 'Y');  // never Z
  EXPECT_TRUE(drives.back().image);
  EXPECT_EQ(drives.back().RootPath(), cue + "/");
  const std::optional<CdDrive> by_letter = FindCdDrive("y:", drives);
  ASSERT_TRUE(by_letter.has_value());
  EXPECT_EQ(by_letter->device, cue);
  const std::optional<CdDrive> by_path = FindCdDrive(cue, std::vector<CdDrive>{});
  ASSERT_TRUE(by_path.has_value());
  EXPECT_TRUE(by_path->image);
  EXPECT_FALSE(FindCdDrive("Z", drives).has_value());
  EXPECT_FALSE(FindCdDrive((folder.path() / "none.cue").string(), drives).has_value());
}

}  // namespace
}  // namespace tonecast::cdaudio
