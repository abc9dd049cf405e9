/*
 * Drives the main window through whole conversion runs against a fake converter whose behaviour
 * for each source file is scripted by WriteSteps: progress reports, waits that Signal releases,
 * exit codes, log lines and status lines. Each test builds a window from TestOptions, copies
 * samples into work_, adds them, waits for AddingDone and then issues commands the way the tool
 * bar would. Row state is read from the status column through Status, which refreshes first. Waits
 * on the converter use QTRY with kWaitMs because its progress arrives asynchronously. A
 * ScriptedPrompt answers confirmation questions in order and records each one asked.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTextEdit>
#include <QtTest>

#include "app/config/SettingsCatalogue.h"
#include "app/config/SettingsStore.h"
#include "app/conversion/JobRowText.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MediaListModel.h"
#include "app/ui/MediaListView.h"
#include "app/ui/OutputPanel.h"
#include "app/ui/StatusPanel.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/UiTests.h"

namespace tonecast::ui::testing {
namespace {

// Upper bound in milliseconds for each QTRY wait on the converter; a row that has not reached the
// expected state by then fails the test.
constexpr int kWaitMs = 15000;

// The window keeps only the prompt's address, so the ScriptedPrompt must outlive the window built
// from these options.
MainWindow::Options TestOptions(ScriptedPrompt& prompt) {
  MainWindow::Options options;
  options.program_folder = TONECAST_PROGRAM_DIR_BUILT;
  options.converter_program = TONECAST_FAKE_CONVERTER;
  options.prompt = &prompt;
  return options;
}

// Column 5 is the status column. RefreshTick runs first so the text reflects the jobs' current
// state rather than the last refresh.
QString Status(MainWindow& window, int row) {
  window.RefreshTick();
  return window.ListModel()->index(row, 5).data(Qt::DisplayRole).toString();
}

// Sorted so that comparisons with a QList literal do not depend on the order in which the
// selection model reports rows.
QList<int> SelectedRows(const MainWindow& window) {
  QList<int> rows;
  for (const QModelIndex& index : window.ListView()->selectionModel()->selectedRows()) rows << index.row();
  std::sort(rows.begin(), rows.end());
  return rows;
}

// No refresh here: callers read this right after a Status call that has already refreshed.
int StatusKind(MainWindow& window, int row) {
  return window.ListModel()->index(row, 5).data(MediaListModel::kStatusKindRole).toInt();
}

}  // namespace

// Every test copies its samples into this folder and writes its output there.
void ConversionTest::initTestCase() { QVERIFY(work_.isValid()); }

void ConversionTest::encodeShowsProgressThenCompleted() {
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  const QString out = work_.path() + "/out-progress";
  // The doubled trailing slash is stripped by Folder, as the next check shows.
  window.Output()->SetFolder(out + "//");
  QCOMPARE(QString::fromStdString(window.Output()->Folder()), out);
  const QString source = CopySample("tone-a440.wav", work_.path(), "progress.wav");
  // One second of two reported, then the converter waits for the test.
  WriteSteps(source, "progress:1\nwait:go\nwrite\n");
  window.Profiles().WaitUntilLoaded();
  window.AddFiles({source});
  QTRY_VERIFY(window.AddingDone());
  QCOMPARE(window.Jobs().RowCount(), 1);
  QVERIFY(window.EncodeButton()->isEnabled());
  window.RunCommand(command::kEncode);
  QTRY_COMPARE_WITH_TIMEOUT(Status(window, 0), QString("Encoding..."), kWaitMs);
  QCOMPARE(StatusKind(window, 0), static_cast<int>(conversion::StatusCellKind::kProgressBar));
  // With one second of the two-second tone reported, progress is 1 / 2 = 50 percent. The comma
  // expression refreshes before each poll.
  QTRY_COMPARE_WITH_TIMEOUT((window.RefreshTick(), window.ListModel()->index(0, 5).data(MediaListModel::kProgressRole).toInt()), 50, kWaitMs);
  // With a single job, the overall bar shows the same 50.
  QTRY_COMPARE_WITH_TIMEOUT((window.RefreshTick(), window.Status()->OverallBar()->value()), 50, kWaitMs);
  QVERIFY(!window.EncodeButton()->isEnabled());
  QVERIFY(window.PauseButton()->isEnabled());
  QVERIFY(window.StopButton()->isEnabled());
  // While the run is active the check box of a running row cannot be changed.
  QVERIFY(!(window.ListModel()->flags(window.ListModel()->index(0, 0)) & Qt::ItemIsUserCheckable));
  // Releases the converter's wait:go so that it goes on to write its output.
  Signal(source, "go");
  QTRY_COMPARE_WITH_TIMEOUT(Status(window, 0), QString("Completed"), kWaitMs);
  // Completed rows are drawn green (0,128,0); Abort and Fail rows are drawn dark red (128,0,0).
  QCOMPARE(window.ListModel()->index(0, 5).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
  const QString written = QString::fromStdString(window.Jobs().LockRows().JobAt(0).output_path);
  QVERIFY2(written.startsWith(out + "/progress."), qPrintable(written));
  QVERIFY2(QFile::exists(written), qPrintable(written));
  QTRY_VERIFY_WITH_TIMEOUT((window.RefreshTick(), window.EncodeButton()->isEnabled()), kWaitMs);
  // Encoding a completed row again asks first; No leaves it completed.
  prompt.answers = {false};
  window.RunCommand(command::kEncode);
  // The question comes before anything is queued, so the row never leaves Completed.
  QCOMPARE(prompt.questions.size(), 1);
  QVERIFY(prompt.questions.front().startsWith("Some of items had been encoded successfully"));
  QCOMPARE(Status(window, 0), QString("Completed"));
}

void ConversionTest::pauseResumeAndStop() {
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  window.Output()->SetFolder(work_.path() + "/out-pause");
  const QString first = CopySample("tone-a440.wav", work_.path(), "first.wav");
  const QString second = CopySample("tone-a440.wav", work_.path(), "second.wav");
  // wait:never keeps each converter running until it is stopped, so the run never ends on its own.
  WriteSteps(first, "progress:0.5\nwait:never\n");
  WriteSteps(second, "progress:0.5\nwait:never\n");
  window.AddFiles({first, second});
  QTRY_VERIFY(window.AddingDone());
  window.RunCommand(command::kEncode);
  // One running converter at a time: the second row waits.
  QTRY_COMPARE_WITH_TIMEOUT(Status(window, 0), QString("Encoding..."), kWaitMs);
  QCOMPARE(Status(window, 1), QString("Waiting"));
  // Pause takes both ticked rows out of the run: the running one is suspended.
  window.RunCommand(command::kPause);
  QTRY_COMPARE_WITH_TIMEOUT(Status(window, 0), QString("Pause"), kWaitMs);
  QCOMPARE(StatusKind(window, 0), static_cast<int>(conversion::StatusCellKind::kProgressBarWithText));
  QCOMPARE(Status(window, 1), QString("-"));
  // With only row 1 ticked, Encode restarts just that row while row 0 stays paused.
  window.Jobs().UncheckAll();
  window.Jobs().SetChecked(1, true);
  window.RunCommand(command::kEncode);
  QTRY_COMPARE_WITH_TIMEOUT(Status(window, 1), QString("Encoding..."), kWaitMs);
  // The paused row queued again waits as Pending until the running one ends.
  window.Jobs().CheckAll();
  window.Jobs().SetChecked(1, false);
  window.RunCommand(command::kEncode);
  QTRY_COMPARE_WITH_TIMEOUT(Status(window, 0), QString("Pending"), kWaitMs);
  // Stop on every ticked row asks first; No changes nothing.
  window.Jobs().CheckAll();
  prompt.answers = {false};
  window.RunCommand(command::kStop);
  // The first Stop is refused, so the running row must still be encoding.
  QCOMPARE(prompt.questions.last(), QString("Are you sure to stop encoding?"));
  QCOMPARE(Status(window, 1), QString("Encoding..."));
  window.RunCommand(command::kStop);
  QTRY_COMPARE_WITH_TIMEOUT(Status(window, 1), QString("Abort"), kWaitMs);
  QCOMPARE(window.ListModel()->index(1, 5).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 0, 0));
  QCOMPARE(Status(window, 0), QString("Abort"));  // stopped while pending
  QTRY_VERIFY_WITH_TIMEOUT((window.RefreshTick(), window.EncodeButton()->isEnabled()), kWaitMs);
  QVERIFY(!window.StopButton()->isEnabled());
}

void ConversionTest::failedConverterShowsFail() {
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  window.Output()->SetFolder(work_.path() + "/out-fail");
  const QString source = CopySample("tone-e660.mp3", work_.path(), "broken.mp3");
  // exit:3 makes the converter end with a non-zero code, which the row shows as Fail.
  WriteSteps(source, "progress:1\nexit:3\n");
  window.AddFiles({source});
  QTRY_VERIFY(window.AddingDone());
  // Encode Selected works from the selection rather than from the tick boxes.
  window.Jobs().SetSelected(0, true);
  window.RunCommand(command::kEncodeSelected);
  QTRY_COMPARE_WITH_TIMEOUT(Status(window, 0), QString("Fail"), kWaitMs);
  QCOMPARE(window.ListModel()->index(0, 5).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 0, 0));
}

void ConversionTest::typedOutputFolderCountsAtOnce() {
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  window.Output()->SetFolder(work_.path() + "/out-before");
  const QString source = CopySample("tone-a440.wav", work_.path(), "typed.wav");
  window.AddFiles({source});
  QTRY_VERIFY(window.AddingDone());
  // Typed and not left: the tool bar's Encode takes the focus from nobody.
  QLineEdit* box = window.Output()->FolderBox();
  box->clear();
  const QString typed = work_.path() + "/out-typed";
  // keyClicks types into the box without leaving it, so the new folder counts only if triggering
  // Encode finishes the edit first.
  QTest::keyClicks(box, typed + "/");
  window.EncodeButton()->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(Status(window, 0), QString("Completed"), kWaitMs);
  const QString written = QString::fromStdString(window.Jobs().LockRows().JobAt(0).output_path);
  QVERIFY2(written.startsWith(typed + "/typed."), qPrintable(written));
  QVERIFY2(QFile::exists(written), qPrintable(written));
  // The edit was finished as leaving the box finishes it: trimmed and stored.
  QCOMPARE(box->text(), typed);
  // The finished edit is also stored under OutputDir.
  QCOMPARE(QString::fromStdString(config::ReadTextSetting("OutputDir")), typed);
}

void ConversionTest::statusAndLogFollowTheStartedAndChosenJob() {
  // Two converters at once, so that each row has a log of its own.
  config::SettingsStore::Default().WriteInt("max_running_processes", 2);
  // Resets the limit when the test ends, even on an early return from a failed QVERIFY, so later
  // tests run one converter at a time.
  const auto restore = qScopeGuard([] { config::SettingsStore::Default().WriteInt("max_running_processes", 1); });
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  window.Output()->SetFolder(work_.path() + "/out-follow");
  const QString first = CopySample("tone-a440.wav", work_.path(), "follow1.wav");
  const QString second = CopySample("tone-a440.wav", work_.path(), "follow2.wav");
  // complain writes a log line and say writes a status line. Each wait blocks until Signal sends
  // its name.
  WriteSteps(first, "complain:first log\nwait:talk\nsay:first status\nwait:go\nwrite\n");
  WriteSteps(second, "complain:second log\nwait:talk\nsay:second status\nwait:go\nwrite\n");
  window.AddFiles({first, second});
  QTRY_VERIFY(window.AddingDone());
  QItemSelectionModel* selection = window.ListView()->selectionModel();
  // setCurrentIndex with Rows selects the whole row, as a click on column 1 would. ClearAndSelect
  // acts like a plain click, and Select adds the row as Ctrl does.
  const auto click = [&](int row, QItemSelectionModel::SelectionFlags how) {
    selection->setCurrentIndex(window.ListModel()->index(row, 1), how | QItemSelectionModel::Rows);
  };
  // The user looks at the first row while it waits; the scheduler starts it, then
  // the second, choosing each in turn.
  click(0, QItemSelectionModel::ClearAndSelect);
  window.RunCommand(command::kEncode);
  QTRY_COMPARE_WITH_TIMEOUT(Status(window, 1), QString("Encoding..."), kWaitMs);
  // Starting the second job moves the selection to it, so the second job's log is shown.
  QTRY_COMPARE_WITH_TIMEOUT(SelectedRows(window), QList<int>{1}, kWaitMs);
  QTRY_COMPARE_WITH_TIMEOUT(window.Status()->LogView()->toPlainText(), QString("second log"), kWaitMs);
  // A click shows the clicked row; a row added with Ctrl is the one shown then.
  click(0, QItemSelectionModel::ClearAndSelect);
  QTRY_COMPARE_WITH_TIMEOUT(window.Status()->LogView()->toPlainText(), QString("first log"), kWaitMs);
  click(1, QItemSelectionModel::Select);
  QCOMPARE(SelectedRows(window), (QList<int>{0, 1}));
  QTRY_COMPARE_WITH_TIMEOUT(window.Status()->LogView()->toPlainText(), QString("second log"), kWaitMs);
  // The second row is the one shown, so its status line reaches the label.
  Signal(second, "talk");
  QTRY_COMPARE_WITH_TIMEOUT(window.Status()->StatusLabel()->text(), QString("second status"), kWaitMs);
  // The end of the run empties the status text.
  for (const QString& source : {first, second}) {
    // Every converter is released past both waits. The second one's talk wait has already been
    // passed.
    Signal(source, "talk");
    Signal(source, "go");
  }
  QTRY_COMPARE_WITH_TIMEOUT(Status(window, 0), QString("Completed"), kWaitMs);
  QTRY_COMPARE_WITH_TIMEOUT(Status(window, 1), QString("Completed"), kWaitMs);
  // Once both rows have completed, the status text is empty.
  QTRY_COMPARE_WITH_TIMEOUT((window.RefreshTick(), window.Status()->StatusLabel()->text()), QString(), kWaitMs);
}

}  // namespace tonecast::ui::testing
