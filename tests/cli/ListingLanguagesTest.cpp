// The command line's listings in the shipped languages other than English: every
// label and fixed word comes from the language in use, none is left in English,
// and columns of labels still line up when a label is longer or holds letters of
// two bytes ("é", "ä").
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/platform/Utf8.h"
#include "tests/cdaudio/CddbRecords.h"
#include "tests/cdaudio/CueTestFiles.h"
#include "tests/cdaudio/DiscImageFiles.h"
#include "tests/cdaudio/LoopbackCddbServer.h"
#include "tests/conversion/MediaFixtures.h"
#include "tests/support/RunWavecast.h"

namespace {

namespace fs = std::filesystem;
using tonecast::cdaudio::testing::HttpReply;
using tonecast::cdaudio::testing::LoopbackCddbServer;
using tonecast::cdaudio::testing::ScratchFolder;
using tonecast::conversion::testing::MediaFolder;
using tonecast::platform::Utf8CodePointCount;
using tonecast::testing::ProgramRun;

// Splits text into lines at '\n' and drops anything after the last newline: "a\n\nb" gives {"a",
// ""}, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class ListingLanguages : public ::testing::Test {
 protected:
  // Builds the inputs the listings read: a two-track cue on the tone fixture, a disc image, and a
  // folder with a plain file and a link pointing out of it.
  void SetUp() override {
    const MediaFolder& media = MediaFolder::Get();
    tone_ = media / "tone.wav";
    clip_ = media / "clip.avi";
    sheet_ = (folder_.path() / "album.cue").string();
    // Track 2 starts at 00:01:00, one second into the two-second tone.
    std::ofstream(sheet_) << "TITLE \"Album\"\nPERFORMER \"Band\"\nFILE \"" << tone_ << "\" WAVE\n"
                          << "TRACK 01 AUDIO\nTITLE \"One\"\nINDEX 01 00:00:00\n"
                          << "TRACK 02 AUDIO\nTITLE \"Two\"\nINDEX 01 00:01:00\n";
    // A data track between audio tracks: both words of the kind column show.
    image_ = tonecast::cdaudio::testing::WriteDiscImage(folder_.path(), "disc",
                                                       {{true, 20000}, {false, 15000}, {true, 9000}})
                 .string();
    fs::create_directories(folder_.path() / "files");
    std::ofstream(folder_.path() / "files" / "notes.txt") << "liner notes";
    // The link points at the cue sheet, outside the "files" folder, which the data burn must leave
    // out.
    fs::create_symlink(sheet_, folder_.path() / "files" / "outside");
  }

  // Runs wavecast with its homes inside the scratch folder, so no user settings leak in; lang
  // selects the language.
  ProgramRun Run(const std::vector<std::string>& arguments, const std::string& lang) {
    const std::string home = folder_.path().string();
    return tonecast::testing::RunWavecast(arguments, {},
                                          {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                           "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache",
                                           "PATH=/usr/bin:/bin", "LANG=" + lang});
  }

  ScratchFolder folder_;
  std::string tone_, clip_, sheet_, image_;
};

