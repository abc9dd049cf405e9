/*
 * Checks the HTML page of file information, both byte for byte for one record and by section for
 * varied stream counts. It also checks how a skin change reaches the window's style sheet, the
 * visible page, the stored last_skin, the skin chooser, the CD panels, the function tabs and the
 * info window's own caption and mask. A last test covers how fixed status colours are lifted onto
 * dark list backgrounds. Tests that look at skin values first select Default, since closing a
 * window stores the last skin in the default settings.
 */
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include "app/config/BuiltinStrings.h"
#include "app/config/SettingsStore.h"
#include "app/config/SkinManager.h"
#include "app/ui/FileInfoPage.h"
#include "app/ui/CdRipPanel.h"
#include "app/ui/CreatorPanel.h"
#include "app/ui/FileInfoWindow.h"
#include "app/ui/FunctionTabBar.h"
#include "app/ui/ReadableColour.h"
#include "app/ui/SkinButtonBar.h"
#include "app/ui/MainWindow.h"
#include "app/ui/SkinChooserDialog.h"
#include "app/ui/UiLook.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/UiTests.h"

namespace tonecast::ui::testing {
namespace {

// Looks up built-in English text, so the expected pages can spell their labels in English.
std::string English(uint32_t id) { return std::string(config::BuiltinText(id)); }

MainWindow::Options Options(ScriptedPrompt& prompt) {
  MainWindow::Options options;
  options.program_folder = TONECAST_PROGRAM_DIR_BUILT;
  options.converter_program = TONECAST_FAKE_CONVERTER;
  options.prompt = &prompt;
  return options;
}

// Returns 0 when no menu item has that folder name. The Midnight check below rejects that, since 0
// is below kFirstSkinCommand.
uint32_t SkinCommand(MainWindow& window, const std::string& folder) {
  for (const auto& item : window.Skins().SkinMenu()) {
    if (item.folder_name == folder) return item.command;
  }
  return 0;
}

}  // namespace

// Worked values: 1:2:3 is written 01:02:03. A bit rate of 1411999 drops its remainder to give
// 1411kbps, and 800000 gives 800kbps. A frame rate of 25.0 keeps two decimals as 25.00fps, and two
// channels read 2 (Stereo). The & in the path, the tags in the title and the quotes in the comment
// all come out as entities.
void SkinTest::pageOfOneRecordIsWrittenAsLaidDown() {
  conversion::MediaInfo info;
  info.path = "/music/a&b.avi";
  info.hours = 1;
  info.minutes = 2;
  info.seconds = 3;
  info.bit_rate = 1411999;
  info.video.push_back({"mpeg4", 640, 480, 25.0f, 800000});
  info.audio.push_back({"mp3", 2, 128000, 44100});
  info.data.push_back({"subrip", 0});
  info.tags.title = "<script>alert(1)</script>";
  info.tags.comment = "100% \"live\"";
  const std::string pre = "<pre><font color=\"#333333\" face=\"verdana\">";
  const std::string fieldset = "<fieldset style=\"width:95%;font-size:10px\" align=\"center\">";
  const std::string legend = "<legend><font color='#0099CC' face=\"verdana\"><strong>";
  const std::string legend_end = "</strong></font></legend>";
  const std::string close = "</font></pre></fieldset>";
  std::string expected =
      "<body bgcolor='#102030'><p><b><font color='#0000' face=\"Tahoma\" size=1>/music/a&amp;b.avi</font></b></p>" +
      fieldset + legend + "Summary:\n" + legend_end + pre + "  Duration:\t\t01:02:03\n  Bit Rate:\t\t1411kbps" +
      close + fieldset + legend + "Video:" + legend_end + pre +
      "  Description:\t\tmpeg4\n  Size:\t\t640x480\n  Bit Rate:\t\t800kbps\n  Frame Rate:\t25.00fps" + close +
      fieldset + legend + "Audio:" + legend_end + pre +
      "  Description:\t\tmp3\n  Bit Rate:\t\t128kbps\n  Sample Rate:\t44100Hz\n  Channels:\t2 (Stereo)" + close +
      fieldset + legend + "Context" + legend_end;
  const char* tag_labels[] = {"Title:", "Author:", "Album:", "Year:", "Genre:", "Composer:", "Orig. Artist:",
                              "Copyright:", "URL:", "Encoded by:"};
  // Every tag gets its own pre line; only Title has a value, so the other lines end right after
  // their tabs.
  for (const char* label : tag_labels) {
    expected += pre + "  " + label + "\t\t" +
                (std::string(label) == "Title:" ? "&lt;script&gt;alert(1)&lt;/script&gt;" : "") + "\n";
  }
  expected += "  Comment:\t100% &quot;live&quot;\n\n" + close;
  expected += "<u><font color='#000000' face=\"Tahoma\" size=2>Data:<pre><font color='#000000'>  Description: \tsubrip"
              "  Bit Rate:\t0kbps</font></pre></body><br>";
  QCOMPARE(QString::fromStdString(FileInfoPage(info, "#102030", English)), QString::fromStdString(expected));
  // A single quote in the background colour becomes &#39;, so the injected onload stays inside the
  // bgcolor value.
  QCOMPARE(QString::fromStdString(EmptyFileInfoPage("#F3F6FA' onload='x")),
           QString("<body bgcolor='#F3F6FA&#39; onload=&#39;x'></body>"));
}

// One stream of a kind gets a plain heading such as >Video:<, while two are numbered Video: 0 and
// Video: 1. One channel reads 1 (Mono) and six read 6 Channels. A width of 0 drops the Size line;
// heights are always 240, so 320 gives 320x240. With no streams, only Summary, Context and Comment
// remain.
void SkinTest::pageSectionsFollowTheStreams_data() {
  QTest::addColumn<int>("videos");
  QTest::addColumn<int>("audios");
  QTest::addColumn<int>("channels");
  QTest::addColumn<int>("width");
  QTest::addColumn<QStringList>("present");
  QTest::addColumn<QStringList>("absent");
  QTest::newRow("one each") << 1 << 1 << 1 << 320 << QStringList{">Video:<", ">Audio:<", "1 (Mono)", "320x240"}
                            << QStringList{"Video: 0", "Audio: 0"};
  QTest::newRow("two audio") << 0 << 2 << 6 << 0 << QStringList{">Audio: 0<", ">Audio: 1<", "\t6 Channels"}
                             << QStringList{">Audio:<", "Video:"};
  QTest::newRow("two video, no width") << 2 << 0 << 0 << 0 << QStringList{">Video: 0<", ">Video: 1<"}
                                       << QStringList{"Size:", "Audio:"};
  QTest::newRow("no streams") << 0 << 0 << 0 << 0 << QStringList{"Summary:", "Context", "Comment:"}
                              << QStringList{"Video:", "Audio:", "Data:"};
}

void SkinTest::pageSectionsFollowTheStreams() {
  QFETCH(int, videos);
  QFETCH(int, audios);
  QFETCH(int, channels);
  QFETCH(int, width);
  QFETCH(QStringList, present);
  QFETCH(QStringList, absent);
  conversion::MediaInfo info;
  for (int i = 0; i < videos; ++i) info.video.push_back({"h264", width, 240, 30.0f, 0});
  for (int i = 0; i < audios; ++i) info.audio.push_back({"aac", channels, 96000, 48000});
  const QString page = QString::fromStdString(FileInfoPage(info, "#FFFFFF", English));
  for (const QString& text : present) QVERIFY2(page.contains(text), qPrintable(text));
  for (const QString& text : absent) QVERIFY2(!page.contains(text), qPrintable(text));
}

// The file name holds HTML, so the page must show it escaped both before and after the skin
// change.
void SkinTest::skinChangeRedrawsTheShellAndThePage() {
  ScriptedPrompt prompt;
  MainWindow window(Options(prompt));
  QCOMPARE(window.Skins().CurrentSkinName(), std::string("Default"));
  QVERIFY(CurrentLook().shell.from_skin);
  QVERIFY(!window.styleSheet().isEmpty());
  QCOMPARE(CurrentLook().shell.info_background, QString("#F3F6FA"));

  const QString sample = CopySample("tone-a440.wav", QDir::tempPath(), "Skin <b>Tone</b>.wav");
  window.AddFiles({sample});
  QTRY_VERIFY(window.AddingDone());
  QCOMPARE(window.Jobs().RowCount(), 1);
  window.Jobs().SetSelected(0, true);
  window.RunCommand(command::kShowFileInfo);
  FileInfoWindow* info = window.FileInfo();
  QVERIFY(info->isVisible());
  QVERIFY(info->PageText().find("Skin &lt;b&gt;Tone&lt;/b&gt;.wav") != std::string::npos);
  QVERIFY(info->PageText().find("bgcolor='#F3F6FA'") != std::string::npos);

  const uint32_t midnight = SkinCommand(window, "Midnight");
  QVERIFY(midnight >= config::kFirstSkinCommand);
  const QString light_sheet = window.styleSheet();
  window.RunCommand(midnight);
  QCOMPARE(window.Skins().CurrentSkinName(), std::string("Midnight"));
  QVERIFY(window.MenuAction(midnight)->isChecked());
  QVERIFY(window.styleSheet() != light_sheet);
  QCOMPARE(CurrentLook().shell.info_background, QString("#DCE2EA"));
  // The visible page is rewritten on the new background.
  QVERIFY(info->PageText().find("bgcolor='#DCE2EA'") != std::string::npos);
  QVERIFY(!window.EncodeButton()->icon().isNull());

  info->ShowFileInfo(false);
  QVERIFY(!info->isVisible());
  // Hiding the window leaves an empty page on the current skin's background.
  QCOMPARE(QString::fromStdString(info->PageText()), QString("<body bgcolor='#DCE2EA'></body>"));
  window.close();
  // Closing the window writes the current skin to the default settings as last_skin.
  QCOMPARE(QString::fromStdString(config::SettingsStore::Default().ReadString("last_skin", "")), QString("Midnight"));
  QFile::remove(sample);
}

void SkinTest::chooserAppliesOnlyAnotherSkin() {
  ScriptedPrompt prompt;
  MainWindow window(Options(prompt));
  window.RunCommand(SkinCommand(window, "Default"));
  SkinChooserDialog dialog(window.Skins(), &window);
  QListWidget* list = dialog.List();
  // Two skins are listed. Apply stays disabled while the current skin is selected, and again once
  // the chosen one has been applied.
  QCOMPARE(list->count(), 2);
  QCOMPARE(list->currentItem()->text(), QString("Default"));
  QVERIFY(!dialog.ApplyButton()->isEnabled());
  QVERIFY(!dialog.Preview()->pixmap().isNull());
  list->setCurrentRow(1);
  QVERIFY(dialog.ApplyButton()->isEnabled());
  dialog.ApplyButton()->click();
  QCOMPARE(window.Skins().CurrentSkinName(), std::string("Midnight"));
  QVERIFY(!dialog.ApplyButton()->isEnabled());
}

void SkinTest::cdPanelsAndTabsFollowTheSkin() {
  ScriptedPrompt prompt;
  MainWindow window(Options(prompt));
  window.RunCommand(SkinCommand(window, "Default"));
  CDRipDlg& rip = *window.RipPanel();
  CCreatorPanel& creator = *window.CreatorPanel();
  // The sections' own values: ButtonHeight, the font, the images with text under them.
  QCOMPARE(rip.ButtonBar()->minimumHeight(), 69);
  QCOMPARE(rip.font().family(), QString("DejaVu Sans"));
  for (QToolButton* button : {rip.RipButton(), rip.CddbButton(), creator.BurnButton(), creator.StopButton()}) {
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(button->iconSize(), QSize(48, 48));
  }
  QVERIFY(window.styleSheet().contains("#RipTrackView QHeaderView::section"));
  QVERIFY(window.styleSheet().contains("QProgressBar#CapacityBar[level=\"over\"]::chunk"));
  auto* tabs = static_cast<FunctionTabBar*>(window.FunctionTabs());
  QVERIFY(tabs->SkinDrawn());
  // Tabs are drawn by the skin at 36 pixels high. The current tab keeps its down frame even while
  // the bar is disabled; modulo 3 picks the next of the three tabs, wrapping from the last to the
  // first.
  QCOMPARE(tabs->tabRect(0).height(), 36);  // the background strip's height
  QCOMPARE(tabs->FrameOf(tabs->currentIndex()), kFrameDown);
  tabs->setEnabled(false);  // as while a run goes on
  QCOMPARE(tabs->FrameOf(tabs->currentIndex()), kFrameDown);
  QCOMPARE(tabs->FrameOf((tabs->currentIndex() + 1) % 3), kFrameDisabled);
  tabs->setEnabled(true);
  // The info window draws its caption bar, so it has no frame of the window manager's
  // and its rounded corner images shape it.
  FileInfoWindow* info = window.FileInfo();
  QVERIFY(info->SysMenuBox().isValid());
  QVERIFY(info->OwnCaption());
  QVERIFY(info->windowFlags().testFlag(Qt::FramelessWindowHint));
  // Both top corners fall outside the mask, but the middle of the top edge and the bottom-left
  // corner lie inside, so only the top corners are rounded.
  QVERIFY(!info->mask().contains(QPoint(0, 0)));
  QVERIFY(!info->mask().contains(QPoint(info->width() - 1, 0)));
  QVERIFY(info->mask().contains(QPoint(info->width() / 2, 1)));
  QVERIFY(info->mask().contains(QPoint(0, info->height() - 1)));

  // Another skin redraws the panels with its section's colours and images.
  const QImage light_rip = rip.RipButton()->icon().pixmap(QSize(48, 48)).toImage();
  const QString light_sheet = window.styleSheet();
  window.RunCommand(SkinCommand(window, "Midnight"));
  QCOMPARE(CurrentLook().rip.text, QColor(0xE1, 0xE6, 0xEC));
  QCOMPARE(CurrentLook().creator.button_text_disabled, QColor(0x66, 0x70, 0x7D));
  QVERIFY(rip.RipButton()->icon().pixmap(QSize(48, 48)).toImage() != light_rip);
  QVERIFY(!creator.BurnButton()->icon().isNull());
  QVERIFY(window.styleSheet().contains("#CreatorListView { color: #e1e6ec; }"));
  QVERIFY(window.styleSheet() != light_sheet);

  // Without a skin the desktop's buttons come back.
  SetLook(UiLook{});
  window.ApplyLook();
  QCOMPARE(rip.ButtonBar()->minimumHeight(), 0);
  QCOMPARE(rip.RipButton()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  QVERIFY(!tabs->SkinDrawn());
  QVERIFY(!info->SysMenuBox().isValid());
  QVERIFY(!info->OwnCaption());
  QVERIFY(info->mask().isEmpty());
}

// Colours that already read well stay as they are, whether dark reds and greys on the light list
// or a light colour on the dark one. Dark red and green on the dark list must change.
void SkinTest::fixedStatusColoursReadOnADarkList_data() {
  QTest::addColumn<QColor>("fixed");
  QTest::addColumn<QColor>("background");
  QTest::addColumn<bool>("unchanged");
  const QColor light(0xF3, 0xF6, 0xFA);
  const QColor dark(0x23, 0x27, 0x2E);
  QTest::newRow("abort on light") << QColor(128, 0, 0) << light << true;
  QTest::newRow("unknown grey on light") << QColor(128, 128, 128) << light << true;
  QTest::newRow("abort on dark") << QColor(128, 0, 0) << dark << false;
  QTest::newRow("completed on dark") << QColor(0, 128, 0) << dark << false;
  QTest::newRow("already light on dark") << QColor(0xEC, 0xE6, 0xE1) << dark << true;
}

void SkinTest::fixedStatusColoursReadOnADarkList() {
  QFETCH(QColor, fixed);
  QFETCH(QColor, background);
  QFETCH(bool, unchanged);
  const QColor shown = ReadableOn(fixed, background);
  if (unchanged) {
    QCOMPARE(shown, fixed);
    return;
  }
  // A changed colour must reach a contrast ratio of at least 4.5 against the background, be
  // lighter than before, and keep its hue within 0.02.
  QVERIFY2(ContrastRatio(shown, background) >= 4.5, qPrintable(shown.name()));
  QVERIFY(shown.lightnessF() > fixed.lightnessF());
  QVERIFY(std::abs(shown.hslHueF() - fixed.hslHueF()) < 0.02);  // its own hue
}

}  // namespace tonecast::ui::testing
