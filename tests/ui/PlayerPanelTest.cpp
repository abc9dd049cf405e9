/*
 * These tests check PlayerPanel against FakeList, a PlayableList over plain paths and a selection
 * vector, and against the main window's own list. initTestCase makes real media with ffmpeg in
 * media_: a two-second stereo WAV, a one-second FLAC, a three-second 4:3 video, and a text file
 * named .mp3. The panel takes the first selected row, opens its SourcePath through avplay and
 * moves the selection with Previous and Next. The tests check play, pause and stop states, the
 * slider range, seeking while paused, error messages through the ScriptedPrompt, the reset at the
 * end of a medium, time texts and video frames.
 */
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QtTest>
#include <vector>

#include "app/conversion/JobList.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MediaListModel.h"
#include "app/ui/MediaListView.h"
#include "app/ui/PlayerPanel.h"
#include "app/ui/VideoArea.h"
#include "player/avplay.h"
#include "tests/conversion/MediaFixtures.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/UiTests.h"

namespace tonecast::ui::testing {
namespace {

class FakeList : public PlayableList {
 public:
  // Every row starts unselected, so the tests set `selected` directly to choose what the panel
  // plays.
  explicit FakeList(std::vector<std::string> sources) : paths(std::move(sources)), selected(paths.size(), false) {}
  int RowCount() const override { return static_cast<int>(paths.size()); }
  // Returns -1 when no row is selected, the case in which PlayPause does nothing.
  int FirstSelectedRow() const override {
    for (std::size_t row = 0; row < selected.size(); ++row) {
      if (selected[row]) return static_cast<int>(row);
    }
    return -1;
  }
  void SetRowSelected(int row, bool on) override {
    // Rows outside 0..RowCount()-1 are ignored, so the panel can move past either end without
    // touching the vector.
    if (row >= 0 && row < RowCount()) selected[static_cast<std::size_t>(row)] = on;
  }
  // at() checks the range and throws std::out_of_range for a bad row.
  std::string SourcePath(int row) const override { return paths.at(static_cast<std::size_t>(row)); }

