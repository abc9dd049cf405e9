#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <thread>

#include "app/config/LanguageManager.h"
#include "app/config/SettingsCatalogue.h"
#include "app/config/SettingsStore.h"
#include "app/ui/CdFunctionIds.h"
#include "app/ui/CdPreferencePages.h"
#include "app/ui/CdRipPanel.h"
#include "app/ui/CddbLookupDlg.h"
#include "app/ui/CddbMatchDlg.h"
#include "app/ui/CddbServerDialog.h"
#include "app/ui/MainWindow.h"
#include "app/ui/QtUserPrompt.h"
#include "app/ui/RipTrackTableModel.h"
#include "app/ui/UiText.h"
#include "tests/cdaudio/CddbRecords.h"
#include "tests/cdaudio/LoopbackCddbServer.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/UiTests.h"

namespace tonecast::ui::testing {
namespace {

using cdaudio::testing::HttpReply;
using cdaudio::testing::LoopbackCddbServer;
using cdaudio::testing::ServerReply;

config::SettingsStore& Store() { return config::SettingsStore::Default(); }

// A disc image of `tracks` audio tracks of `seconds` each (silence), as a BIN and
// its cue sheet; returns the cue sheet's path.
QString WriteAudioImage(const QString& folder, int tracks, int seconds) {
  const QString bin = folder + "/disc.bin";
  QFile data(bin);
  if (!data.open(QIODevice::WriteOnly)) return {};
  data.write(QByteArray(tracks * seconds * 75 * 2352, '\0'));
  QString sheet = "FILE \"disc.bin\" BINARY\r\n";
  for (int track = 1; track <= tracks; ++track) {
    const int start = (track - 1) * seconds;
    sheet += QStringLiteral("  TRACK %1 AUDIO\r\n    INDEX 01 %2:%3:00\r\n")
                 .arg(track, 2, 10, QChar('0'))
                 .arg(start / 60, 2, 10, QChar('0'))
                 .arg(start % 60, 2, 10, QChar('0'));
  }
  const QString cue = folder + "/disc.cue";
  QFile file(cue);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(sheet.toUtf8());
  return cue;
}

// Questions answered by script; the match chooser is the real one.
class ChooserPrompt : public ScriptedPrompt {
 public:
  explicit ChooserPrompt(QWidget* owner) : dialogs_(owner) {}
  std::size_t ChooseOne(std::string_view caption, std::span<const std::string> items) override {
    return dialogs_.ChooseOne(caption, items);
  }

 private:
  QtUserPrompt dialogs_;
};

// Answers each modal dialog as it comes up, on the GUI thread, until stopped.
class ModalAnswerer {
 public:
  using Answer = std::function<bool(QWidget*)>;  // true when it answered
  explicit ModalAnswerer(Answer answer) : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) answer_(modal);
    });
    timer_.start(30);
  }

 private:
  Answer answer_;
  QTimer timer_;
};

CDRipDlg::Options RipOptions() {
  CDRipDlg::Options options;
  options.converter = TONECAST_FAKE_CONVERTER;
  options.watch_media = false;
  return options;
}

// A disc of `tracks` audio tracks of a minute each.
cdaudio::DiscToc DiscOf(int tracks) {
  cdaudio::DiscToc toc;
  toc.first_track = 1;
  toc.last_track = tracks;
  for (int track = 1; track <= tracks; ++track) toc.tracks.push_back({track, (track - 1) * 4500, true});
  toc.leadout_lsn = tracks * 4500;
  return toc;
}

std::unique_ptr<config::ProfileList> LoadedProfiles() {
  auto profiles = std::make_unique<config::ProfileList>(Store(), TONECAST_PROGRAM_DIR_BUILT, nullptr);
  profiles->StartLoading();
  profiles->WaitUntilLoaded();
  return profiles;
}

}  // namespace

void RipPanelTest::initTestCase() {
  QVERIFY(work_.isValid());
  qputenv("FAKE_XCODER_STEPS_DIR", QFile::encodeName(work_.path()));
  Store().WriteString("localcddb", FromQt(work_.path() + "/cddb"));
  Store().WriteString("OutputCDDir", FromQt(work_.path() + "/music"));
}