TEST_F(ListingLanguages, NoEnglishIsLeftInGermanOrFrench) {
  // Read requests get the test record; any other request gets one fixed match line.
  LoopbackCddbServer server([](const std::string& request) {
    if (request.find("cmd=cddb+read") != std::string::npos) {
      return HttpReply(tonecast::cdaudio::testing::XmcdRecord() + ".\r\n");
    }
    return HttpReply("200 rock 7a0aa30b A / One\r\n");
  });
  const std::string burner = "image:" + (folder_.path() / "burner.cue").string() + "?cdrw";
  const std::string reader = "image:" + (folder_.path() / "reader.cue").string() + "?reader&none";
  const std::string bogus = "image:" + (folder_.path() / "bogus.cue").string() + "?cdr99";
  // The names block starts with the disc id the table of contents gives.
  const ProgramRun ids = Run({"toc", image_, "--json"}, "C");
  const std::size_t id_at = ids.out.find("\"discid\":\"");
  ASSERT_NE(id_at, std::string::npos) << ids.Output();
  // The key text "\"discid\":\"" is 10 characters long, and the id is the 8 characters after it.
  const std::string disc_id = ids.out.substr(id_at + 10, 8);
  struct Listing {
    std::vector<std::string> arguments;
    std::vector<std::string> german;
    std::vector<std::string> french;
    // English words that neither language shares.
    std::vector<std::string> english;
  };
  const std::vector<Listing> listings = {
      {{"probe", tone_, clip_, sheet_, (folder_.path() / "none.mp3").string()},
       {"  Dauer: 00:00:02.000000  Bitrate: ", "  Titel: Sine Song\n", "  Interpret: Tone Maker\n",
        "  Titelnummer: 3\n", "  Audio: pcm_s16le, 2 Kanäle, 44100 Hz, 1411200 bit/s\n", "10 Bilder/s",
        "  Interpret: Band\n", "  Titel 2  Two  endet mit der Datei\n", "  Unbekannte Datei: "},
       {"  Durée : 00:00:02.000000  Débit : ", "  Titre : Sine Song\n", "  Auteur : Tone Maker\n",
        "  Piste : 3\n", "  Audio : pcm_s16le, 2 canaux, 44100 Hz, 1411200 bit/s\n", "10 i/s",
        "  Interprète : Band\n", "  piste 1  One  finit à 00:01:00\n", "  Fichier inconnu : "},
       {"Duration", "Bit Rate", "Title:", "Author:", "Track:", " channels", " fps", "Performer:", "File:",
        "track ", " ends ", "the end of the file", "Unknown file"}},
      {{"probe", (folder_.path() / "files" / "notes.txt").string() + ".cue"},
       {"  Kein lesbares Cue-Sheet\n"},
       {"  Pas une feuille cue lisible\n"},
       {"Not a readable"}},
      {{"profiles", "show", "MP3"},
       {"Profil:    MP3", "Kurzname:  MP3\n", "System:    ja\n", "(Vorgabe \"", "Voreinstellungen)", "Argumente: -ab"},
       {"Profil :     MP3", "Nom court :  MP3\n", "Système :    oui\n", "(par défaut \"", "préréglages)",
        "Arguments :  -ab"},
       {"Profile:", "Short name:", "Extension:", "Path:", "Parameters:", "Arguments:", "default", "presets", " yes\n"}},
      {{"toc", image_},
       {"Disc-ID ", ", Titel 1 bis 3, Lead-out ", "  Audio  ", "  Daten  "},
       {"identifiant du disque ", ", pistes 1 à 3, lead-out ", "  audio    ", "  données  "},
       {"disc id", "tracks", " to ", "data"}},
      {{"drives", "--image", image_},
       {"  Disc-Abbild  2 Audiotitel\n"},
       {"  image de disque  2 piste(s) audio\n"},
       {"disc image", "audio track"}},
      {{"recorders", "--no-system-drives", "--recorder", burner, "--recorder", reader},
       {"  schreibt 10x 4x  leere CD-RW (79:59)\n", "  liest nur  keine Disc\n"},
       {"  écrit 10x 4x  CD-RW vierge (79:59)\n", "  lecture seulement  aucun disque\n"},
       {"writes", "blank", "reads only", "no disc"}},
      {{"recorders", "--no-system-drives", "--recorder", bogus},
       {"unbekannte Brenner-Option \"cdr99\" (none, "},
       {"option de graveur inconnue \"cdr99\" (none, "},
       {"unknown recorder option"}},
      {{"cddb", image_, "--server", "127.0.0.1:" + std::to_string(server.port())},
       {"Disc " + disc_id + ": "},
       {"disque " + disc_id + " : "},
       {"disc " + disc_id}},
      {{"settings", "set", "afterconvert", "9"},
       {"(erlaubt: eine ganze Zahl von 0 bis 4)"},
       {"(accepté : un nombre entier de 0 à 4)"},
       {"a whole number", "does not fit"}},
      {{"burn", "--data", (folder_.path() / "files").string(), "--image", (folder_.path() / "files.iso").string()},
       {"outside: ein Link aus dem Baum hinaus, ausgelassen\n", "Abbild geschrieben nach "},
       {"outside : un lien hors de l'arborescence, laissé de côté\n", "Image écrite dans "},
       {"a link out of the tree", "left out"}},
  };
  for (const Listing& listing : listings) {
    for (const auto& [lang, expected] : {std::pair{"de_DE.UTF-8", &listing.german}, {"fr_FR.UTF-8", &listing.french}}) {
      const ProgramRun run = Run(listing.arguments, lang);
      const std::string shown = run.Output();
      SCOPED_TRACE(listing.arguments[0] + " " + listing.arguments[1] + " in " + lang + ":\n" + shown);
      // Some listings fail on purpose (an unknown file, a bogus recorder, a refused value), so
      // only a normal exit is required.
      EXPECT_NE(run.exit_code, -1);
      // Every expected phrase must appear in the output, and none of the English words may remain.
      for (const std::string& text : *expected) EXPECT_NE(shown.find(text), std::string::npos) << text;
      for (const std::string& english : listing.english) EXPECT_EQ(shown.find(english), std::string::npos) << english;
    }
  }
}

