/*
 * Tests of smaller parts. A data-driven test checks how the output folder is trimmed and stored;
 * others check the single-instance lock file, the background command with and without a system
 * tray, and a countdown dialog that closes by itself as if OK had been pressed.
 */
#include <QLabel>
#include <QLineEdit>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include "app/config/SettingsCatalogue.h"
#include "app/conversion/AfterConversion.h"
#include "app/ui/CountdownDialog.h"
#include "app/ui/MainWindow.h"
#include "app/ui/OutputPanel.h"
#include "app/ui/SingleInstance.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/UiTests.h"

namespace tonecast::ui::testing {

void PanelsTest::outputFolderIsTrimmedAndStored_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("kept");
  // Trailing slashes and backslashes and surrounding blanks are stripped, while a root "/" is kept
  // as it is.
  QTest::newRow("plain") << "/tmp/tonecast-out" << "/tmp/tonecast-out";
  QTest::newRow("two slashes") << "/tmp/tonecast-out//" << "/tmp/tonecast-out";
  QTest::newRow("backslash") << "/tmp/tonecast-out\\" << "/tmp/tonecast-out";
  QTest::newRow("root stays") << "/" << "/";
  QTest::newRow("blanks around") << "  /tmp/tonecast-out/ " << "/tmp/tonecast-out";
}

void PanelsTest::outputFolderIsTrimmedAndStored() {
  QFETCH(QString, typed);
  QFETCH(QString, kept);
  OutputPanel panel;
  panel.FolderBox()->setText(typed);
  // The trimmed value goes back into the box and into Folder(), and it is stored as the
  // "OutputDir" setting.
  panel.SetFolder(panel.FolderBox()->text());
  QCOMPARE(panel.FolderBox()->text(), kept);
  QCOMPARE(QString::fromStdString(panel.Folder()), kept);
  QCOMPARE(QString::fromStdString(config::ReadTextSetting("OutputDir")), kept);
}

void PanelsTest::secondInstanceIsRefused() {
  QTemporaryDir folder;
  const std::filesystem::path lock = (folder.path() + "/cd-burner.lock").toStdString();
  {
    // The lock is held only while `first` exists; both objects leave at the end of the scope, so
    // `again` can take it.
    SingleInstance first(lock);
    QVERIFY(first.Acquired());
    SingleInstance second(lock);
    QVERIFY(!second.Acquired());
  }
  SingleInstance again(lock);
  QVERIFY(again.Acquired());
  QVERIFY(SingleInstance::DefaultLockFile().string().ends_with("/runtime/cd-burner.lock"));
}

void PanelsTest::backGroundWithoutTrayMinimises() {
  ScriptedPrompt prompt;
  MainWindow::Options options;
  options.program_folder = TONECAST_PROGRAM_DIR_BUILT;
  options.converter_program = TONECAST_FAKE_CONVERTER;
  options.prompt = &prompt;
  MainWindow window(options);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.RunCommand(command::kBackGround);
  // Which branch runs depends on whether the platform offers a tray.
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    QVERIFY(window.InTray());
    QVERIFY(!window.isVisible());
    window.RunCommand(command::kTrayOpen);
    QVERIFY(!window.InTray());
    QVERIFY(window.isVisible());
  } else {
    // No notification area offscreen: the window stays reachable, minimised.
    QVERIFY(!window.InTray());
    QTRY_VERIFY(window.isMinimized());
  }
}

void PanelsTest::countdownRunsOutAsOk() {
  conversion::CountdownTexts texts{"Kill me", "The program will be exit. ", "Time before kill me:"};
  conversion::Countdown countdown;
  // Ticking kStartTenths - 5 times leaves five tenths, half a second, which the label shows as
  // 00:00:00.
  for (int i = 0; i < conversion::Countdown::kStartTenths - 5; ++i) countdown.Tick();
  CountdownDialog dialog(texts, countdown);
  QCOMPARE(dialog.windowTitle(), QString("Kill me"));
  QCOMPARE(dialog.TimeLabel()->text(), QString("00:00:00"));
  // Half a second left: the dialog ends by itself, as with OK.
  QElapsedTimer timer;
  timer.start();
  QCOMPARE(dialog.exec(), static_cast<int>(QDialog::Accepted));
  // exec returns Accepted once the half second has run out, and the bound of 400 ms allows for
  // timer slack.
  QVERIFY(timer.elapsed() >= 400);
  QCOMPARE(countdown.RemainingTenths(), 0);
}

}  // namespace tonecast::ui::testing
