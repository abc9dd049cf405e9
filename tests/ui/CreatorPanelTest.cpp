#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include "app/cdaudio/BurnTextIds.h"
#include "app/cdaudio/DiscToc.h"
#include "app/config/LanguageManager.h"
#include "app/config/SettingsStore.h"
#include "app/conversion/ProcessRunner.h"
#include "app/ui/CdFunctionIds.h"
#include "app/ui/CreatorPanel.h"
#include "app/ui/EraseRewritableDiscDlg.h"
#include "app/ui/UiText.h"
#include "app/ui/WaitingDiscDlg.h"
#include "burnkit/CdRecorder.h"
#include "burnkit/ImageRecorder.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/UiTests.h"

namespace tonecast::ui::testing {
namespace {

// A finished audio disc: a BIN of silence and its cue sheet (two tracks).
QString UsedDiscImage(const QString& folder, const QString& name) {
  QFile bin(folder + '/' + name + ".bin");
  if (!bin.open(QIODevice::WriteOnly)) return {};
  bin.write(QByteArray(2 * 4 * 75 * 2352, '\0'));
  QFile cue(folder + '/' + name + ".cue");
  if (!cue.open(QIODevice::WriteOnly)) return {};
  cue.write(("FILE \"" + name + ".bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
             "  TRACK 02 AUDIO\r\n    INDEX 01 00:04:00\r\n").toUtf8());
  return folder + '/' + name + ".cue";
}

CCreatorPanel::Options CreatorOptions() {
  CCreatorPanel::Options options;
  options.program_folder = TONECAST_PROGRAM_DIR_BUILT;
  options.converter = TONECAST_CONVERTER;
  options.watch_media = false;  // the tests hand the panel its udev changes
  return options;
}

QString CoreText(uint32_t id) { return ToQt(config::LanguageManager::Shared().GetString(id)); }

// The disc line for a CD-R in one of its states.
QString CdrLine(uint32_t state) {
  return Text(rip_text::kDiscLine).arg(Text(state).arg(CoreText(cdaudio::burn_text::kDiscTypeCdR)));
}

// `seconds` of silence at a low rate, made by the outside ffmpeg (a long compilation
// in a small file). Started through our process runner: QProcess forks, which the
// ThreadSanitizer runtime does not survive in a process with threads.
bool MakeSilence(const QString& path, int seconds) {
  conversion::ProcessRunner ffmpeg;
  if (ffmpeg.Run(conversion::CommandLineFromArguments({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                                       "anullsrc=r=8000:cl=mono", "-t", std::to_string(seconds),
                                                       "-c:a", "flac", FromQt(path)})) != 1) {
    return false;
  }
  return ffmpeg.WaitForExit(std::chrono::seconds(60)) && ffmpeg.ExitCode() == 0;
}

}  // namespace

void CreatorPanelTest::initTestCase() {
  QVERIFY(work_.isValid());
  burnkit::SetSystemDriveScan(0);  // the machine's own drives play no part here
  config::SettingsStore::Default().WriteString("burntemp", FromQt(work_.path() + "/temp"));
}

void CreatorPanelTest::twoCopiesAfterWaitingForAWritableDisc() {
  // The recorder holds a finished CD-R; once ejected, a blank one takes its place.
  const QString disc = UsedDiscImage(work_.path(), "burned");
  ScriptedPrompt prompt;
  CCreatorPanel panel(prompt, CreatorOptions());
  QVERIFY(panel.AddImageRecorder("image:" + disc + "?cdr80&load&swap"));
  const QString wav = CopySample("tone-a440.wav", work_.path(), "Morning Tone.wav");
  const QString mp3 = CopySample("tone-e660.mp3", work_.path(), "Evening Tone.mp3");
  QCOMPARE(panel.AddFiles({wav, mp3}), 2);
  panel.CopiesBox()->setValue(2);

  // Whenever the burn waits for a disc, the user notes why and closes the tray
  // (the image recorder then holds a blank disc).
  QStringList waiting_reasons;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    CWaitingDiscDlg* dialog = panel.WaitingView()->Dialog();
    if (dialog == nullptr || !dialog->isVisible()) return;
    if (waiting_reasons.isEmpty() || waiting_reasons.back() != dialog->ReasonLabel()->text()) {
      waiting_reasons << dialog->ReasonLabel()->text();
    }
    dialog->CloseTrayButton()->click();
  });
  watch.start(300);
  QVERIFY(panel.Burn());
  QVERIFY(!panel.RecorderBox()->isEnabled());
  QVERIFY(panel.WaitForBurnEnd(120000));
  watch.stop();
  const cdaudio::CdBurnOutcome outcome = panel.Outcome();
  QVERIFY2(outcome.failures.empty(), outcome.failures.empty() ? "" : outcome.failures.front().c_str());
  QCOMPARE(outcome.copies_burned, 2);
  // The finished disc made the burn wait, with the reason the core gives.
  QVERIFY(!waiting_reasons.isEmpty());
  QCOMPARE(waiting_reasons.front(), ToQt(config::LanguageManager::Shared().GetString(30536)));
  QVERIFY(!panel.WaitingView()->Dialog()->isVisible());
  // Between the copies the user was asked whether to go on.
  QVERIFY(prompt.questions.contains(ToQt(config::LanguageManager::Shared().GetString(30514))));
  const std::optional<cdaudio::DiscToc> toc = cdaudio::ReadDiscToc(FromQt(disc));
  QVERIFY(toc.has_value());
  QCOMPARE(toc->AudioTrackCount(), 2);
  QVERIFY(panel.RecorderBox()->isEnabled());
  QVERIFY(panel.BurnButton()->isEnabled());
}