// The values of a profile start in one column after the longest label, counted in
// characters; the table of contents keeps its columns whatever the kind word's length.
TEST_F(ListingLanguages, ColumnsLineUpInEveryLanguage) {
  // C gives the English labels, the baseline for column widths.
  for (const char* lang : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
    SCOPED_TRACE(lang);
    const ProgramRun profile = Run({"profiles", "show", "MP3"}, lang);
    ASSERT_EQ(profile.exit_code, 0) << profile.err;
    const std::vector<std::string> lines = Lines(profile.out);
    // More than 8 lines are needed for six labels, the heading, at least one parameter and the
    // arguments' line.
    ASSERT_GT(lines.size(), 8u) << profile.out;
    // Six labelled lines, the parameters' heading and list, then the arguments' line.
    std::vector<std::string> labelled(lines.begin(), lines.begin() + 6);
    std::size_t after = 7;
    while (after < lines.size() && lines[after].starts_with("  ")) ++after;
    ASSERT_LT(after, lines.size()) << profile.out;
    labelled.push_back(lines[after]);
    std::size_t column = 0;
    for (const std::string& line : labelled) {
      const std::size_t colon = line.find(':');
      ASSERT_NE(colon, std::string::npos) << line;
      // At least one space must follow the colon; in French the colon itself follows a space, e.g.
      // "Profil :".
      ASSERT_EQ(line[colon + 1], ' ') << line;
      const std::size_t value = line.find_first_not_of(' ', colon + 1);
      ASSERT_NE(value, std::string::npos) << line;
      // The column is counted in code points, so "è" in "Système" counts as one character although
      // it takes two bytes.
      const std::size_t at = Utf8CodePointCount(std::string_view(line).substr(0, value));
      // The first labelled line sets the column that every other line must match.
      if (column == 0) column = at;
      EXPECT_EQ(at, column) << profile.out;
    }

    const ProgramRun toc = Run({"toc", image_}, lang);
    ASSERT_EQ(toc.exit_code, 0) << toc.Output();
    const std::vector<std::string> rows = Lines(toc.out);
    // A header row and one row per track of the three-track image.
    ASSERT_EQ(rows.size(), 4u) << toc.out;
    // Each row ends in the track's duration: rows of equal width keep every column.
    for (std::size_t i = 2; i < rows.size(); ++i) {
      // Rows 1 to 3 are the audio, data and audio tracks; equal widths show that the kind words of
      // different lengths are padded to one width.
      EXPECT_EQ(Utf8CodePointCount(rows[i]), Utf8CodePointCount(rows[1])) << toc.out;
    }
  }
}

}  // namespace
