/*
 * Drives a real MainWindow, built on the fake converter and a scripted prompt, into set states and
 * saves PNG grabs of it and its dialogs into the folder named by TONECAST_SCREENSHOT_DIR, or else
 * the current folder. mainWindow starts an encode, pauses one job and shoots the main window, file
 * information, preferences and skin chooser for every skin. It then stops the run and shoots each
 * of the three functions per skin. playerMidPlay, cdRipper and converterInEachLanguage repeat
 * their shots per language, the latter two with a fresh window each time. SilentImage builds the
 * disc image that both the main-window and ripper shots open.
 */
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest>

#include "app/config/LanguageManager.h"
#include "app/ui/CdRipPanel.h"
#include "app/ui/CreatorPanel.h"
#include "app/ui/FileInfoWindow.h"
#include "app/ui/MainWindow.h"
#include "app/ui/CdFunctionIds.h"
#include "app/ui/PlayerPanel.h"
#include "app/ui/MediaListView.h"
#include "app/ui/OutputPanel.h"
#include "app/ui/PreferencesDialog.h"
#include "app/ui/SideBar.h"
#include "app/ui/SkinChooserDialog.h"
#include "app/ui/StatusPanel.h"
#include "app/ui/UiText.h"
#include "tests/conversion/MediaFixtures.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/UiTests.h"

