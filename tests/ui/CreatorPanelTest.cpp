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
  return options;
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
  ScriptedPrompt prompt;
  CCreatorPanel panel(prompt, CreatorOptions());
  QVERIFY(panel.AddImageRecorder("image:" + disc + "?cdrw&load"));
  std::vector<RecorderEntry> recorders = panel.Recorders();
  CEraseRewritableDiscDlg dialog(recorders, panel.RecorderBox()->currentIndex(), prompt);
  QVERIFY(dialog.EraseButton()->isEnabled());
  QVERIFY(dialog.QuickButton()->isChecked());
  // A removal switches Erase off, an arrival of the erasable disc on again.
  dialog.DeviceChanged(2);
  QVERIFY(!dialog.EraseButton()->isEnabled());
  dialog.DeviceChanged(1);
  QVERIFY(dialog.EraseButton()->isEnabled());

  prompt.answers = {false};  // no eject
  QTest::mouseClick(dialog.EraseButton(), Qt::LeftButton);
  QVERIFY(dialog.Busy());
  QVERIFY(!dialog.CancelButton()->isEnabled());
  QVERIFY(!dialog.RecorderBox()->isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(!dialog.Busy(), 30000);
  QCOMPARE(prompt.questions, QStringList{ToQt(config::LanguageManager::Shared().GetString(30554))});
  QVERIFY(prompt.messages.isEmpty());  // the erase succeeded
  QCOMPARE(dialog.Progress()->value(), 0);
  QVERIFY(dialog.CancelButton()->isEnabled());
  // The disc is blank now.
  int32_t status = -1, capacity = 0;
  burnkit::ICdRecorder* erased = recorders[static_cast<std::size_t>(panel.RecorderBox()->currentIndex())].recorder;
  QCOMPARE(erased->GetDiscState(&status, &capacity), 0);
  QCOMPARE(status, 0);
}

void CreatorPanelTest::capacityBarShowsTheChosenMedium() {
  ScriptedPrompt prompt;
  CCreatorPanel panel(prompt, CreatorOptions());
  QVERIFY(panel.AddImageRecorder("image:" + work_.path() + "/small.cue?cdr74"));
  const QString wav = CopySample("tone-a440.wav", work_.path(), "Tone.wav");
  QCOMPARE(panel.AddFiles({wav}), 1);
  QCOMPARE(panel.CapacityBar()->property("level").toString(), QStringLiteral("normal"));
  QVERIFY2(panel.CapacityBar()->format().contains(QStringLiteral("74.")), qPrintable(panel.CapacityBar()->format()));
  // A data disc counts megabytes; one of 650 MB is not over with a small file either.
  panel.DiscTypeBox()->setCurrentIndex(1);
  QVERIFY(panel.CapacityBar()->format().contains(QStringLiteral("MB")));
  QCOMPARE(panel.CapacityBar()->property("level").toString(), QStringLiteral("normal"));
}

}  // namespace tonecast::ui::testing