  std::vector<std::string> paths;
  std::vector<bool> selected;
};

// A panel with its list, sized like the window's.
struct PanelFixture {
  // Members are built in the order they are declared, so the prompt and the list exist before the
  // panel is given them.
  explicit PanelFixture(std::vector<std::string> paths) : list(std::move(paths)), panel(prompt) {
    panel.SetActiveList(&list);
    panel.resize(320, 240);
  }
  ScriptedPrompt prompt;
  FakeList list;
  PlayerPanel panel;
};

}  // namespace

void PlayerPanelTest::initTestCase() {
  QVERIFY(media_.isValid());
  const std::string root = media_.path().toStdString();
  // Puts "ffmpeg -v error -y" in front and places the last argument under media_. For example,
  // "two.wav" becomes ffmpeg -v error -y -f lavfi -i sine=duration=2 -ac 2 <root>/two.wav. An exit
  // code of 0 counts as success.
  auto make = [&](std::vector<std::string> args) {
    args.back() = root + "/" + args.back();
    args.insert(args.begin(), {"ffmpeg", "-v", "error", "-y"});
    return conversion::testing::RunProgram(args) == 0;
  };
  QVERIFY(make({"-f", "lavfi", "-i", "sine=duration=2", "-ac", "2", "two.wav"}));
  QVERIFY(make({"-f", "lavfi", "-i", "sine=duration=1:frequency=660", "one.flac"}));
  QVERIFY(make({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3", "-f", "lavfi", "-i",
                "sine=duration=3", "-c:v", "mpeg4", "-c:a", "pcm_s16le", "clip.avi"}));
  // A text file with a media extension, used for the bad-media case.
  QFile text(media_.path() + "/notes.mp3");
  QVERIFY(text.open(QIODevice::WriteOnly));
  text.write("not a sound at all\n");
}

void PlayerPanelTest::playNeedsARowAndStopResets() {
  PanelFixture fixture({media_.filePath("two.wav").toStdString(), media_.filePath("one.flac").toStdString()});
  PlayerPanel& panel = fixture.panel;
  // Before any medium the slider has the default range, with a step of one second per page.
  QCOMPARE(panel.Slider()->maximum(), PlayerPanel::kDefaultRangeMs);
  QCOMPARE(panel.Slider()->pageStep(), 1000);

  panel.PlayPause();  // nothing selected, no index: nothing happens
  QVERIFY(!panel.Playing());
  QVERIFY(!panel.TimerActive());
  QVERIFY(fixture.prompt.messages.isEmpty());

  // Row 1 is one.flac, one second long, so the range becomes 1000 ms.
  fixture.list.selected[1] = true;
  panel.PlayPause();
  QVERIFY(panel.Playing());
  QCOMPARE(panel.PlayIndex(), 1);
  QCOMPARE(panel.Slider()->maximum(), 1000);
  QCOMPARE(panel.PlayButton()->text(), QStringLiteral("Pause"));
  QVERIFY(panel.TimerActive());
  QTRY_VERIFY_WITH_TIMEOUT(panel.Slider()->value() > 0, 2000);

  panel.Stop();
  QVERIFY(!panel.Playing());
  QCOMPARE(panel.PlayIndex(), -1);
  QCOMPARE(panel.Slider()->value(), 0);
  QCOMPARE(panel.PlayButton()->text(), QStringLiteral("Play"));
  QVERIFY(!panel.TimerActive());
  // A medium that reports no length keeps the range it had.
  QCOMPARE(panel.Slider()->maximum(), 1000);
}

void PlayerPanelTest::pausedSeekStaysPaused() {
  PanelFixture fixture({media_.filePath("two.wav").toStdString()});
  PlayerPanel& panel = fixture.panel;
  fixture.list.selected[0] = true;
  panel.PlayPause();
  // Waits until playback is past 0.2 s, so the pause below stops a medium that is really running.
  QTRY_VERIFY_WITH_TIMEOUT(avp_get_cur_pos() > 0.2, 2000);
  panel.PlayPause();
  QVERIFY(panel.Paused());
  QCOMPARE(panel.PlayButton()->text(), QStringLiteral("Play"));
  panel.SeekByUser(1500);
  // The wait gives a playback that wrongly resumed time to move away from 1.5 s.
  QTest::qWait(400);
  QVERIFY(panel.Paused());
  // A seek while paused moves the position to within 0.05 s of 1.5 s and still leaves it paused.
  QVERIFY(qAbs(avp_get_cur_pos() - 1.5) < 0.05);

  panel.PlayPause();  // resumes from the new place
  QCOMPARE(panel.PlayButton()->text(), QStringLiteral("Pause"));
  QTRY_VERIFY_WITH_TIMEOUT(panel.Slider()->value() > 1500, 2000);
  // Stop works on a paused playback too.
  panel.PlayPause();
  panel.Stop();
  QVERIFY(!panel.Paused());
  QCOMPARE(panel.PlayIndex(), -1);
}

void PlayerPanelTest::previousAndNextWalkTheList() {
  const std::string wav = media_.filePath("two.wav").toStdString();
  PanelFixture fixture({wav, media_.filePath("one.flac").toStdString(), wav});
  PlayerPanel& panel = fixture.panel;
  fixture.list.selected[0] = true;
  panel.PlayPause();
  QCOMPARE(panel.PlayIndex(), 0);
  // At row 0 there is no earlier row, so Previous is disabled.
  QVERIFY(!panel.PreviousButton()->isEnabled());
  QVERIFY(panel.NextButton()->isEnabled());

  panel.Next();
  QCOMPARE(panel.PlayIndex(), 1);
  // Next selects only the new row and clears the old one, then plays it with its own range (one
  // second).
  QCOMPARE(fixture.list.selected, (std::vector<bool>{false, true, false}));
  QVERIFY(panel.Playing());
  QCOMPARE(panel.Slider()->maximum(), 1000);
  QVERIFY(panel.PreviousButton()->isEnabled());

  panel.Next();
  QCOMPARE(panel.PlayIndex(), 2);
  QVERIFY(!panel.NextButton()->isEnabled());  // the last row

  panel.Previous();
  QCOMPARE(panel.PlayIndex(), 1);
  QCOMPARE(fixture.list.selected, (std::vector<bool>{false, true, false}));
  QVERIFY(panel.Playing());
  // With nothing playing, Stop disables both Previous and Next.
  panel.Stop();
  QVERIFY(!panel.NextButton()->isEnabled());
  QVERIFY(!panel.PreviousButton()->isEnabled());
}

void PlayerPanelTest::badMediaIsReportedAndThePanelStaysUsable() {
  PanelFixture fixture({media_.filePath("notes.mp3").toStdString(), media_.filePath("gone.wav").toStdString(),
                        media_.filePath("one.flac").toStdString()});
  PlayerPanel& panel = fixture.panel;
  fixture.list.selected[0] = true;
  panel.PlayPause();
  QVERIFY(!panel.Playing());
  QVERIFY(!panel.TimerActive());
  // One message per failed open, naming the file and saying it has no sound or picture.
  QCOMPARE(fixture.prompt.messages.size(), 1);
  QVERIFY(fixture.prompt.messages[0].contains(media_.filePath("notes.mp3")));
  QVERIFY(fixture.prompt.messages[0].contains(QStringLiteral("no sound or picture")));

  fixture.list.selected = {false, true, false};
  panel.PlayPause();
  // gone.wav was never created, so the message says the file is missing.
  QCOMPARE(fixture.prompt.messages.size(), 2);
  QVERIFY(fixture.prompt.messages[1].contains(QStringLiteral("missing or cannot be read")));

  fixture.list.selected = {false, false, true};
  // After two failures the panel still plays a good row.
  panel.PlayPause();
  QVERIFY(panel.Playing());
  QCOMPARE(panel.PlayIndex(), 2);
}

void PlayerPanelTest::endOfMediumResetsThePanel() {
  PanelFixture fixture({media_.filePath("one.flac").toStdString()});
  PlayerPanel& panel = fixture.panel;
  fixture.list.selected[0] = true;
  panel.PlayPause();
  QVERIFY(panel.Playing());
  // The one-second FLAC ends by itself, and the timer stopping marks the reset, with up to three
  // seconds allowed.
  QTRY_VERIFY_WITH_TIMEOUT(!panel.TimerActive(), 3000);
  QVERIFY(!panel.Playing());
  QCOMPARE(panel.PlayIndex(), -1);
  QCOMPARE(panel.PlayButton()->text(), QStringLiteral("Play"));
  // And it plays again.
  panel.PlayPause();
  QVERIFY(panel.Playing());
}

void PlayerPanelTest::sliderTextsAndStates() {
  // The milliseconds are dropped: 3723999 ms is 3723.999 s, which is 1 h 2 min 3 s, so "01:02:03".
  QCOMPARE(PlayerPanel::FormatTime(3723999), QStringLiteral("01:02:03"));
  QCOMPARE(PlayerPanel::FormatTime(0), QStringLiteral("00:00:00"));
  PanelFixture fixture({});
  PlayerPanel& panel = fixture.panel;
  // The tooltip follows the value: 61500 ms reads as 00:01:01.
  panel.Slider()->setValue(61500);
  QCOMPARE(panel.Slider()->toolTip(), QStringLiteral("00:01:01"));
  // The duration is given in seconds, and 75.5 shows as 00:01:15, with the position still
  // 00:00:00.
  panel.ShowDuration(75.5);
  QCOMPARE(panel.TimeLabel()->text(), QStringLiteral("00:00:00 / 00:01:15"));
  // While ripping is active, seeking is turned off.
  panel.SetRippingActive(true);
  QVERIFY(!panel.Slider()->isEnabled());
  panel.SetRippingActive(false);
  QVERIFY(panel.Slider()->isEnabled());
  panel.PlayPause();  // an empty list: nothing happens
  QVERIFY(!panel.Playing());
}

void PlayerPanelTest::videoFramesReachTheArea() {
  PanelFixture fixture({media_.filePath("clip.avi").toStdString()});
  PlayerPanel& panel = fixture.panel;
  // The panel is shown so the video area has a size to scale frames into.
  panel.show();
  fixture.list.selected[0] = true;
  panel.PlayPause();
  QTRY_VERIFY_WITH_TIMEOUT(!panel.Video()->Frame().isNull(), 2000);
  const QImage frame = panel.Video()->Frame();
  QVERIFY(frame.width() <= panel.Video()->width());
  QVERIFY(frame.height() <= panel.Video()->height());
  // The clip is 160x120 (4:3), and a frame scaled to fit the area keeps that ratio.
  QCOMPARE(frame.width() * 3, frame.height() * 4);  // the picture keeps its shape
  panel.Stop();
  // Stop clears the last frame.
  QVERIFY(panel.Video()->Frame().isNull());
}

void PlayerPanelTest::mainWindowPlaysAListRow() {
  ScriptedPrompt prompt;
  MainWindow::Options options;
  options.program_folder = TONECAST_PROGRAM_DIR_BUILT;
  options.converter_program = TONECAST_FAKE_CONVERTER;
  options.prompt = &prompt;
  MainWindow window(options);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.AddFiles({media_.filePath("one.flac"), media_.filePath("two.wav")});
  QTRY_VERIFY(window.AddingDone());
  QCOMPARE(window.ListModel()->rowCount(), 2);
  // Clicking a row shows its duration before playback.
  const QRect row = window.ListView()->visualRect(window.ListModel()->index(1, 1));
  // Clicking row 1 (two.wav) shows its length in the time label before any playback.
  QTest::mouseClick(window.ListView()->viewport(), Qt::LeftButton, {}, row.center());
  QCOMPARE(window.Player()->TimeLabel()->text(), QStringLiteral("00:00:00 / 00:00:02"));
  window.Player()->PlayPause();
  QVERIFY(window.Player()->Playing());
  QCOMPARE(window.Player()->PlayIndex(), 1);
  // Next moves the index to 2 even though the main window's list has no row 2; nothing opens and
  // playback stops.
  window.Player()->Next();  // beyond the last row: nothing to open
  QVERIFY(!window.Player()->Playing());
  QCOMPARE(window.Player()->PlayIndex(), 2);
  window.Player()->Previous();  // back to the row before it
  QVERIFY(window.Player()->Playing());
  QCOMPARE(window.Player()->PlayIndex(), 1);
  // Previous goes back to row 1, plays it and selects it in the window's job list.
  QVERIFY(window.Jobs().Row(1).selected);
}

}  // namespace tonecast::ui::testing