namespace tonecast::ui::testing {
namespace {
// Declared ahead so mainWindow can use it; the definition sits in the later unnamed namespace,
// which is the same one within this translation unit.
QString SilentImage(const QString& folder);
}  // namespace

// Everything is set up once: jobs, a paused row, a visible log, a ripper with a disc and a creator
// with a compilation. Only the skin changes between shots, then the run is stopped for a second
// round.
void ScreenshotTool::mainWindow() {
  // With TONECAST_SCREENSHOT_DIR unset, pictures land in the working folder; mkpath creates the
  // folder, including any missing parents.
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
  // Copies of the samples under new names, so the list shows readable titles; a and c come from
  // the same source file.
  const QString a = CopySample("tone-a440.wav", work.path(), "Morning Tone.wav");
  const QString b = CopySample("tone-e660.mp3", work.path(), "Evening Tone.mp3");
  const QString c = CopySample("tone-a440.wav", work.path(), "Long Take.wav");
  // Each copy gets its own step script before it is added: a's ends in write, while b's and c's
  // end in wait:never.
  WriteSteps(a, "progress:1\nwrite\n");
  WriteSteps(b, "progress:1.5\nwait:never\n");
  WriteSteps(c, "progress:0.5\nwait:never\n");
  window.AddFiles({a, b, c});
  while (!window.AddingDone()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  window.RunCommand(command::kEncode);
  // The comma expression calls RefreshTick before each check, so the job table catches up with the
  // converter's progress. The check is retried for up to 15 s until row 1 reports a percent above
  // zero.
  QTRY_VERIFY_WITH_TIMEOUT((window.RefreshTick(), window.Jobs().Row(1).status.percent > 0), 15000);
  // Pausing comes only after progress is seen, so the paused row keeps a non-zero percent in the
  // shots.
  window.RunCommand(command::kPauseSelected);
  // Only row 1 is selected in the model, and SyncSelectionFromList copies that to the view;
  // without the sync, the view would keep its old highlight.
  window.Jobs().UnselectAll();
  window.Jobs().SetSelected(1, true);
  window.ListView()->SyncSelectionFromList();
  window.Status()->SetLogVisible(true);
  window.RefreshTick();
  // The scale goes into every file name, so runs at different QT_SCALE_FACTOR values do not
  // overwrite each other.
  const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
  // Names pictures target/name-skin-xscale.png, e.g. main-window-Midnight-x1.png when
  // QT_SCALE_FACTOR is unset. A failing QVERIFY returns only from this lambda, so the loops still
  // go on to the next shot.
  auto save = [&](QWidget& widget, const QString& name, const std::string& skin) {
    const QString path = QStringLiteral("%1/%2-%3-x%4.png").arg(target, name, QString::fromStdString(skin), scale);
    QVERIFY(widget.grab().save(path));
    qInfo("saved %s", qPrintable(path));
  };
  // The ripper with a disc image and the creator with a compilation, for every skin.
  const QString cue = SilentImage(work.path());
  QVERIFY(window.RipPanel()->OpenDiscImage(cue));
  window.RipPanel()->ArtistBox()->setText("The Artist");
  window.RipPanel()->AlbumBox()->setText("The Album");
  window.RipPanel()->Tracks().SetTitle(0, "Opening");
  window.RipPanel()->Tracks().SetState(0, FromQt(Text(122)));
  window.RipPanel()->Tracks().SetState(1, "42%");
  // The ripper and creator are filled here, before the skin loops, so the later ripper and creator
  // shots of every skin show the same content.
  window.CreatorPanel()->AddImageRecorder("image:" + work.path() + "/burn.cue?cdr74");
  window.CreatorPanel()->AddFiles({a, b});
  // Every shipped skin: the three functions, the preferences and the file information.
  for (const config::SkinManager::MenuItem& item : window.Skins().SkinMenu()) {
    window.RunCommand(item.command);
    QTest::qWait(300);
    save(window, QStringLiteral("main-window"), item.folder_name);
    window.RunCommand(command::kShowFileInfo);
    FileInfoWindow* info = window.FileInfo();
    QVERIFY(QTest::qWaitForWindowExposed(info));
    QTest::qWait(100);
    save(*info, QStringLiteral("file-info"), item.folder_name);
    // The info window is hidden again, so each skin's pass opens it afresh. Preferences and
    // chooser are locals, destroyed at the end of each pass.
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
  // Stopped rows show "Abort"; the function switch is free again.
  window.RunCommand(command::kStop);
  // Waits up to 15 s, refreshing each time, until the encode button is enabled again; only then
  // can SwitchFunction succeed.
  QTRY_VERIFY_WITH_TIMEOUT((window.RefreshTick(), window.EncodeButton()->isEnabled()), 15000);
  for (const config::SkinManager::MenuItem& item : window.Skins().SkinMenu()) {
    window.RunCommand(item.command);
    QTest::qWait(300);
    save(window, QStringLiteral("stopped"), item.folder_name);
    QVERIFY(window.SwitchFunction(Function::kRipper));
    QTest::qWait(200);
    save(window, QStringLiteral("ripper"), item.folder_name);
    QVERIFY(window.SwitchFunction(Function::kCreator));
    QTest::qWait(200);
    save(window, QStringLiteral("creator"), item.folder_name);
    // Switching back to the converter leaves the next skin's stopped shot on the converter
    // function.
    QVERIFY(window.SwitchFunction(Function::kConverter));
  }
}

// The player panel playing a video in each shipped language, mid-play.
void ScreenshotTool::playerMidPlay() {
  // Shoots the paused player once per language, using a generated video as the selected job.
  const QString target = qEnvironmentVariable("TONECAST_SCREENSHOT_DIR", QDir::currentPath());
  QDir().mkpath(target);
  QTemporaryDir work;
  const std::string clip = (work.path() + "/Test Picture.mp4").toStdString();
  // Generates a 20 s, 320x240 test-pattern video at 25 fps with a sine soundtrack. ffmpeg must be
  // runnable and exit with 0, or the test stops here.
  QCOMPARE(conversion::testing::RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                            "testsrc=size=320x240:rate=25:duration=20", "-f", "lavfi", "-i",
                                            "sine=duration=20", "-c:v", "mpeg4", "-q:v", "4", "-c:a", "aac", clip}),
           0);
  ScriptedPrompt prompt;
  MainWindow::Options options;
  options.program_folder = TONECAST_PROGRAM_DIR_BUILT;
  options.converter_program = TONECAST_FAKE_CONVERTER;
  options.prompt = &prompt;
  MainWindow window(options);
  window.resize(1100, 760);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.Profiles().WaitUntilLoaded();
  window.AddFiles({QString::fromStdString(clip), CopySample("tone-a440.wav", work.path(), "Morning Tone.wav")});
  for (const char* language : {"English", "German", "French"}) {
    for (const auto& item : config::LanguageManager::Shared().LanguageMenu()) {
      // Menu names are matched without regard to case; a language with no menu entry is simply
      // skipped, and its shot keeps the previous language.
      if (QString::fromStdString(item.name).compare(QLatin1String(language), Qt::CaseInsensitive) == 0) {
        QVERIFY(window.ChooseLanguage(item.command));
      }
    }
    window.Jobs().UnselectAll();
    // Row 0 is the generated clip, so the player plays the video rather than the tone.
    window.Jobs().SetSelected(0, true);
    window.ListView()->SyncSelectionFromList();
    window.Player()->PlayPause();
    // An empty prompt log means starting playback raised no message.
    QVERIFY(prompt.messages.isEmpty());
    QTest::qWait(1500);
    window.Player()->PlayPause();  // paused: the caption reads Play
    QTest::qWait(400);
    // Yields e.g. player-german.png; Stop resets the player before the next language starts it
    // again.
    const QString path = target + "/player-" + QString::fromLatin1(language).toLower() + ".png";
    QVERIFY(window.grab().save(path));
    qInfo("saved %s", qPrintable(path));
    window.Player()->Stop();
  }
}

}  // namespace tonecast::ui::testing

