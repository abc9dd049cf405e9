#pragma once
// What every desktop test needs: a private set of XDG folders (settings, user.pkg,
// the instance lock), the built program folder, English texts, and a prompt that
// answers from a script and records what it was asked.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <string>

#include "app/config/UserPrompt.h"

namespace tonecast::ui::testing {

// Points the XDG folders and the program folder at `root` (call before anything
// reads the settings) and loads English.
void PrepareEnvironment(const QString& root);

class ScriptedPrompt : public config::UserPrompt {
 public:
  bool AskYesNo(std::string_view text, config::MessageKind kind) override;
  void ShowMessage(std::string_view text, config::MessageKind kind) override;

  // Answers for the next questions, in order; when none is left the answer is Yes.
  std::deque<bool> answers;
  QStringList questions;
  QStringList messages;
};

// A copy of a bundled sample in `folder`, under `name`.
QString CopySample(const QString& sample, const QString& folder, const QString& name);
// Writes the stand-in converter's steps file for `source`.
void WriteSteps(const QString& source, const QString& steps);
// Creates the stand-in converter's signal file "SOURCE.NAME".
void Signal(const QString& source, const QString& name);

}  // namespace tonecast::ui::testing