void RipPanelTest::imageRipWithCddbNamesPauseResumeAndStop() {
  LoopbackCddbServer server([](const std::string& request) -> ServerReply {
    if (request.find("cddb+read") != std::string::npos) return HttpReply(cdaudio::testing::XmcdRecord() + ".\r\n");
    return HttpReply("211 Found inexact matches\r\nrock 7a0aa30b Wrong / Guess\r\n"
                     "jazz 7a0aa30b The Artist / The Album\r\n.\r\n");
  });
  Store().WriteString("remotecddb", "127.0.0.1 & " + std::to_string(server.port()));
  auto profiles = LoadedProfiles();
  QWidget owner;
  ChooserPrompt prompt(&owner);
  CDRipDlg panel(*profiles, prompt, RipOptions());
  const QString cue = WriteAudioImage(work_.path(), 3, 4);
  QVERIFY(panel.OpenDiscImage(cue));
  QCOMPARE(panel.Tracks().RowCount(), 3);
  QCOMPARE(panel.TableModel()->data(panel.TableModel()->index(2, RipTrackTableModel::kTitle), Qt::DisplayRole).toString(),
           QStringLiteral("Track03"));
  QCOMPARE(panel.TableModel()->data(panel.TableModel()->index(0, RipTrackTableModel::kDuration), Qt::DisplayRole).toString(),
           QStringLiteral("00:04"));
  QVERIFY(panel.DriveBox()->currentText().contains("disc.cue"));

  // The look-up shows the chooser with both matches; the second is taken, and the
  // dialog's OK waits for the look-up to end.
  QStringList offered;
  QString response;
  bool ok_was_disabled = false;
  ModalAnswerer answerer([&](QWidget* modal) {
    if (auto* chooser = qobject_cast<CddbMatchDlg*>(modal)) {
      // The look-up is still under way beneath the chooser: its OK waits.
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* lookup = qobject_cast<CddbLookupDlg*>(top)) ok_was_disabled = !lookup->OkButton()->isEnabled();
      }
      for (int i = 0; i < chooser->List()->count(); ++i) offered << chooser->List()->item(i)->text();
      chooser->List()->setCurrentRow(1);
      QTest::keyClick(chooser->List(), Qt::Key_Return);
      return true;
    }
    if (auto* lookup = qobject_cast<CddbLookupDlg*>(modal)) {
      if (!lookup->OkButton()->isEnabled()) return false;
      response = lookup->ResponseBox()->toPlainText();
      lookup->OkButton()->click();
      return true;
    }
    return false;
  });
  QVERIFY(panel.LookUpDisc());
  QCOMPARE(offered.size(), 2);
  QVERIFY(ok_was_disabled);
  QVERIFY(response.contains("DTITLE=The Artist"));
  const auto requests = server.requests();
  QVERIFY(!requests.empty());
  QVERIFY(requests.back().find("cddb+read+jazz+7a0aa30b") != std::string::npos);
  QCOMPARE(panel.ArtistBox()->text(), QStringLiteral("The Artist"));
  QCOMPARE(panel.AlbumBox()->text(), QStringLiteral("The Album"));
  QCOMPARE(QString::fromStdString(panel.Tracks().Row(0).title), QStringLiteral("Opening"));
  QVERIFY(!QDir(work_.path() + "/cddb").entryList({"*.cddb"}).isEmpty());

  // A title renamed in the list is what the rip names the file by.
  QVERIFY(panel.TableModel()->setData(panel.TableModel()->index(1, RipTrackTableModel::kTitle),
                                      QStringLiteral("Renamed Middle"), Qt::EditRole));
  QCOMPARE(QString::fromStdString(panel.Tracks().Row(1).title), QStringLiteral("Renamed Middle"));

  WriteSteps(work_.path() + "/Track01.cda", "progress:1\nsay:AccurateRip v1 0000abcd v2 1234ef00\nwrite\n");
  WriteSteps(work_.path() + "/Track02.cda", "progress:1\nwait:go\nprogress:4\nwrite\n");
  WriteSteps(work_.path() + "/Track03.cda", "progress:1\nwait:never\n");
  QTest::mouseClick(panel.RipButton(), Qt::LeftButton);
  QVERIFY(panel.RipActive());
  QVERIFY(!panel.DriveBox()->isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(QString::fromStdString(panel.Tracks().Row(1).state).endsWith('%'), 15000);
  QTest::mouseClick(panel.PauseButton(), Qt::LeftButton);
  QTRY_COMPARE(QString::fromStdString(panel.Tracks().Row(1).state), Text(105));
  QVERIFY(panel.RipPaused());
  QCOMPARE(panel.RipButton()->text(), Text(rip_text::kResumeButton));
  Signal(work_.path() + "/Track02.cda", "go");
  QTest::qWait(300);
  QCOMPARE(QString::fromStdString(panel.Tracks().Row(1).state), Text(105));  // held while paused
  QTest::mouseClick(panel.RipButton(), Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(panel.Tracks().Row(1).state), Text(122), 15000);
  QTRY_VERIFY_WITH_TIMEOUT(QString::fromStdString(panel.Tracks().Row(2).state).endsWith('%'), 15000);

  prompt.answers = {false, true};  // "stop?" No first: the rip goes on; then Yes
  QTest::mouseClick(panel.StopButton(), Qt::LeftButton);
  QVERIFY(panel.RipActive());
  QTest::mouseClick(panel.StopButton(), Qt::LeftButton);
  QVERIFY(panel.WaitForRipEnd(15000));
  QCOMPARE(prompt.questions.size(), 2);
  QCOMPARE(prompt.questions.front(), Text(126));
  QCOMPARE(QString::fromStdString(panel.Tracks().Row(2).state), Text(124));
  QVERIFY(panel.DriveBox()->isEnabled());

  // Each completed track shows its AccurateRip checksums.
  const QString accuraterip =
      panel.TableModel()->data(panel.TableModel()->index(0, RipTrackTableModel::kAccurateRip), Qt::DisplayRole).toString();
  QVERIFY2(accuraterip.contains("abcd", Qt::CaseInsensitive) && accuraterip.contains("1234ef00", Qt::CaseInsensitive),
           qPrintable(accuraterip));
  const QDir album(work_.path() + "/music/The Artist/The Album");
  const QStringList files = album.entryList(QDir::Files);
  QCOMPARE(files.size(), 2);
  QVERIFY2(files.filter("Renamed Middle").size() == 1, qPrintable(files.join(", ")));
}