#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>

#include "app/config/LanguageManager.h"
#include "app/config/SettingsStore.h"
#include "app/ui/CdRipPanel.h"
#include "app/ui/CreatorPanel.h"
#include "app/ui/EraseRewritableDiscDlg.h"
#include "app/ui/WaitingDiscDlg.h"
#include "app/ui/CddbLookupDlg.h"
#include "app/ui/CddbMatchDlg.h"
#include "app/ui/CddbServerDialog.h"
#include "app/ui/UiText.h"

namespace tonecast::ui::testing {
namespace {

// Shows the widget, waits until it is exposed plus 200 ms for painting, and saves it as
// target/name.png. A failing QVERIFY returns from this helper only, not from the calling test.
void Save(QWidget& widget, const QString& name) {
  const QString target = qEnvironmentVariable("TONECAST_SCREENSHOT_DIR", QDir::currentPath());
  QDir().mkpath(target);
  widget.show();
  QVERIFY(QTest::qWaitForWindowExposed(&widget));
  QTest::qWait(200);
  const QString path = target + '/' + name + ".png";
  QVERIFY(widget.grab().save(path));
  qInfo("saved %s", qPrintable(path));
}

// A three-track image of silence with its cue sheet.
QString SilentImage(const QString& folder) {
  QFile bin(folder + "/disc.bin");
  if (!bin.open(QIODevice::WriteOnly)) return {};
  bin.write(QByteArray(3 * 3 * 75 * 2352, '\0'));
  QFile cue(folder + "/disc.cue");
  if (!cue.open(QIODevice::WriteOnly)) return {};
  cue.write("FILE \"disc.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
            "  TRACK 02 AUDIO\r\n    INDEX 01 00:03:00\r\n  TRACK 03 AUDIO\r\n    INDEX 01 00:06:00\r\n");
  return folder + "/disc.cue";
}

}  // namespace

// Each language gets a fresh window, built before it is shown, so the chosen language is in place
// from the first paint.
void ScreenshotTool::cdRipper() {
  QTemporaryDir work;
  const QString cue = SilentImage(work.path());
  for (const char* language : {"English", "German", "French"}) {
    ScriptedPrompt prompt;
    MainWindow::Options options;
    options.program_folder = TONECAST_PROGRAM_DIR_BUILT;
    options.converter_program = TONECAST_FAKE_CONVERTER;
    options.prompt = &prompt;
    MainWindow window(options);
    for (const config::LanguageManager::MenuItem& item : config::LanguageManager::Shared().LanguageMenu()) {
      // Names must match exactly here, unlike the player shots; ChooseLanguage's result is not
      // checked.
      if (item.name == language) window.ChooseLanguage(item.command);
    }
    window.resize(1100, 640);
    window.Profiles().WaitUntilLoaded();
    window.SwitchFunction(Function::kRipper);
    QVERIFY(window.RipPanel()->OpenDiscImage(cue));
    window.RipPanel()->ArtistBox()->setText("The Artist");
    window.RipPanel()->AlbumBox()->setText("The Album");
    window.RipPanel()->Tracks().SetTitle(0, "Opening");
    window.RipPanel()->Tracks().SetState(1, "42%");
    window.RipPanel()->Tracks().SetState(0, FromQt(Text(122)));
    // The first two letters of the language, lowered: English gives en, German ge and French fr.
    const QString suffix = QString::fromLatin1(language).left(2).toLower();
    Save(window, "ripper-" + suffix);

    CddbLookupDlg lookup(&window);
    lookup.StatusLine()->setText(Text(30009));
    lookup.ResponseBox()->setPlainText("HTTP/1.0 200 OK\n\n210 rock 7a0aa30b\n# xmcd\nDTITLE=The Artist / The Album\n");
    Save(lookup, "cddb-lookup-" + suffix);
    CddbMatchDlg chooser(Text(30016), {"rock 7a0aa30b Wrong / Guess", "jazz 7a0aa30b The Artist / The Album"}, &window);
    chooser.List()->setCurrentRow(1);
    Save(chooser, "cddb-chooser-" + suffix);
    CCDDBAddr servers(&window);
    Save(servers, "cddb-servers-" + suffix);
    PreferencesDialog preferences(prompt, &window);
    // Only pages 2, 3 and 4 of the preferences are shot here.
    for (int page = 2; page < 5; ++page) {
      preferences.Pages()->setCurrentIndex(page);
      Save(preferences, QStringLiteral("preferences-page%1-").arg(page) + suffix);
    }
    // The creator with a compilation on an image recorder, its waiting and erase dialogs.
    window.SwitchFunction(Function::kCreator);
    CCreatorPanel* creator = window.CreatorPanel();
    // Each language writes to its own burn cue, e.g. burn-ge.cue.
    creator->AddImageRecorder("image:" + work.path() + "/burn-" + suffix + ".cue?cdr74");
    creator->AddFiles({CopySample("tone-a440.wav", work.path(), "Morning Tone.wav"),
                       CopySample("tone-e660.mp3", work.path(), "Evening Tone.mp3")});
    // Waits, with the default QTRY timeout, until the disc line has text before the creator is
    // grabbed.
    QTRY_VERIFY(!creator->DiscLine()->text().isEmpty());  // the media poll has read the disc
    Save(window, "creator-" + suffix);
    // The dialogs read the recorder: they are drawn while the erase dialog holds the
    // media poll paused.
    QTimer::singleShot(0, [&] {
      CEraseRewritableDiscDlg* erase = creator->EraseDialog();
      if (erase == nullptr) return;
      CWaitingDiscDlg waiting(&window);
      cdaudio::DiscWaitRequest request;
      request.recorder = creator->Recorders().front().recorder;
      request.reason = -88;
      request.sectors_needed = 30000;
      request.ignore_shown = true;
      request.device_name = FromQt(creator->Recorders().front().device_name);
      // The lookup resolves string ids through the shared language manager, so the waiting texts
      // come out in the language chosen for this pass.
      waiting.ShowTexts(cdaudio::MakeWaitingTexts(request, [](uint32_t id) {
                          return config::LanguageManager::Shared().GetString(id);
                        }),
                        true);
      Save(waiting, "waiting-disc-" + suffix);
      Save(*erase, "erase-" + suffix);
      erase->done(QDialog::Rejected);
    });
    creator->EraseDisc();
    // Switching back to the converter leaves the window on its usual function before it is
    // destroyed.
    window.SwitchFunction(Function::kConverter);
  }
}

// The converter's main window, with a job's log and the property grid showing, and
// every page of the preferences, in German and French.
void ScreenshotTool::converterInEachLanguage() {
  QTemporaryDir work;
  // English is not in the list here, and every preferences page is shot, from 0 to the last.
  for (const char* language : {"German", "French"}) {
    ScriptedPrompt prompt;
    MainWindow::Options options;
    options.program_folder = TONECAST_PROGRAM_DIR_BUILT;
    options.converter_program = TONECAST_FAKE_CONVERTER;
    options.prompt = &prompt;
    MainWindow window(options);
    for (const config::LanguageManager::MenuItem& item : config::LanguageManager::Shared().LanguageMenu()) {
      if (item.name == language) window.ChooseLanguage(item.command);
    }
    window.resize(1100, 700);
    window.Profiles().WaitUntilLoaded();
    window.SwitchFunction(Function::kConverter);
    window.Output()->SetFolder(work.path() + "/out");
    const QString a = CopySample("tone-a440.wav", work.path(), "Morning Tone.wav");
    const QString b = CopySample("tone-e660.mp3", work.path(), "Evening Tone.mp3");
    window.AddFiles({a, b});
    while (!window.AddingDone()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    window.Jobs().UnselectAll();
    window.Jobs().SetSelected(0, true);
    window.ListView()->SyncSelectionFromList();
    window.Status()->SetLogVisible(true);
    window.RefreshTick();
    const QString suffix = QString::fromLatin1(language).left(2).toLower();
    Save(window, "converter-" + suffix);
    PreferencesDialog preferences(prompt, &window);
    for (int page = 0; page < preferences.Pages()->count(); ++page) {
      preferences.Pages()->setCurrentIndex(page);
      Save(preferences, QStringLiteral("preferences-page%1-").arg(page) + suffix);
    }
  }
}

}  // namespace tonecast::ui::testing
