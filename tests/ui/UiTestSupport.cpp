/*
 * Sets up the process environment for the desktop tests under one root folder and provides the
 * scripted prompt and sample-file helpers they use. PrepareEnvironment overwrites the XDG folders,
 * HOME, the program folder, the locale and the SDL drivers, then loads English, so it must run
 * before QApplication or any settings read. ScriptedPrompt records every text it is shown and
 * takes answers from the front of its queue. CopySample, WriteSteps and Signal only place files
 * next to a given path.
 */
#include "tests/ui/UiTestSupport.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

#include "app/config/LanguageManager.h"

namespace tonecast::ui::testing {

void PrepareEnvironment(const QString& root) {
  for (const char* name : {"config", "data", "cache", "runtime", "music"}) QDir(root).mkpath(QString::fromLatin1(name));
  // Owner-only access (0700), the mode the XDG base directory rules require of XDG_RUNTIME_DIR.
  QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  setenv("XDG_CONFIG_HOME", (root + "/config").toUtf8().constData(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").toUtf8().constData(), 1);
  setenv("XDG_CACHE_HOME", (root + "/cache").toUtf8().constData(), 1);
  setenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8().constData(), 1);
  setenv("XDG_MUSIC_DIR", (root + "/music").toUtf8().constData(), 1);
  setenv("HOME", root.toUtf8().constData(), 1);
  setenv("TONECAST_PROGRAM_DIR", TONECAST_PROGRAM_DIR_BUILT, 1);
  // The C locale keeps locale-dependent text the same on every machine the tests run on.
  setenv("LANG", "C", 1);
  // The player panel plays into a file at a real device's pace, and draws no window.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (root + "/cache/player-output.raw").toUtf8().constData(), 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  config::LanguageManager::Shared().Initialise("English");
}

bool ScriptedPrompt::AskYesNo(std::string_view text, config::MessageKind) {
  questions << QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // The question is recorded before this check, so an empty queue still leaves a trace in
  // questions while answering Yes.
  if (answers.empty()) return true;
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

void ScriptedPrompt::ShowMessage(std::string_view text, config::MessageKind) {
  messages << QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString CopySample(const QString& sample, const QString& folder, const QString& name) {
  const QString target = folder + '/' + name;
  // QFile::copy does not overwrite an existing file, so an earlier copy under the same name is
  // removed first.
  QFile::remove(target);
  QFile::copy(QStringLiteral(TONECAST_SOURCE_DIR "/resources/samples/") + sample, target);
  return target;
}

void WriteSteps(const QString& source, const QString& steps) {
  QFile file(source + ".steps");
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(steps.toUtf8());
}

void Signal(const QString& source, const QString& name) {
  QFile file(source + '.' + name);
  if (file.open(QIODevice::WriteOnly)) file.write("go\n");
}

}  // namespace tonecast::ui::testing