void RipPanelTest::lookupCancelLeavesTheDiscUnnamed() {
  LoopbackCddbServer server([](const std::string&) {
    return ServerReply{ServerReply::Kind::kSilent, "", 0};
  });
  Store().WriteString("remotecddb", "127.0.0.1 & " + std::to_string(server.port()));
  Store().WriteInt("timeout", 1);
  auto profiles = LoadedProfiles();
  ScriptedPrompt prompt;
  CDRipDlg panel(*profiles, prompt, RipOptions());
  QVERIFY(panel.OpenDiscImage(WriteAudioImage(work_.path(), 2, 2)));
  // The user's own names: the look-up asks before it may replace them.
  panel.ArtistBox()->setText("Mine");
  emit panel.ArtistBox()->textEdited("Mine");
  prompt.answers = {true};
  ModalAnswerer answerer([](QWidget* modal) {
    if (qobject_cast<CddbLookupDlg*>(modal) == nullptr) return false;
    QTest::keyClick(modal, Qt::Key_Escape);
    return true;
  });
  QVERIFY(!panel.LookUpDisc());
  QCOMPARE(prompt.questions.size(), 1);
  QVERIFY(panel.LookupRunning());  // the panel did not wait for the silent server
  QCOMPARE(panel.ArtistBox()->text(), QString());
  // The failed look-up ends later; its "unknown" names are not taken.
  QTRY_VERIFY_WITH_TIMEOUT(!panel.LookupRunning(), 10000);
  QCOMPARE(panel.ArtistBox()->text(), QString());
  QCOMPARE(panel.AlbumBox()->text(), QString());
  Store().WriteInt("timeout", 20);
}

void RipPanelTest::pollingFollowsTheImageComingAndGoing() {
  auto profiles = LoadedProfiles();
  ScriptedPrompt prompt;
  CDRipDlg panel(*profiles, prompt, RipOptions());
  const QString cue = WriteAudioImage(work_.path(), 2, 2);
  QVERIFY(panel.OpenDiscImage(cue));
  panel.show();
  QCOMPARE(panel.Tracks().RowCount(), 2);
  QTRY_COMPARE(panel.TrackView()->verticalHeader()->count(), 2);
  QVERIFY(QFile::rename(cue, cue + ".away"));
  // The poll worker empties the track list on its own thread; the buttons and the
  // view follow when its queued report reaches the GUI thread, a moment later.
  QTRY_COMPARE_WITH_TIMEOUT(panel.Tracks().RowCount(), 0, 5000);
  // The rows go with the poll pass; the controls follow once its end reaches the panel.
  QTRY_VERIFY_WITH_TIMEOUT(!panel.RipButton()->isEnabled(), 2000);
  QCOMPARE(panel.TrackView()->verticalHeader()->count(), 0);
  QVERIFY(QFile::rename(cue + ".away", cue));
  QTRY_COMPARE_WITH_TIMEOUT(panel.Tracks().RowCount(), 2, 5000);
  QTRY_VERIFY(panel.RipButton()->isEnabled());
}

