#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "app/config/LanguageManager.h"
#include "app/ui/CreatorPanel.h"
#include "app/ui/FileInfoWindow.h"
#include "app/ui/MediaListView.h"
#include "app/ui/MenuTranslation.h"
#include "app/ui/StatusPanel.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MediaListModel.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/UiTests.h"

namespace tonecast::ui::testing {
namespace {

MainWindow::Options TestOptions(ScriptedPrompt& prompt) {
  MainWindow::Options options;
  options.program_folder = TONECAST_PROGRAM_DIR_BUILT;
  options.converter_program = TONECAST_FAKE_CONVERTER;
  options.prompt = &prompt;
  return options;
}

QString Cell(MainWindow& window, int row, int column, int role = Qt::DisplayRole) {
  return window.ListModel()->index(row, column).data(role).toString();
}

QStringList ItemTexts(const QMenu* menu) {
  QStringList texts;
  for (QAction* action : menu->actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return texts;
}

uint32_t LanguageCommand(const char* name) {
  for (const auto& item : config::LanguageManager::Shared().LanguageMenu()) {
    if (QString::fromStdString(item.name).compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return item.command;
  }
  return 0;
}

}  // namespace

void MainWindowTest::menuBarOffersTheConverterCommands() {
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  QCOMPARE(window.MenuTitles(), (QStringList{"&File", "&Edit", "&Action", "&Tools", "&Help"}));
  const QList<QAction*> popups = window.menuBar()->actions();
  QCOMPARE(ItemTexts(popups[0]->menu()),
           (QStringList{"&Add...", "Add Folder", "-", "BackGround", "-", "Show File Infomation", "-", "E&xit"}));
  QCOMPARE(ItemTexts(popups[1]->menu()), (QStringList{"Check", "Uncheck", "-", "Select &All", "Select &None", "-",
                                                       "&Remove", "&Clear"}));
  QCOMPARE(ItemTexts(popups[2]->menu()),
           (QStringList{"&Encode Checked Items", "E&ncode Selected Item(s)", "-", "&Pause Checked Items",
                        "P&ause Selected Item(s)", "-", "&Stop Checked Items", "S&top Seleted Item(s)"}));
  QCOMPARE(ItemTexts(popups[4]->menu()), (QStringList{"Contents", "-", "Support", "-", "&About..."}));
  // After Converting: five radio items in value order, the stored value checked.
  QAction* nothing = window.MenuAction(command::kAfterShutDown + 4);
  QVERIFY(nothing != nullptr);
  QVERIFY(nothing->isChecked());
  QCOMPARE(ItemTexts(qobject_cast<QMenu*>(nothing->parent())),
           (QStringList{"No action", "Shut down", "Hibernate", "Standby", "Kill me"}));
  window.MenuAction(command::kAfterShutDown + 2)->trigger();
  QCOMPARE(window.AfterConvertAction(), 2);
  QVERIFY(!nothing->isChecked());
}

void MainWindowTest::addedFilesShowTheirCells() {
  QTemporaryDir folder;
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  const QString wav = CopySample("tone-a440.wav", folder.path(), "first take.wav");
  const QString mp3 = CopySample("tone-e660.mp3", folder.path(), "tone.e660.mp3");
  const QString junk = folder.path() + "/notes.final";
  QFile file(junk);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("not media");
  file.close();
  // Probed on a worker; the rows come in the order given, and the status bar
  // says when all are in.
  window.AddFiles({wav, mp3, junk, wav});
  QTRY_VERIFY(window.AddingDone());
  QCOMPARE(QString::fromStdString(window.Jobs().Row(1).source_path), mp3);
  QCOMPARE(QString::fromStdString(window.Jobs().Row(2).source_path), junk);
  QTRY_COMPARE(window.Status()->StatusLabel()->text(), QString("Load Finished!"));
  MediaListModel& model = *window.ListModel();
  QCOMPARE(model.rowCount(), 4);
  QCOMPARE(model.index(0, 0).data(Qt::CheckStateRole).toInt(), static_cast<int>(Qt::Checked));
  QCOMPARE(Cell(window, 0, 1), QString("first take"));
  QCOMPARE(Cell(window, 0, 2), QString("00:00:02"));
  QCOMPARE(Cell(window, 0, 3), QString("wav"));
  QCOMPARE(Cell(window, 0, 5), QString("-"));
  QCOMPARE(Cell(window, 1, 1), QString("tone.e660"));
  QCOMPARE(Cell(window, 1, 3), QString("mp3"));
  // A last "." followed by five characters belongs to the name.
  QCOMPARE(Cell(window, 2, 1), QString("notes.final"));
  QCOMPARE(Cell(window, 2, 5), QString("Unknown file"));
  QCOMPARE(model.index(2, 5).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
  // The same file twice: two rows of their own.
  QCOMPARE(Cell(window, 3, 1), QString("first take"));
  QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Name"));
  QCOMPARE(model.headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Status"));
  // Unticking through the check box reaches the list.
  QVERIFY(model.setData(model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
  QVERIFY(!window.Jobs().Row(1).checked);
  window.RunCommand(command::kCheckAll);
  QVERIFY(window.Jobs().Row(1).checked);
}

void MainWindowTest::folderAndDropAddOnlyFiles() {
  QTemporaryDir folder;
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  CopySample("tone-a440.wav", folder.path(), "a.wav");
  CopySample("tone-e660.mp3", folder.path(), "b.mp3");
  QDir(folder.path()).mkdir("sub.wav");
  QFile text(folder.path() + "/readme.txt");
  QVERIFY(text.open(QIODevice::WriteOnly));
  text.close();
  window.AddFolder(folder.path());
  QTRY_VERIFY(window.AddingDone());
  QCOMPARE(window.ListModel()->rowCount(), 2);
  // A drop of a folder adds nothing; a file adds one row.
  QMimeData dropped;
  dropped.setUrls({QUrl::fromLocalFile(folder.path() + "/sub.wav"), QUrl::fromLocalFile(folder.path() + "/a.wav")});
  QVERIFY(window.ListModel()->dropMimeData(&dropped, Qt::CopyAction, -1, -1, {}));
  QTRY_VERIFY(window.AddingDone());
  QCOMPARE(window.ListModel()->rowCount(), 3);
}

void MainWindowTest::removeAndClearEmptyTheList() {
  QTemporaryDir folder;
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  const QString wav = CopySample("tone-a440.wav", folder.path(), "a.wav");
  window.AddFiles({wav, wav, wav});
  QTRY_VERIFY(window.AddingDone());
  window.Jobs().SetSelected(1, true);
  window.RunCommand(command::kRemove);
  QCOMPARE(window.ListModel()->rowCount(), 2);
  window.RunCommand(command::kClear);
  QCOMPARE(window.ListModel()->rowCount(), 0);
}

void MainWindowTest::menuTextsFollowALanguageSwitch() {
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  const uint32_t german = LanguageCommand("German");
  const uint32_t english = LanguageCommand("English");
  QVERIFY(german != 0 && english != 0);
  QVERIFY(window.ChooseLanguage(german));
  QCOMPARE(window.MenuTitles(), (QStringList{"&Datei", "&Bearbeiten", "&Aktion", "&Extras", "&Hilfe"}));
  QCOMPARE(window.MenuAction(command::kEncode)->text(), QString("Markierte &konvertieren"));
  QCOMPARE(window.MenuAction(command::kChangeSkin)->text(), QString("&Skin wechseln..."));
  QCOMPARE(window.ListModel()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Dauer"));
  // The language menu marks the language in use, and the choice is kept.
  QVERIFY(window.MenuAction(german)->isChecked());
  QCOMPARE(QString::fromStdString(config::LanguageManager::Shared().GetCurrentLanguage()).toLower(), QString("german"));
  QVERIFY(window.ChooseLanguage(english));
  QCOMPARE(window.MenuTitles(), (QStringList{"&File", "&Edit", "&Action", "&Tools", "&Help"}));
  QCOMPARE(window.MenuAction(command::kEncode)->text(), QString("&Encode Checked Items"));
}

void MainWindowTest::creatorShowsTheFileInfoOfItsEntry() {
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QVERIFY(window.SwitchFunction(Function::kCreator));
  QTemporaryDir folder;
  const QString sample = CopySample("tone-e660.mp3", folder.path(), "Creator Entry.mp3");
  QCOMPARE(window.CreatorPanel()->AddFiles({sample}), 1);
  // The converter's list is empty: the page can only come from the creator's.
  window.CreatorPanel()->List().Jobs().SetSelected(0, true);
  QAction* from_menu_bar = window.MenuAction(command::kShowFileInfo);
  QVERIFY(from_menu_bar != nullptr);
  from_menu_bar->trigger();
  QVERIFY(window.FileInfo()->isVisible());
  QVERIFY(window.FileInfo()->PageText().find("Creator Entry.mp3") != std::string::npos);
  window.FileInfo()->ShowFileInfo(false);

  MediaListView* list = window.CreatorPanel()->ListView();
  emit list->customContextMenuRequested(QPoint(4, 4));
  QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  QAction* from_context = nullptr;
  for (QAction* action : menu->actions()) {
    if (CommandIdOf(action) == command::kShowFileInfo) from_context = action;
  }
  QVERIFY(from_context != nullptr);
  QVERIFY(from_context->isEnabled());
  from_context->trigger();
  menu->close();
  QVERIFY(window.FileInfo()->isVisible());
  QVERIFY(window.FileInfo()->PageText().find("Creator Entry.mp3") != std::string::npos);
}

}  // namespace tonecast::ui::testing