void CreatorPanelTest::eraseAVirtualRewritableDisc() {
  const QString disc = UsedDiscImage(work_.path(), "rewritable");
  const QString spec = "image:" + disc + "?cdrw&load";
  ScriptedPrompt prompt;
  CCreatorPanel panel(prompt, CreatorOptions());
  QVERIFY(panel.AddImageRecorder(spec));
  // The dialog runs modal: it is driven from the event loop, and always closed.
  bool driven = false;
  QTimer::singleShot(0, [&] {
    CEraseRewritableDiscDlg* dialog = panel.EraseDialog();
    if (dialog == nullptr) return;
    DriveEraseDialog(*dialog, panel, prompt, spec);
    driven = true;
    dialog->done(QDialog::Rejected);
  });
  panel.EraseDisc();
  QVERIFY(driven);
  QVERIFY(panel.EraseDialog() == nullptr);
  QVERIFY(!panel.MediaPollPaused());
}

void CreatorPanelTest::DriveEraseDialog(CEraseRewritableDiscDlg& dialog, CCreatorPanel& panel, ScriptedPrompt& prompt,
                                        const QString& spec) {
  QVERIFY(panel.MediaPollPaused());  // the dialog reads the recorders itself
  QVERIFY(dialog.EraseButton()->isEnabled());
  QVERIFY(dialog.QuickButton()->isChecked());
  // udev's removal at the recorder's drive switches Erase off, the arrival of the
  // erasable disc on again; a change at another drive leaves it.
  panel.MediaChanged({FromQt(spec), false});
  QVERIFY(!dialog.EraseButton()->isEnabled());
  panel.MediaChanged({"/dev/sr9", true});
  QVERIFY(!dialog.EraseButton()->isEnabled());
  panel.MediaChanged({FromQt(spec), true});
  QVERIFY(dialog.EraseButton()->isEnabled());

  prompt.answers = {false};  // no eject
  QTest::mouseClick(dialog.EraseButton(), Qt::LeftButton);
  QVERIFY(dialog.Busy());
  QVERIFY(!dialog.CancelButton()->isEnabled());
  QVERIFY(!dialog.RecorderBox()->isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(!dialog.Busy(), 30000);
  QCOMPARE(prompt.questions, QStringList{CoreText(30554)});
  QVERIFY(prompt.messages.isEmpty());  // the erase succeeded
  QCOMPARE(dialog.Progress()->value(), 0);
  QVERIFY(dialog.CancelButton()->isEnabled());
  // The disc is blank now.
  int32_t status = -1, capacity = 0;
  burnkit::ICdRecorder* erased = panel.Recorders()[static_cast<std::size_t>(panel.RecorderBox()->currentIndex())].recorder;
  QCOMPARE(erased->GetDiscState(&status, &capacity), 0);
  QCOMPARE(status, 0);
}

void CreatorPanelTest::capacityBarShowsTheChosenMedium() {
  ScriptedPrompt prompt;
  CCreatorPanel panel(prompt, CreatorOptions());
  QVERIFY(panel.AddImageRecorder("image:" + work_.path() + "/small.cue?cdr74"));
  const QString wav = CopySample("tone-a440.wav", work_.path(), "Tone.wav");
  QCOMPARE(panel.AddFiles({wav}), 1);
  // The bar shows the disc once the media poll has read it.
  QTRY_VERIFY2(panel.CapacityBar()->format().contains(QStringLiteral("74.")), qPrintable(panel.CapacityBar()->format()));
  QCOMPARE(panel.CapacityBar()->property("level").toString(), QStringLiteral("normal"));
  // A data disc counts megabytes; one of 650 MB is not over with a small file either.
  panel.DiscTypeBox()->setCurrentIndex(1);
  QVERIFY(panel.CapacityBar()->format().contains(QStringLiteral("MB")));
  QCOMPARE(panel.CapacityBar()->property("level").toString(), QStringLiteral("normal"));
}

void CreatorPanelTest::mediaPollFollowsTheDiscAndItsDriveChanges() {
  ScriptedPrompt prompt;
  CCreatorPanel::Options options = CreatorOptions();
  options.media_poll_period = std::chrono::hours(1);  // only udev and the recorder choice make passes
  CCreatorPanel panel(prompt, options);
  const QString spec = "image:" + work_.path() + "/polled.cue?cdr21&swap=cdr80";
  QVERIFY(panel.AddImageRecorder(spec));
  QTRY_COMPARE(panel.DiscLine()->text(), CdrLine(rip_text::kDiscBlank));
  QVERIFY2(panel.CapacityBar()->format().contains(QStringLiteral("21.0")), qPrintable(panel.CapacityBar()->format()));
  QVERIFY(panel.SpeedBox()->count() > 0);
  QCOMPARE(panel.SpeedBox()->currentIndex(), 0);

  // The disc is taken out; the panel learns of it from udev, not before.
  burnkit::ICdRecorder* recorder = panel.Recorders()[static_cast<std::size_t>(panel.RecorderBox()->currentIndex())].recorder;
  QCOMPARE(recorder->Eject(), 0);
  QTest::qWait(200);
  QCOMPARE(panel.DiscLine()->text(), CdrLine(rip_text::kDiscBlank));
  panel.MediaChanged({FromQt(spec), false});
  const QString empty = Text(rip_text::kDiscLine).arg(CoreText(cdaudio::burn_text::kDiscTypeEmpty));
  QTRY_COMPARE(panel.DiscLine()->text(), empty);
  QVERIFY(panel.CapacityBar()->format().contains(Text(rip_text::kCapacityNoDisc)));

  // An 80-minute blank goes in; a change at another drive is not this recorder's.
  QCOMPARE(recorder->LoadTray(), 0);
  panel.MediaChanged({"/dev/sr9", true});
  QTest::qWait(200);
  QCOMPARE(panel.DiscLine()->text(), empty);
  panel.MediaChanged({FromQt(spec), true});
  QTRY_COMPARE(panel.DiscLine()->text(), CdrLine(rip_text::kDiscBlank));
  QVERIFY2(panel.CapacityBar()->format().contains(QStringLiteral("of 80.0")), qPrintable(panel.CapacityBar()->format()));
  QVERIFY(!panel.CapacityBar()->format().contains(Text(rip_text::kCapacityNoDisc)));
  QVERIFY(panel.SpeedBox()->count() > 0);
}

void CreatorPanelTest::tooSmallDiscWaitsForABiggerOne() {
  // Twenty-one and a half minutes of audio for a 21-minute disc; the user swaps it
  // for an 80-minute one when asked.
  const QString long_file = work_.path() + "/Long Silence.flac";
  QVERIFY2(MakeSilence(long_file, 21 * 60 + 30), "ffmpeg (scripts/install-deps) could not make the long file");
  ScriptedPrompt prompt;
  CCreatorPanel panel(prompt, CreatorOptions());
  QVERIFY(panel.AddImageRecorder("image:" + work_.path() + "/mini.cue?cdr21&swap=cdr80"));
  QCOMPARE(panel.AddFiles({long_file}), 1);
  // Over capacity, the bar turns red once the disc is known.
  QTRY_COMPARE(panel.CapacityBar()->property("level").toString(), QStringLiteral("over"));
  QVERIFY(panel.CapacityBar()->styleSheet().contains(QStringLiteral("#d03030")));
  QVERIFY2(panel.CapacityBar()->format().contains(QStringLiteral("21.5 of 21.0")), qPrintable(panel.CapacityBar()->format()));

  QStringList reasons;
  QString title;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    CWaitingDiscDlg* dialog = panel.WaitingView()->Dialog();
    if (dialog == nullptr || !dialog->isVisible()) return;
    if (reasons.isEmpty() || reasons.back() != dialog->ReasonLabel()->text()) reasons << dialog->ReasonLabel()->text();
    title = dialog->windowTitle();
    dialog->CloseTrayButton()->click();
  });
  watch.start(200);
  const bool started = panel.Burn();
  watch.stop();
  QCOMPARE(reasons, QStringList{CoreText(30537)});  // not enough space
  // The drive is named once: its letter, then what the drive calls itself.
  const QChar letter = panel.RecorderBox()->currentText().at(1);
  QVERIFY2(title.contains(QStringLiteral("[%1] TONECAST IMAGE RECORDER").arg(letter)), qPrintable(title));
  QVERIFY(started);
  QVERIFY(panel.Busy());
  QVERIFY(panel.MediaPollPaused());  // the burn's worker holds the pause its checks took
  QVERIFY(!panel.WaitingView()->Dialog()->isVisible());
  // The burn went on; it is stopped here, a whole burn of it proves nothing more.
  prompt.answers = {true};
  QVERIFY(panel.StopBurn());
  QVERIFY(panel.WaitForBurnEnd(60000));
  QVERIFY(panel.Outcome().stopped);
  QVERIFY(!panel.MediaPollPaused());  // the end has reached the panel
  // The bigger disc is in: the bar is no longer red.
  QTRY_VERIFY2(panel.CapacityBar()->format().contains(QStringLiteral("of 80.0")), qPrintable(panel.CapacityBar()->format()));
  QVERIFY(panel.CapacityBar()->property("level").toString() != QStringLiteral("over"));
  QVERIFY(panel.CapacityBar()->styleSheet().isEmpty());
}

}  // namespace tonecast::ui::testing