void RipPanelTest::trackTableChangesOnlyWhenItsViewIsTold() {
  cdaudio::RipTrackModel tracks;
  RipTrackTableModel table(tracks);
  QTableView view;
  view.setModel(&table);
  view.show();
  QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
  auto load = [&tracks](int count) { tracks.Load(DiscOf(count), {}, "/disc.cue", {}); };
  auto text = [&table](int row, int column) { return table.data(table.index(row, column), Qt::DisplayRole).toString(); };
  // Each reset as the view saw it: the row count at its begin and at its end.
  QList<QPair<int, int>> resets;
  int count_before = -1;
  connect(&table, &QAbstractItemModel::modelAboutToBeReset, [&] { count_before = table.rowCount(); });
  connect(&table, &QAbstractItemModel::modelReset, [&] { resets.append({count_before, table.rowCount()}); });

  load(3);
  QTRY_COMPARE(resets.size(), 1);
  QCOMPARE(table.rowCount(), 3);

  // The disc poll replaces the list on its thread: the view keeps its three rows
  // until the reset reaches the GUI thread, and is told the change from 3 to 5.
  std::thread([&] { load(5); }).join();
  QCOMPARE(tracks.RowCount(), 5);
  QCOMPARE(table.rowCount(), 3);
  QCOMPARE(text(2, RipTrackTableModel::kTitle), QStringLiteral("Track03"));
  QTRY_COMPARE(table.rowCount(), 5);
  QCOMPARE(resets.last(), qMakePair(3, 5));
  QCOMPARE(text(4, RipTrackTableModel::kDuration), QStringLiteral("01:00"));

  // A state set by the rip worker and the list emptied right after: the rows the
  // view knows still answer, and the late state change of a row that is gone is
  // dropped rather than reported for a row the view no longer has.
  std::thread([&] {
    tracks.SetState(4, "42%");
    tracks.Clear();
  }).join();
  QCOMPARE(table.rowCount(), 5);
  QCOMPARE(text(4, RipTrackTableModel::kTitle), QStringLiteral("Track05"));
  QTRY_COMPARE(table.rowCount(), 0);
  QCOMPARE(resets.last(), qMakePair(5, 0));

  // Reloads, clears and progress from a worker while the view draws: the view
  // ends with the list's rows and states.
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    for (int round = 0; round < 200; ++round) {
      load(1 + round % 7);
      for (int row = 0; row < 1 + round % 7; ++row) tracks.SetState(row, std::to_string(round % 100) + "%");
      if (round % 3 == 0) tracks.Clear();
    }
    load(4);
    tracks.SetState(3, "Completed");
    finished = true;
  });
  while (!finished) {
    view.viewport()->repaint();
    QCoreApplication::processEvents();
  }
  worker.join();
  QTRY_COMPARE(table.rowCount(), 4);
  QTRY_COMPARE(text(3, RipTrackTableModel::kState), QStringLiteral("Completed"));

  // A change made on the GUI thread itself is taken at once.
  load(2);
  QCOMPARE(table.rowCount(), 2);
  QCOMPARE(resets.last(), qMakePair(4, 2));
}

void RipPanelTest::serverListAndCddbPageWriteTheirSettings() {
  Store().WriteInt("addrcount", 0);
  {
    CCDDBAddr dialog;
    QCOMPARE(dialog.List()->count(), 1);  // the default server
    dialog.AddressBox()->setText("cddb.example.org");
    dialog.PortBox()->setValue(8880);
    QTest::mouseClick(dialog.AddButton(), Qt::LeftButton);
    dialog.AddressBox()->setText("bad host");
    QTest::mouseClick(dialog.AddButton(), Qt::LeftButton);  // refused: a blank
    QCOMPARE(dialog.List()->count(), 2);
    QCOMPARE(dialog.ChosenEntry(), QStringLiteral("cddb.example.org & 8880"));
    dialog.accept();
  }
  QCOMPARE(config::ReadIntSetting("addrcount"), 2);
  QCOMPARE(ToQt(config::ReadTextSetting("addr1")), QStringLiteral("cddb.example.org & 8880"));
  CddbPage page;
  QCOMPARE(page.ServerBox()->count(), 2);
  page.ServerBox()->setCurrentIndex(1);
  page.OrderBox()->setCurrentIndex(3);
  page.TimeoutBox()->setValue(45);
  page.Apply();
  QCOMPARE(ToQt(config::ReadTextSetting("remotecddb")), QStringLiteral("cddb.example.org & 8880"));
  QCOMPARE(config::ReadIntSetting("cddborder"), 3);
  QCOMPARE(config::ReadIntSetting("timeout"), 45);
  QCOMPARE(page.OrderBox()->itemText(3), Text(206) + "->" + Text(207) + "->" + Text(205));
}

