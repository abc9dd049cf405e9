// Why a cue sheet, a disc image or an AccurateRip answer cannot be read, in
// German and French: the reasons the lower layers give as codes are worded by
// the program, and no English is left in them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/cdaudio/CueTestFiles.h"
#include "tests/cdaudio/DiscImageFiles.h"
#include "tests/support/RunWavecast.h"

namespace {

using tonecast::cdaudio::testing::ScratchFolder;
using tonecast::testing::ProgramRun;

TEST(FailureLanguages, ReasonsAreWordedWithoutEnglish) {
  ScratchFolder folder;
  const std::string home = folder.path().string();
  // Writes text in binary mode to a file in the scratch folder and returns its path.
  const auto write = [&folder](const std::string& name, const std::string& text) {
    const std::string path = (folder.path() / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  };
  // "x" is not a track number.
  const std::string syntax = write("syntax.cue", "TITLE \"A\"\nTRACK x AUDIO\n");
  // A disc with only a MODE1 data track.
  const std::string data = write("data.cue", "FILE \"d.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
  const std::string missing = home + "/none.cue";
  // d.bin holds 10 sectors of 2352 bytes; a cue time of mm:ss:ff counts 75 frames to the second,
  // one frame per sector.
  write("d.bin", std::string(2352 * 10, 'x'));
  // 99 seconds is outside 0 to 59.
  const std::string bad_time = write("time.cue", "FILE \"d.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:99:00\n");
  // 00:00:20 points at sector 20, past the 10 sectors d.bin holds.
  const std::string no_index = write("index.cue", "FILE \"d.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:20\n");
  const std::string empty_answer = write("answer.bin", "");
  const std::string image =
      tonecast::cdaudio::testing::WriteDiscImage(folder.path(), "disc", {{true, 20000}}).string();
  // Loads a cue into an image recorder, so its faults are reported by the recorder listing rather
  // than by probe.
  const auto recorder = [](const std::string& cue) {
    return std::vector<std::string>{"recorders", "--no-system-drives", "--recorder", "image:" + cue + "?load"};
  };
  struct Failure {
    std::vector<std::string> arguments;
    std::string german;
    std::string french;
    std::vector<std::string> english;  // words of the English text that neither language shares
  };
  const std::vector<Failure> failures = {
      {{"probe", syntax}, "Syntaxfehler in Zeile 1\n", "Erreur de syntaxe à la ligne 1\n",
       {"Parse error", "parse error"}},
      {{"probe", missing},
       "Die Cue-Datei " + missing + " kann nicht geöffnet werden\n",
       "Impossible d'ouvrir le fichier cue " + missing + "\n",
       {"Could not open"}},
      {{"probe", data}, "Das Cue-Sheet enthält keinen Audiotitel\n",
       "La feuille de cue ne contient aucune piste audio\n", {"no audio track"}},
      {recorder(bad_time), bad_time + " Zeile 3: ungültige Zeitangabe 00:99:00\n",
       bad_time + " ligne 3 : durée incorrecte 00:99:00\n", {" line ", "bad time"}},
      {recorder(no_index), no_index + ": Spur 1 hat kein gültiges INDEX 01\n",
       no_index + " : la piste 1 n'a pas d'INDEX 01 valide\n", {"track 1", "has no valid"}},
      {{"rip", image, "--accuraterip", empty_answer}, "die AccurateRip-Antwort ist leer\n",
       "la réponse AccurateRip est vide\n", {"answer is empty"}},
  };
  for (const Failure& failure : failures) {
    // Each failure is run once in German and once in French; the pair holds a pointer to the
    // matching expected text.
    for (const auto& [lang, expected] : {std::pair{"de_DE.UTF-8", &failure.german}, {"fr_FR.UTF-8", &failure.french}}) {
      const ProgramRun run = tonecast::testing::RunWavecast(
          failure.arguments, {},
          {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config", "XDG_DATA_HOME=" + home + "/data",
           "XDG_CACHE_HOME=" + home + "/cache", "PATH=/usr/bin:/bin", "LANG=" + std::string(lang)});
      SCOPED_TRACE(failure.arguments[0] + " in " + lang + ":\n" + run.Output());
      EXPECT_NE(run.exit_code, 0);
      // The worded reason must appear on stderr, while the English words must be absent from the
      // whole output.
      EXPECT_NE(run.err.find(*expected), std::string::npos) << *expected;
      for (const std::string& english : failure.english) EXPECT_EQ(run.Output().find(english), std::string::npos) << english;
    }
  }
}

}  // namespace
