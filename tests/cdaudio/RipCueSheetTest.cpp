// The text of a rip's cue sheet: names, codes and pregaps.
#include "app/cdaudio/RipCueSheet.h"

#include <gtest/gtest.h>

namespace tonecast::cdaudio {
namespace {

// Lines end in CR LF, double quotes inside a title come out as single quotes, and the disc
// performer repeats under each track; an empty ISRC writes no line.
TEST(RipCueSheet, NamesCodesAndPregapsOfEachTrack) {
  RipCueDisc disc;
  disc.title = "Live \"at\" Home";
  disc.performer = "AC/DC";
  disc.catalog = "0724384260927";
  // The last field is a pregap in frames: 152 at 75 frames a second is 00:02:02, so track 2 also
  // gets an INDEX 00 at its file's start.
  disc.tracks = {{1, "01-Intro.flac", "Intro", "GBAYE0000351", 0}, {2, "02-Song.mp3", "Song", "", 152}};
  EXPECT_EQ(FormatRipCueSheet(disc),
            "CATALOG 0724384260927\r\n"
            "PERFORMER \"AC/DC\"\r\n"
            "TITLE \"Live 'at' Home\"\r\n"
            "FILE \"01-Intro.flac\" WAVE\r\n"
            "  TRACK 01 AUDIO\r\n"
            "    TITLE \"Intro\"\r\n"
            "    PERFORMER \"AC/DC\"\r\n"
            "    ISRC GBAYE0000351\r\n"
            "    INDEX 01 00:00:00\r\n"
            "FILE \"02-Song.mp3\" MP3\r\n"
            "  TRACK 02 AUDIO\r\n"
            "    TITLE \"Song\"\r\n"
            "    PERFORMER \"AC/DC\"\r\n"
            "    INDEX 00 00:00:00\r\n"
            "    INDEX 01 00:02:02\r\n");
}

}  // namespace
}  // namespace tonecast::cdaudio