void RipPanelTest::functionSwitchIsRememberedAndTranslated() {
  ScriptedPrompt prompt;
  MainWindow::Options options;
  options.program_folder = TONECAST_PROGRAM_DIR_BUILT;
  options.converter_program = TONECAST_FAKE_CONVERTER;
  options.prompt = &prompt;
  {
    MainWindow window(options);
    QCOMPARE(window.ActiveFunction(), Function::kConverter);
    window.FunctionTabs()->setCurrentIndex(1);
    QCOMPARE(window.ActiveFunction(), Function::kRipper);
    QCOMPARE(config::ReadIntSetting("last_run_function"), 1);
    QVERIFY(window.MenuAction(command::kRipChecked) != nullptr);
    QVERIFY(window.MenuAction(command::kEncode) == nullptr);
    QVERIFY(window.MenuAction(command::kOpenDiscImage) != nullptr);
    QCOMPARE(window.MenuAction(command::kOpenDiscImage)->shortcut(), QKeySequence(QKeySequence::Open));
  }
  MainWindow window(options);
  QCOMPARE(window.ActiveFunction(), Function::kRipper);
  QVERIFY(window.MenuTitles().contains("&Action"));
  for (const config::LanguageManager::MenuItem& item : config::LanguageManager::Shared().LanguageMenu()) {
    if (item.name == "German") QVERIFY(window.ChooseLanguage(item.command));
  }
  QCOMPARE(window.MenuTitles().first(), QStringLiteral("&Datei"));
  QCOMPARE(window.MenuAction(command::kRipChecked)->text(), QStringLiteral("Markierte &rippen"));
  QCOMPARE(window.FunctionTabs()->tabText(1), QStringLiteral("CD-Ripper"));
  QCOMPARE(window.RipPanel()->RipButton()->text(), QStringLiteral("&Rippen"));
  for (const config::LanguageManager::MenuItem& item : config::LanguageManager::Shared().LanguageMenu()) {
    if (item.name == "English") window.ChooseLanguage(item.command);
  }
  window.FunctionTabs()->setCurrentIndex(2);
  QCOMPARE(window.ActiveFunction(), Function::kCreator);
  QCOMPARE(config::ReadIntSetting("last_run_function"), 2);
  QVERIFY(window.MenuAction(command::kBurnCd) != nullptr);
  QVERIFY(window.MenuAction(command::kRipChecked) == nullptr);
  window.FunctionTabs()->setCurrentIndex(0);
  QCOMPARE(config::ReadIntSetting("last_run_function"), 0);
}

void RipPanelTest::keyboardReachesEveryControl() {
  auto profiles = LoadedProfiles();
  ScriptedPrompt prompt;
  CDRipDlg panel(*profiles, prompt, RipOptions());
  QVERIFY(panel.OpenDiscImage(WriteAudioImage(work_.path(), 2, 2)));
  panel.show();
  QVERIFY(QTest::qWaitForWindowExposed(&panel));
  panel.activateWindow();
  const QList<QWidget*> chain = {panel.DriveBox(), panel.DoorButton(), panel.ArtistBox(), panel.AlbumBox(),
                                 panel.YearBox(), panel.GenreBox(), panel.ProfileBox(), panel.OutputBox(),
                                 panel.TrackView(), panel.CddbButton(), panel.RipButton()};
  panel.DriveBox()->setFocus();
  QTRY_COMPARE(QApplication::focusWidget(), chain.front());
  for (int i = 1; i < chain.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), chain[i]);
  }

  // The match chooser: Enter takes the current line, Escape the first.
  CddbMatchDlg chooser("Select Genre", {"rock 1 A / B", "jazz 2 C / D"});
  chooser.show();
  chooser.List()->setCurrentRow(1);
  QTest::keyClick(chooser.List(), Qt::Key_Return);
  QCOMPARE(chooser.result(), int(QDialog::Accepted));
  QCOMPARE(chooser.ChosenIndex(), 1);
  CddbMatchDlg escaped("Select Genre", {"rock 1 A / B", "jazz 2 C / D"});
  escaped.show();
  escaped.List()->setCurrentRow(1);
  QTest::keyClick(escaped.List(), Qt::Key_Escape);
  QCOMPARE(escaped.ChosenIndex(), 0);
}

}  // namespace tonecast::ui::testing
