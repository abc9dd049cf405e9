// Where ripped tracks go: scheme names, the artist and album folders, the index
// that keeps an existing file, and names that must not lead anywhere else.
#include "app/cdaudio/RipNaming.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/config/ScratchFolder.h"

namespace tonecast::cdaudio {
namespace {

// Default settings: the cases below show they keep spaces, drop an illegal character rather than
// replace it, and never overwrite.
conversion::NamingSettings Defaults() { return conversion::NamingSettings{}; }

TEST(RipNaming, SchemesBuildNamesFromTheDiscsNames) {
  const RipDiscNames names{"AC/DC", "Back in Black", "Rock", "1980"};
  struct Case {
    std::string scheme;
    int row;
    std::string title;
    RipDiscNames disc;
    std::string name;
  };
  // Each scheme letter adds one part, joined by -: A is the row plus one in two digits (row 8
  // gives 09), B the artist, E the title, and H, G and C the album, genre and year; ? and / are
  // dropped, and an empty part adds no separator.
  const std::vector<Case> cases = {
      {"E", 0, "Hells Bells", names, "Hells Bells"},
      {"AE", 8, "Shoot to Thrill", names, "09-Shoot to Thrill"},
      {"ABE", 0, "What?", names, "01-ACDC-What"},
      {"ABE", 0, "Title", RipDiscNames{}, "01-Title"},  // an empty artist doubles no "-"
      {"AHGC", 1, "x", names, "02-Back in Black-Rock-1980"},
      {"ADE", 2, "x", names, "03-x"},                   // D names nothing here
      {"E", 0, "..", names, "_"},                       // never a folder's name
      {"E", 0, "", names, "_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme + " " + c.title);
    EXPECT_EQ(RipBaseName(c.scheme, c.row, c.title, c.disc, Defaults()), c.name);
  }
  conversion::NamingSettings replacing;
  replacing.replace_spaces = true;
  replacing.space_replacement = "_";
  replacing.replace_illegal = true;
  replacing.illegal_replacement = "+";
  // With both replacements on, the / becomes + and each space becomes _.
  EXPECT_EQ(RipBaseName("BE", 0, "Who Made Who", names, replacing), "AC+DC-Who_Made_Who");
  // A 400-character title is cut so that the name is at most 246 bytes, 255 less 9.
  EXPECT_LE(RipBaseName("E", 0, std::string(400, 'x'), names, Defaults()).size(), 255U - 9);
}

TEST(RipNaming, FoldersAreArtistThenAlbumInsideTheRoot) {
  struct Case {
    RipDiscNames disc;
    std::string folder;
  };
  // Folders come out as root/artist/album, with the root's trailing slash not doubled; empty names
  // fall back to unknown artist and unknown album, . and .. become _, and slashes are dropped, so
  // ../../etc stays a single folder named ....etc.
  const std::vector<Case> cases = {
      {{"AC/DC", "Back in Black", "", ""}, "/music/ACDC/Back in Black"},
      {{"", "", "", ""}, "/music/unknown artist/unknown album"},
      {{"..", ".", "", ""}, "/music/_/_"},
      {{"/", "../../etc", "", ""}, "/music/unknown artist/....etc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(RipFolder("/music/", c.disc, Defaults()).string(), c.folder);
  }
}

TEST(RipNaming, AnExistingFileMakesNameZeroThenOneUnlessOverwriting) {
  testing::ScratchFolder scratch;
  const std::filesystem::path folder = scratch.Path();
  // A free plain name is used as it is; once it exists -0 is added, then -1, while overwrite
  // returns the plain name again.
  EXPECT_EQ(RipOutputPath(folder, "01-Song", "mp3", Defaults()), (folder / "01-Song.mp3").string());
  std::ofstream(folder / "01-Song.mp3") << "x";
  EXPECT_EQ(RipOutputPath(folder, "01-Song", "mp3", Defaults()), (folder / "01-Song-0.mp3").string());
  std::ofstream(folder / "01-Song-0.mp3") << "x";
  EXPECT_EQ(RipOutputPath(folder, "01-Song", "mp3", Defaults()), (folder / "01-Song-1.mp3").string());
  conversion::NamingSettings overwrite;
  overwrite.overwrite = true;
  EXPECT_EQ(RipOutputPath(folder, "01-Song", "mp3", overwrite), (folder / "01-Song.mp3").string());
}

}  // namespace
}  // namespace tonecast::cdaudio
