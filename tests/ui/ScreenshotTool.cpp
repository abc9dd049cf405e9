#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest>

#include "app/ui/FileInfoWindow.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MediaListView.h"
#include "app/ui/OutputPanel.h"
#include "app/ui/PreferencesDialog.h"
#include "app/ui/SideBar.h"
#include "app/ui/SkinChooserDialog.h"
#include "app/ui/StatusPanel.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/UiTests.h"

namespace tonecast::ui::testing {

void ScreenshotTool::mainWindow() {
  const QString target = qEnvironmentVariable("TONECAST_SCREENSHOT_DIR", QDir::currentPath());
  QDir().mkpath(target);
  QTemporaryDir work;
  ScriptedPrompt prompt;
  MainWindow::Options options;
  options.program_folder = TONECAST_PROGRAM_DIR_BUILT;
  options.converter_program = TONECAST_FAKE_CONVERTER;
  options.prompt = &prompt;
  MainWindow window(options);
  window.resize(1100, 700);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.Profiles().WaitUntilLoaded();
  QCoreApplication::processEvents();
  window.Output()->SetFolder(work.path() + "/out");
  const QString a = CopySample("tone-a440.wav", work.path(), "Morning Tone.wav");
  const QString b = CopySample("tone-e660.mp3", work.path(), "Evening Tone.mp3");
  const QString c = CopySample("tone-a440.wav", work.path(), "Long Take.wav");
  WriteSteps(a, "progress:1\nwrite\n");
  WriteSteps(b, "progress:1.5\nwait:never\n");
  WriteSteps(c, "progress:0.5\nwait:never\n");
  window.AddFiles({a, b, c});
  window.RunCommand(command::kEncode);
  QTRY_VERIFY_WITH_TIMEOUT((window.RefreshTick(), window.Jobs().Row(1).status.percent > 0), 15000);
  window.RunCommand(command::kPauseSelected);
  window.Jobs().UnselectAll();
  window.Jobs().SetSelected(1, true);
  window.ListView()->SyncSelectionFromList();
  window.Status()->SetLogVisible(true);
  window.RefreshTick();
  const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
  auto save = [&](QWidget& widget, const QString& name, const std::string& skin) {
    const QString path = QStringLiteral("%1/%2-%3-x%4.png").arg(target, name, QString::fromStdString(skin), scale);
    QVERIFY(widget.grab().save(path));
    qInfo("saved %s", qPrintable(path));
  };
  // Every shipped skin: the main window, the preferences and the file information.
  for (const config::SkinManager::MenuItem& item : window.Skins().SkinMenu()) {
    window.RunCommand(item.command);
    QTest::qWait(300);
    save(window, QStringLiteral("main-window"), item.folder_name);
    window.RunCommand(command::kShowFileInfo);
    FileInfoWindow* info = window.FileInfo();
    QVERIFY(QTest::qWaitForWindowExposed(info));
    QTest::qWait(100);
    save(*info, QStringLiteral("file-info"), item.folder_name);
    info->ShowFileInfo(false);
    PreferencesDialog preferences(prompt, &window);
    preferences.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preferences));
    save(preferences, QStringLiteral("preferences"), item.folder_name);
    preferences.close();
    SkinChooserDialog chooser(window.Skins(), &window);
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    save(chooser, QStringLiteral("skin-chooser"), item.folder_name);
  }
  window.RunCommand(command::kStop);
}

}  // namespace tonecast::ui::testing
