/*
 * Drives PreferencesDialog through a ScriptedPrompt and checks what reaches the default
 * SettingsStore. Each test first writes the settings it depends on, then builds the dialog so that
 * it opens with them. It then changes widgets and calls Apply, and reads the result back through
 * ReadIntSetting or ReadTextSetting. The prompt records every message and question, and answers
 * questions in order from its answers list.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QtTest>

#include "app/config/SettingsCatalogue.h"
#include "app/config/SettingsStore.h"
#include "app/ui/PreferencesDialog.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/UiTests.h"

namespace tonecast::ui::testing {

// Each row gives the process limits typed in, the scripted answer to a question, whether Apply
// succeeds, the prefix of the single message or question expected (empty means none), and what the
// running box shows afterwards; in "many running, no", 10 and 6 draw the question, No makes Apply
// fail, and the box drops back to the 1 the page opened with.
void PreferencesTest::processLimitsAreChecked_data() {
  QTest::addColumn<int>("processes");
  QTest::addColumn<int>("running");
  QTest::addColumn<bool>("answer");
  QTest::addColumn<bool>("applied");
  QTest::addColumn<QString>("said");
  QTest::addColumn<int>("running_after");
  QTest::newRow("fits") << 10 << 2 << true << true << QString() << 2;
  QTest::newRow("equal") << 4 << 4 << true << true << QString() << 4;
  // More running than allowed processes is refused outright: Apply fails, no question is asked,
  // and the box keeps the typed 4.
  QTest::newRow("running above processes") << 3 << 4 << true << false
                                           << QString("The simultaneous running processes can't more than simultaneous processes.") << 4;
  // Four running (the "equal" row) passes silently, while five already draws the question.
  QTest::newRow("many running, yes") << 10 << 5 << true << true << QString("Too many simultaneous") << 5;
  QTest::newRow("many running, no") << 10 << 6 << false << false << QString("Too many simultaneous") << 1;
  // Values as large as 500 and 100 are stored unchanged once the question is answered Yes.
  QTest::newRow("beyond 64") << 500 << 100 << true << true << QString("Too many simultaneous") << 100;
}

void PreferencesTest::processLimitsAreChecked() {
  QFETCH(int, processes);
  QFETCH(int, running);
  QFETCH(bool, answer);
  QFETCH(bool, applied);
  QFETCH(QString, said);
  QFETCH(int, running_after);
  // Written before the dialog is built, because the dialog reads them when it opens; 10 and 1 are
  // also what a refused Apply must leave in the store.
  const config::SettingsStore& store = config::SettingsStore::Default();
  store.WriteInt("max_processes", 10);
  store.WriteInt("max_running_processes", 1);
  ScriptedPrompt prompt;
  prompt.answers = {answer};
  PreferencesDialog dialog(prompt);
  dialog.MaxProcessesBox()->setValue(processes);
  dialog.MaxRunningBox()->setValue(running);
  QCOMPARE(dialog.Apply(), applied);
  // Messages and questions are merged, so a row expects exactly one line of either kind.
  const QStringList told = prompt.messages + prompt.questions;
  if (said.isEmpty()) {
    QVERIFY2(told.isEmpty(), qPrintable(told.join('|')));
  } else {
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.front().startsWith(said), qPrintable(told.front()));
  }
  // No restores the value the page opened with.
  QCOMPARE(dialog.MaxRunningBox()->value(), running_after);
  // A refused Apply writes neither setting; an accepted one writes both typed values.
  QCOMPARE(config::ReadIntSetting("max_running_processes"), applied ? running : 1);
  QCOMPARE(config::ReadIntSetting("max_processes"), applied ? processes : 10);
}

// Turning off the only checked priority box is undone with one message; once the other box is on,
// either may go off silently.
void PreferencesTest::onePriorityBoxStaysOn() {
  const config::SettingsStore& store = config::SettingsStore::Default();
  store.WriteInt("slowdown", 1);
  store.WriteInt("idle", 0);
  ScriptedPrompt prompt;
  PreferencesDialog dialog(prompt);
  QVERIFY(dialog.SlowdownBox()->isChecked());
  dialog.SlowdownBox()->setChecked(false);
  QCOMPARE(prompt.messages, QStringList{"Please select at least one"});
  QVERIFY(dialog.SlowdownBox()->isChecked());
  // With the other box on, either may go off.
  dialog.IdleBox()->setChecked(true);
  dialog.SlowdownBox()->setChecked(false);
  // Still one message: the second uncheck was allowed.
  QCOMPARE(prompt.messages.size(), 1);
  QVERIFY(dialog.Apply());
  QCOMPARE(config::ReadIntSetting("slowdown"), 0);
  QCOMPARE(config::ReadIntSetting("idle"), 1);
}

// Each letter of a scheme spells one caption, joined by "-", so "AEB" gives Index, FileName,
// Artist; "AZ" shows that a letter with no caption is dropped.
void PreferencesTest::schemesAreSpelledWithTheirCaptions() {
  QCOMPARE(SpellScheme("AEB"), QString("<Index>-<FileName>-<Artist>"));
  QCOMPARE(SpellScheme("CDFGH"), QString("<Year>-<Composer>-<Music>-<Gere>-<Album>"));
  QCOMPARE(SpellScheme("AZ"), QString("<Index>"));
  const config::SettingsStore& store = config::SettingsStore::Default();
  // "allscheme" holds three comma-separated schemes, and the stored index 9 lies past them.
  store.WriteString("allscheme", "E,AE,AEB");
  store.WriteInt("scheme", 9);
  ScriptedPrompt prompt;
  PreferencesDialog dialog(prompt);
  QCOMPARE(dialog.SchemeList()->count(), 3);
  QCOMPARE(dialog.SchemeList()->item(1)->text(), QString("<Index>-<FileName>"));
  // An index beyond the list shows its last entry.
  QCOMPARE(dialog.SchemeList()->currentRow(), 2);
  dialog.SchemeList()->setCurrentRow(1);
  QVERIFY(dialog.Apply());
  // Apply stores the chosen row, not its text.
  QCOMPARE(config::ReadIntSetting("scheme"), 1);
}

// The replacement box accepts a single character, so typing "_#" leaves "_", and that is what
// Apply stores under "illegalreplace".
void PreferencesTest::replacementFieldsTakeOneCharacter() {
  ScriptedPrompt prompt;
  PreferencesDialog dialog(prompt);
  QTest::keyClicks(dialog.IllegalReplaceBox(), "_#");
  QCOMPARE(dialog.IllegalReplaceBox()->text(), QString("_"));
  QVERIFY(dialog.Apply());
  QCOMPARE(QString::fromStdString(config::ReadTextSetting("illegalreplace")), QString("_"));
}

}  // namespace tonecast::ui::testing
