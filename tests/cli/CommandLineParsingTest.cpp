// What every subcommand's parser does with awkward command lines (run as the built
// program): unknown options, missing values, repeated options, a file named like an
// option after "--"; and the help in the language the program starts in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/cdaudio/CueTestFiles.h"
#include "tests/support/DiscImage.h"
#include "tests/support/RunWavecast.h"

namespace {

namespace fs = std::filesystem;
using tonecast::cdaudio::testing::ScratchFolder;
using tonecast::testing::ProgramRun;

// One second of a 44.1 kHz 16-bit stereo ramp.
void WriteWav(const fs::path& path) {
  // Appends `value` as `bytes` little-endian bytes. For example, 176400 (0x2B110) gives 10 B1 02
  // 00.
  const auto le = [](std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  // Each frame is 2 channels of 16 bits, or 4 bytes, so the data chunk holds 44100 × 4 = 176400
  // bytes. The RIFF size adds the 36 header bytes that follow it.
  const uint32_t frames = 44100;
  std::string file = "RIFF";
  le(file, 36 + frames * 4, 4);
  file += "WAVEfmt ";
  // The fmt chunk in order: chunk size 16, PCM format 1, 2 channels, 44100 Hz, byte rate 44100 × 4
  // = 176400, block align 4, and 16 bits per sample.
  for (auto [value, bytes] : std::vector<std::pair<uint32_t, int>>{
           {16, 4}, {1, 2}, {2, 2}, {44100, 4}, {176400, 4}, {4, 2}, {16, 2}})
    le(file, value, bytes);
  file += "data";
  le(file, frames * 4, 4);
  // One 16-bit value per channel sample. The upper bits are dropped, so the ramp wraps: i = 2000
  // gives 74000, which is written as 74000 & 0xFFFF = 8464.
  for (uint32_t i = 0; i < frames * 2; ++i) le(file, i * 37u, 2);
  std::ofstream(path, std::ios::binary) << file;
}

// The folder is shared by the whole suite, so files a test creates stay visible to later tests.
// Tests that expect a file to be absent, such as burned.cue, rely on no test ever writing it.
class CommandLineParsing : public ::testing::Test {
 protected:
  // One audio image (one track) for the whole suite, burned by the image recorder.
  static void SetUpTestSuite() {
    // It is created on the heap so it outlives every test in the suite and is freed only in
    // TearDownTestSuite. BurnAudioImage must leave disc.bin beside disc.cue, because CopyImage
    // copies both.
    folder_ = new ScratchFolder;
    WriteWav(folder_->path() / "a.wav");
    tonecast::testing::BurnAudioImage(Image(), {File("a.wav")});
  }
  static void TearDownTestSuite() { delete folder_; }
  static std::string File(const std::string& name) { return (folder_->path() / name).string(); }
  static std::string Image() { return File("disc.cue"); }
  // A copy of the image under another name (the disc library finds the BIN by the cue's name).
  static std::string CopyImage(const std::string& stem) {
    // overwrite_existing lets a stem be copied again without the copy failing on the file left by
    // an earlier call.
    fs::copy_file(File("disc.bin"), File(stem + ".bin"), fs::copy_options::overwrite_existing);
    fs::copy_file(Image(), File(stem + ".cue"), fs::copy_options::overwrite_existing);
    return File(stem + ".cue");
  }

  // Run in the suite's folder, with settings of its own.
  static ProgramRun Run(const std::vector<std::string>& arguments, const std::string& lang = "C") {
    // The working folder is the suite folder, so relative operands such as "--json.cue" and
    // "data.iso" resolve there. LANG defaults to C, so the expected messages are the English ones.
    const std::string home = folder_->path().string();
    return tonecast::testing::RunWavecast(arguments, {},
                                          {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                           "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache",
                                           "PATH=/usr/bin:/bin", "LANG=" + lang},
                                          folder_->path());
  }

  static ScratchFolder* folder_;
  // These are per-test copies of the shared paths, taken when each test object is built.
  const std::string image_ = Image();
  const std::string wav_ = File("a.wav");
};

// The static member starts null until SetUpTestSuite creates the folder.
ScratchFolder* CommandLineParsing::folder_ = nullptr;

TEST_F(CommandLineParsing, RefusedCommandLinesExitTwoAndSayWhy) {
  const std::string recorder = "image:" + File("burned.cue");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // Every case must exit with 2 and name its reason on standard error, whatever the subcommand.
  const std::vector<Case> cases = {
      // Unknown options.
      {{"toc", image_, "--nope"}, "unexpected argument \"--nope\""},
      {{"rip", image_, "--nope"}, "unexpected argument \"--nope\""},
      {{"burn", "--recorder", recorder, "--audio", wav_, "--nope"}, "unexpected argument \"--nope\""},
      {{"erase", "--recorder", recorder, "--nope"}, "unexpected argument \"--nope\""},
      {{"drives", "--nope"}, "unexpected argument \"--nope\""},
      {{"cddb", image_, "--nope"}, "unexpected argument \"--nope\""},
      // No short options exist: a single-dash word is not a file name either.
      {{"toc", "-disc.cue"}, "unexpected argument \"-disc.cue\""},
      {{"burn", "--recorder", recorder, "--audio", wav_, "-x.wav"}, "unexpected argument \"-x.wav\""},
      // Missing values.
      {{"rip", image_, "--profile"}, "--profile needs a value (NAME|FILE)"},
      {{"burn", "--recorder", recorder, "--audio"}, "--audio needs a value (MEDIA...)"},
      {{"burn", "--recorder", recorder, "--audio", "--data", File("x")}, "--audio needs a value"},
      {{"erase", "--recorder"}, "--recorder needs a value"},
      {{"cddb", image_, "--server"}, "--server needs a value (HOST:PORT)"},
      {{"drives", "--image"}, "--image needs a value (PATH.cue)"},
      // Repeated options: every value is checked, the last one counts.
      {{"burn", "--recorder", recorder, "--audio", wav_, "--gap", "1", "--gap", "x"}, "--gap takes"},
      {{"cddb", image_, "--choose", "1", "--choose", "0"}, "--choose takes a match number from 1"},
      {{"rip", image_, "--tracks", "1", "--tracks", "7"}, "the disc has no audio track 7"},
      {{"rip", image_, "--tracks", "1-2", "--tracks", "2-1"}, "--tracks takes"},
      {{"burn", "--recorder", recorder, "--audio", wav_, "--verify", "--no-verify"}, "exclude each other"},
      // Operands beyond those a command takes.
      {{"toc", image_, image_}, "unexpected argument"},
      {{"burn", "--recorder", recorder, "--audio", wav_, "--", "b.wav"}, "unexpected argument \"b.wav\""},
      {{"profiles", "show"}, "show needs a profile name"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Run(c.arguments);
    // The first argument and the expected message label the failing case.
    EXPECT_EQ(run.exit_code, 2) << c.arguments[0] << " " << c.message << "\n" << run.Output();
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // No refused burn may have written an image to the recorder's target.
  EXPECT_FALSE(fs::exists(File("burned.cue")));
}

TEST_F(CommandLineParsing, RepeatedListOptionsAndImagesAddUp) {
  // A second image with its own BIN, so both --image values point to readable discs.
  const std::string second = CopyImage("second");
  // Both --image values must appear in the listing, and the repeated --json must be accepted.
  const ProgramRun drives = Run({"drives", "--image", image_, "--image", second, "--json", "--json"});
  ASSERT_EQ(drives.exit_code, 0) << drives.Output();
  EXPECT_NE(drives.out.find(image_), std::string::npos) << drives.out;
  EXPECT_NE(drives.out.find(second), std::string::npos) << drives.out;
  // The second --audio list is read too: its missing file is named.
  const ProgramRun burn = Run({"burn", "--recorder", "image:" + File("burned.cue"), "--audio", wav_, "--audio",
                               File("missing.wav")});
  // The missing file comes from the second --audio list, so it is refused with exit code 2 and
  // named on standard error.
  EXPECT_EQ(burn.exit_code, 2);
  EXPECT_NE(burn.err.find("missing.wav: cannot be read"), std::string::npos) << burn.err;
}

TEST_F(CommandLineParsing, FilesNamedLikeOptionsAfterTheDoubleDash) {
  // This writes "--json.cue" and "--json.bin" into the suite folder, which is the working folder
  // Run uses.
  CopyImage("--json");
  const ProgramRun toc = Run({"toc", "--", "--json.cue"});
  ASSERT_EQ(toc.exit_code, 0) << toc.Output();
  // rfind at position 0 is a starts-with test: the listing must begin with "disc id ".
  EXPECT_EQ(toc.out.rfind("disc id ", 0), 0u) << toc.out;
  // Without "--", the same name is read as an unknown option and refused.
  EXPECT_EQ(Run({"toc", "--json.cue"}).exit_code, 2);
  // Options before "--", the image after it: read, and refused for its track list only.
  const ProgramRun rip = Run({"rip", "--tracks", "5", "--", "--json.cue"});
  EXPECT_EQ(rip.exit_code, 2);
  EXPECT_NE(rip.err.find("no audio track 5"), std::string::npos) << rip.err;
  // A list option takes such a name as NAME=VALUE.
  std::ofstream(File("--notes.txt")) << "hello";
  // The =VALUE form carries a value starting with dashes. "data.iso" is relative, so it is written
  // into the suite folder that File names.
  const ProgramRun burn = Run({"burn", "--data=--notes.txt", "--image", "data.iso"});
  ASSERT_EQ(burn.exit_code, 0) << burn.Output();
  EXPECT_GT(fs::file_size(File("data.iso")), 0u);
}

TEST_F(CommandLineParsing, RefusalsAndQuestionsSpeakTheLanguageTheProgramStartsIn) {
  // A rewritable disc that holds data: erasing it asks, and without a terminal the answer is no.
  std::ofstream(File("rw.cue")) << "FILE \"rw.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
  // 300 zero-filled sectors of 2352 bytes back the sheet written above. The ?cdrw&load part of the
  // recorder is what makes erase ask its question.
  std::ofstream(File("rw.bin")) << std::string(2352 * 300, '\0');
  const std::vector<std::string> erase = {"erase", "--recorder", "image:" + File("rw.cue") + "?cdrw&load"};
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string german;
    std::string french;
  };
  // Each case runs three times: with a German locale, with a French locale, and with LANG=C under
  // a home whose setting selects French. All three runs must give the same exit code.
  const std::vector<Case> cases = {
      {{"frob"}, 2, "unbekannter Befehl \"frob\" (siehe wavecast help)", "commande inconnue \"frob\" (voir wavecast help)"},
      {{"toc", image_, "--nope"}, 2, "unerwartetes Argument \"--nope\"", "argument inattendu \"--nope\""},
      {{"cddb", image_, "--server"}, 2, "--server braucht einen Wert (HOST:PORT)", "--server demande une valeur (HOST:PORT)"},
      {{"rip", File("none.cue")}, 2, "kein CD-Laufwerk und kein Abbild \"" + File("none.cue") + "\"",
       "aucun lecteur de CD ni image \"" + File("none.cue") + "\""},
      {{"convert", "--profile", "nope", wav_}, 2, "kein Profil \"nope\"", "aucun profil \"nope\""},
      {{"burn", "--recorder", "image:" + File("burned.cue"), "--audio", wav_, "--copies", "100"}, 2,
       "--copies nimmt eine Zahl von 1 bis 99", "--copies prend un nombre de 1 à 99"},
      {{"settings", "get", "nope"}, 2, "unbekannte Einstellung \"nope\"", "réglage inconnu \"nope\""},
      {erase, 1, "Möchten Sie sie löschen? nein (kein Terminal zum Fragen; --yes beantwortet jede Frage)",
       "l'effacer ? non (aucun terminal pour demander ; --yes répond à chaque question)"},
  };
  // The language comes from the locale, or from the setting "language" whatever the locale.
  const fs::path french_home = folder_->path() / "french-home";
  // This home is separate from the suite folder, and LANG=C stays fixed, so only the stored
  // "language" setting can make these runs speak French.
  const auto run_french_by_setting = [&](const std::vector<std::string>& arguments) {
    const std::string home = french_home.string();
    return tonecast::testing::RunWavecast(arguments, {},
                                          {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                           "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache",
                                           "PATH=/usr/bin:/bin", "LANG=C"},
                                          folder_->path());
  };
  // The setting must be written before the loop, or the third run of each case would answer in
  // English.
  ASSERT_EQ(run_french_by_setting({"settings", "set", "language", "French"}).exit_code, 0);
  for (const Case& c : cases) {
    const ProgramRun german = Run(c.arguments, "de_DE.UTF-8");
    EXPECT_EQ(german.exit_code, c.exit_code) << german.Output();
    EXPECT_NE(german.err.find(c.german), std::string::npos) << german.err;
    // The locale-chosen French run and the setting-chosen French run must match in exit code and
    // message.
    for (const ProgramRun& french : {Run(c.arguments, "fr_FR.UTF-8"), run_french_by_setting(c.arguments)}) {
      EXPECT_EQ(french.exit_code, c.exit_code) << french.Output();
      EXPECT_NE(french.err.find(c.french), std::string::npos) << french.err;
    }
  }
  // rw.cue survives because the erase question got no answer and defaulted to no.
  EXPECT_TRUE(fs::exists(File("rw.cue")));  // the question was answered no
  EXPECT_FALSE(fs::exists(File("burned.cue")));
}

TEST_F(CommandLineParsing, HelpSpeaksTheLanguageTheProgramStartsIn) {
  struct Case {
    std::string lang;
    std::string convert_summary;
    std::string help_option;
  };
  const std::vector<Case> cases = {
      {"C", "Convert files and folders through a profile", "Show this help."},
      {"de_DE.UTF-8", "Konvertiert Dateien und Ordner mit einem Profil", "Zeigt diese Hilfe."},
      {"fr_FR.UTF-8", "Convertit des fichiers et des dossiers selon un profil", "Affiche cette aide."},
  };
  for (const Case& c : cases) {
    const ProgramRun help = Run({"help", "convert"}, c.lang);
    ASSERT_EQ(help.exit_code, 0) << help.Output();
    EXPECT_NE(help.out.find(c.convert_summary), std::string::npos) << c.lang << "\n" << help.out;
    EXPECT_NE(help.out.find(c.help_option), std::string::npos) << c.lang << "\n" << help.out;
    // "convert --help" must print exactly the same text as "help convert". The plain "help"
    // listing must carry the same summary in that language.
    EXPECT_EQ(Run({"convert", "--help"}, c.lang).out, help.out) << c.lang;
    EXPECT_NE(Run({"help"}, c.lang).out.find(c.convert_summary), std::string::npos) << c.lang;
  }
}

// The build writes one man page per language, the language named on its command line
// (English when none is): neither the builder's setting nor locale changes a page, and
// the builder's settings stay as they were.
TEST_F(CommandLineParsing, ManPageSpeaksTheLanguageNamedAndLeavesTheSettingsAlone) {
  // This home is separate from the suite's, so the before-and-after snapshot covers only what this
  // test's runs could touch.
  const ScratchFolder home;
  // Both the German locale and the stored French setting are in force. Each page must still follow
  // only the language named on the command line.
  const std::vector<std::string> environment = {"HOME=" + home.path().string(),
                                                "XDG_CONFIG_HOME=" + (home.path() / "config").string(),
                                                "PATH=/usr/bin:/bin", "LANG=de_DE.UTF-8"};
  ASSERT_EQ(tonecast::testing::RunWavecast({"settings", "set", "language", "French"}, {}, environment).exit_code, 0);
  // Every file under the home and what it holds.
  const auto snapshot = [&home] {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
      std::string& content = files[entry.path().string()];
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      content.assign(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  };
  const std::map<std::string, std::string> home_before = snapshot();
  // Confirms the French setting really is stored, so a page that ignores it proves something.
  ASSERT_NE(home_before.at((home.path() / "config/Brightfen/Tonecast/settings.keys").string()).find("French"),
            std::string::npos);

  struct Case {
    std::vector<std::string> arguments;
    std::string title_line;
    std::string heading;
    std::string convert_summary;
  };
  const std::string english_summary = "Convert files and folders through a profile";
  const std::vector<Case> cases = {
      {{"help", "--man"}, "\"User Commands\"", ".SH SYNOPSIS\n", english_summary},
      {{"help", "--man", "English"}, "\"User Commands\"", ".SH EXIT STATUS\n", english_summary},
      {{"help", "--man", "German"}, "\"Benutzerbefehle\"", ".SH ÜBERSICHT\n",
       "Konvertiert Dateien und Ordner mit einem Profil"},
      {{"help", "--man", "french"}, "\"Commandes de l'utilisateur\"", ".SH CODE DE RETOUR\n",
       "Convertit des fichiers et des dossiers selon un profil"},
  };
  std::string english_page;
  for (const Case& c : cases) {
    // A label for failure messages: the language argument, or "(none)" when only "help --man" is
    // given.
    const std::string language = c.arguments.size() > 2 ? c.arguments[2] : "(none)";
    const ProgramRun man = tonecast::testing::RunWavecast(c.arguments, {}, environment);
    ASSERT_EQ(man.exit_code, 0) << language << "\n" << man.Output();
    // Starts-with test: the page must open with the UTF-8 coding comment and then the .TH header
    // for WAVECAST section 1.
    EXPECT_EQ(man.out.rfind("'\\\" -*- coding: UTF-8 -*-\n.TH WAVECAST 1 ", 0), 0u) << language;
    // Only the .TH line is searched, from the start up to the newline after ".TH", so the title
    // must appear in the header itself.
    EXPECT_NE(man.out.substr(0, man.out.find('\n', man.out.find(".TH"))).find(c.title_line), std::string::npos) << language;
    EXPECT_NE(man.out.find(c.heading), std::string::npos) << language;
    EXPECT_NE(man.out.find(c.convert_summary), std::string::npos) << language;
    // A translated page must not contain the English summary. The first English page is kept, and
    // the next one must match it byte for byte.
    if (c.convert_summary != english_summary) {
      EXPECT_EQ(man.out.find(english_summary), std::string::npos) << language;
    } else if (english_page.empty()) {
      english_page = man.out;
    } else {
      EXPECT_EQ(man.out, english_page) << "English.lang and the built-in texts make different pages";
    }
  }

  // An unknown language writes nothing to standard output and exits with 2. Standard error lists
  // the languages available.
  const ProgramRun unknown = tonecast::testing::RunWavecast({"help", "--man", "Klingon"}, {}, environment);
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_TRUE(unknown.out.empty()) << unknown.out;
  EXPECT_NE(unknown.err.find("no language file \"Klingon\" (languages: English, French, German)"), std::string::npos)
      << unknown.err;
  // More than one language operand is refused with the usage exit code.
  EXPECT_EQ(tonecast::testing::RunWavecast({"help", "--man", "German", "French"}, {}, environment).exit_code, 2);

  // The whole home, settings included, must be unchanged after every man page run.
  EXPECT_EQ(snapshot(), home_before) << "writing a man page changed the builder's files";
}

}  // namespace
