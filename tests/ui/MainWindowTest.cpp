/*
 * These tests drive a MainWindow built by TestOptions, which points it at the built program folder
 * and a fake converter and sends every prompt to a ScriptedPrompt, so no dialog waits for a
 * person. The helpers read list cells, menu item texts, language-menu command ids and parsed .lang
 * files from the source tree. Files are probed on a worker, so each test waits on AddingDone
 * before it reads rows. The language lives in the shared LanguageManager and carries from one test
 * to the next, so tests that need English set it first.
 */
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
#include <map>
#include <functional>
#include <QToolButton>
#include <QTabWidget>
#include <QTabBar>
#include <QGroupBox>
#include <QComboBox>

#include "app/config/LanguageManager.h"
#include "app/ui/CdFunctionIds.h"
#include "app/config/SkinManager.h"
#include "app/config/LanguageTranslation.h"
#include "app/config/LanguageFile.h"
#include "app/ui/UiText.h"
#include "app/ui/SideBar.h"
#include "app/ui/PreferencesDialog.h"
#include "app/ui/OutputPanel.h"
#include "app/ui/MenuTranslation.h"
#include "app/ui/DialogTexts.h"
#include "app/config/SettingsStore.h"
#include "app/ui/CreatorPanel.h"
#include "app/ui/FileInfoWindow.h"
#include "app/ui/MediaListView.h"
#include "app/ui/StatusPanel.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MediaListModel.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/UiTests.h"

namespace tonecast::ui::testing {
namespace {

// Only the prompt's address is stored, so each test declares its ScriptedPrompt before the window
// and keeps it alive as long as the window.
MainWindow::Options TestOptions(ScriptedPrompt& prompt) {
  MainWindow::Options options;
  options.program_folder = TONECAST_PROGRAM_DIR_BUILT;
  options.converter_program = TONECAST_FAKE_CONVERTER;
  options.prompt = &prompt;
  return options;
}

// An index outside the model gives an invalid QVariant, which reads as an empty string.
QString Cell(MainWindow& window, int row, int column, int role = Qt::DisplayRole) {
  return window.ListModel()->index(row, column).data(role).toString();
}

// Separators become "-" so an expected list shows the menu's layout, and the texts keep their "&"
// mnemonic markers.
QStringList ItemTexts(const QMenu* menu) {
  QStringList texts;
  for (QAction* action : menu->actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return texts;
}

// Names are matched without regard to case, and 0 comes back when no language menu item has that
// name, so callers check for 0 before they use the id.
uint32_t LanguageCommand(const char* name) {
  for (const auto& item : config::LanguageManager::Shared().LanguageMenu()) {
    if (QString::fromStdString(item.name).compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return item.command;
  }
  return 0;
}

// Files are read from the source tree's resources/lang folder, not from the built program folder.
// If a file cannot be opened, an empty LanguageFile comes back, so every lookup in it fails and
// gets reported as missing. The lines are converted with LanguageLinesToUtf8 before they are
// parsed.
config::LanguageFile ShippedLanguage(const char* name) {
  QFile file(QStringLiteral(TONECAST_SOURCE_DIR "/resources/lang/") + name + ".lang");
  if (!file.open(QIODevice::ReadOnly)) return {};
  std::vector<std::string> lines;
  for (const QByteArray& line : file.readAll().split('\n')) lines.push_back(line.toStdString());
  return config::ParseLanguageLines(config::LanguageLinesToUtf8(std::move(lines)));
}

}  // namespace

void MainWindowTest::menuBarOffersTheConverterCommands() {
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  // Titles and item texts are compared exactly, "&" markers included, and the Tools menu
  // (popups[3]) is not checked item by item.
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
  // Choosing value 2 stores it as the after-convert action and unchecks the item that was checked
  // before, so the items act as one radio group.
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
  // QTRY_VERIFY runs the event loop until the worker reports that it is done, up to QtTest's
  // default timeout.
  QTRY_VERIFY(window.AddingDone());
  // Rows 1 and 2 keep the order given, even though the junk file cannot be probed.
  QCOMPARE(QString::fromStdString(window.Jobs().Row(1).source_path), mp3);
  QCOMPARE(QString::fromStdString(window.Jobs().Row(2).source_path), junk);
  QTRY_COMPARE(window.Status()->StatusLabel()->text(), QString("Load Finished!"));
  MediaListModel& model = *window.ListModel();
  QCOMPARE(model.rowCount(), 4);
  QCOMPARE(model.index(0, 0).data(Qt::CheckStateRole).toInt(), static_cast<int>(Qt::Checked));
  // The name cell drops the extension, so "first take.wav" is shown as "first take", and the
  // duration is formatted hh:mm:ss.
  QCOMPARE(Cell(window, 0, 1), QString("first take"));
  QCOMPARE(Cell(window, 0, 2), QString("00:00:02"));
  QCOMPARE(Cell(window, 0, 3), QString("wav"));
  QCOMPARE(Cell(window, 0, 5), QString("-"));
  // Only the last extension is removed: "tone.e660.mp3" becomes "tone.e660".
  QCOMPARE(Cell(window, 1, 1), QString("tone.e660"));
  QCOMPARE(Cell(window, 1, 3), QString("mp3"));
  // A last "." followed by five characters belongs to the name.
  QCOMPARE(Cell(window, 2, 1), QString("notes.final"));
  // A file that cannot be probed is marked "Unknown file" in grey (128, 128, 128), and its name is
  // shown as it stands.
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
  // Only the two sample files become rows, not the directory named sub.wav and not readme.txt.
  QCOMPARE(window.ListModel()->rowCount(), 2);
  // A drop of a folder adds nothing; a file adds one row.
  QMimeData dropped;
  dropped.setUrls({QUrl::fromLocalFile(folder.path() + "/sub.wav"), QUrl::fromLocalFile(folder.path() + "/a.wav")});
  // A row and column of -1 append the drop, and the call still returns true when one of the URLs
  // is a folder and is skipped.
  QVERIFY(window.ListModel()->dropMimeData(&dropped, Qt::CopyAction, -1, -1, {}));
  QTRY_VERIFY(window.AddingDone());
  QCOMPARE(window.ListModel()->rowCount(), 3);
}

void MainWindowTest::removeAndClearEmptyTheList() {
  QTemporaryDir folder;
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  const QString wav = CopySample("tone-a440.wav", folder.path(), "a.wav");
  // The same file three times gives three rows, so Remove can be checked on a single selected row.
  window.AddFiles({wav, wav, wav});
  QTRY_VERIFY(window.AddingDone());
  window.Jobs().SetSelected(1, true);
  // Remove takes only the selected row (1), which leaves 2; Clear then empties the list whatever
  // is selected.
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
  // Both ids must be found, or ChooseLanguage would be given 0.
  QVERIFY(german != 0 && english != 0);
  QVERIFY(window.ChooseLanguage(german));
  QCOMPARE(window.MenuTitles(), (QStringList{"&Datei", "&Bearbeiten", "&Aktion", "&Extras", "&Hilfe"}));
  // The switch reaches menu titles, item texts and the list's column headers.
  QCOMPARE(window.MenuAction(command::kEncode)->text(), QString("Markierte &konvertieren"));
  QCOMPARE(window.MenuAction(command::kChangeSkin)->text(), QString("&Skin wechseln..."));
  QCOMPARE(window.ListModel()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Dauer"));
  // The language menu marks the language in use, and the choice is kept.
  QVERIFY(window.MenuAction(german)->isChecked());
  // The choice is stored in the shared LanguageManager, and the name is lowered before comparing
  // because its stored case is not fixed.
  QCOMPARE(QString::fromStdString(config::LanguageManager::Shared().GetCurrentLanguage()).toLower(), QString("german"));
  QVERIFY(window.ChooseLanguage(english));
  QCOMPARE(window.MenuTitles(), (QStringList{"&File", "&Edit", "&Action", "&Tools", "&Help"}));
  QCOMPARE(window.MenuAction(command::kEncode)->text(), QString("&Encode Checked Items"));
}

void MainWindowTest::helpPageFollowsTheLanguageAndAboutTheVersionSetting() {
  const std::filesystem::path program = TONECAST_PROGRAM_DIR_BUILT;
  config::LanguageManager& language = config::LanguageManager::Shared();
  QVERIFY(language.SetLanguage("German"));
  // A language with its own page gets a suffixed file (index_de.html), and a page with no
  // localised copy falls back to the plain name.
  QVERIFY(HelpPagePath(program, "index.html").endsWith("/help/index_de.html"));
  QVERIFY(HelpPagePath(program, "support.html").endsWith("/help/support.html"));  // none of its own
  QVERIFY(language.SetLanguage("French"));
  QVERIFY(HelpPagePath(program, "index.html").endsWith("/help/index_fr.html"));
  QVERIFY(language.SetLanguage("English"));
  QVERIFY(HelpPagePath(program, "index.html").endsWith("/help/index.html"));

  config::SettingsStore& settings = config::SettingsStore::Default();
  // The stored "version" string is what AboutVersion shows. An empty value makes it fall back to a
  // different, non-empty text, and writing it also leaves the shared store empty for later tests.
  settings.WriteString("version", "7.1 (test build)");
  QCOMPARE(AboutVersion(), QString("7.1 (test build)"));
  settings.WriteString("version", "");
  QVERIFY(!AboutVersion().isEmpty());
  QVERIFY(AboutVersion() != QString("7.1 (test build)"));
}

// Every text of the menus and dialogs is translated. Dialog texts are listed in
// English.lang with the program's own English text (the shipped-language check
// holds German and French against that list); menu texts, which English leaves to
// the program (a context menu may word a command unlike the menu bar), must have
// their entries in German.lang and French.lang.
void MainWindowTest::everyMenuAndDialogTextIsTranslated() {
  // The language is shared and earlier tests change it, so English is set first; otherwise the
  // collected texts would not be the program's English ones.
  QVERIFY(config::LanguageManager::Shared().SetLanguage("English"));
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  // Waits for the profiles so the profile button's menu, read below, has its items.
  window.Profiles().WaitUntilLoaded();
  // The dialog stays alive until the end, so its texts are among the live dialog entries checked
  // below.
  PreferencesDialog preferences(prompt, &window);

  // Keyed by command id, or by popup number for submenus. A key seen twice keeps the last text, so
  // each key is checked once.
  std::map<uint32_t, QString> menu_texts;
  const auto skipped = [](uint32_t command) {
    // Names (languages, skins, drives), and items whose texts are string entries.
    return (command >= config::kFirstLanguageCommand && command < config::kFirstSkinCommand + 100) ||
           (command >= command::kFirstDrive && command <= command::kLastDrive) ||
           (command >= command::kAfterShutDown && command <= command::kAfterShutDown + 4) ||
           command == command::kOpenDiscImage;
  };
  // Submenus are numbered from the shared counter in depth-first order, and the counter is passed
  // by reference so the numbers run on through nested menus. For example, if File gets P and holds
  // one submenu, that submenu gets P+1 and Edit gets P+2. Leaf actions are keyed by their command
  // id unless skipped.
  std::function<void(const QList<QAction*>&, uint32_t&)> walk = [&](const QList<QAction*>& actions, uint32_t& popup) {
    for (QAction* action : actions) {
      if (action->isSeparator()) continue;
      if (QMenu* submenu = action->menu()) {
        menu_texts[popup++] = action->text();
        walk(submenu->actions(), popup);
      } else if (!skipped(CommandIdOf(action))) {
        menu_texts[CommandIdOf(action)] = action->text();
      }
    }
  };
  // Each function has its own menu-bar id and context-menu id, and FirstPopupNumber gives the
  // first popup number for each.
  const std::pair<Function, std::pair<uint32_t, uint32_t>> functions[] = {
      {Function::kConverter, {kConverterMenuId, kConverterContextMenuId}},
      {Function::kRipper, {kRipperMenuId, kRipperContextMenuId}},
      {Function::kCreator, {kCreatorMenuId, kCreatorContextMenuId}}};
  for (const auto& [function, menus] : functions) {
    // The menu bar is walked after each switch, so items that only one function shows are
    // collected too.
    QVERIFY(window.SwitchFunction(function));
    uint32_t popup = config::FirstPopupNumber(menus.first);
    walk(window.menuBar()->actions(), popup);
    // The context menu is built on demand and deleted here once it has been walked.
    QMenu* context = window.BuildListContextMenu();
    popup = config::FirstPopupNumber(menus.second);
    walk(context->actions(), popup);
    delete context;
  }
  QVERIFY(window.SwitchFunction(Function::kConverter));
  // The first QToolButton found under the side bar is taken as the profile button.
  auto* profile_button = window.Side()->findChild<QToolButton*>();
  // The menu's aboutToShow signal is invoked by name, so the items it adds on showing are present
  // without opening the menu.
  QMetaObject::invokeMethod(profile_button->menu(), "aboutToShow");
  for (QAction* action : profile_button->menu()->actions()) menu_texts[CommandIdOf(action)] = action->text();
  // A lower bound, so a walk that collects nothing, or too little, fails here and does not pass
  // with no missing entries.
  QVERIFY(menu_texts.size() > 60);

  QStringList missing;
  for (const char* name : {"German", "French"}) {
    const config::LanguageFile translation = ShippedLanguage(name);
    for (const auto& [key, text] : menu_texts) {
      const std::string* entry = config::FindLastEntry(translation.menus, key);
      // An entry that is absent or empty counts as missing, and the message names the key in hex
      // as #M…# with the English text beside it.
      if (entry == nullptr || entry->empty()) missing << QString::asprintf("%s lacks #M%X# (%s)", name, key, qPrintable(text));
    }
  }
  const config::LanguageFile english = ShippedLanguage("English");
  const auto dialog_entries = DialogTexts::LiveEntries();
  QVERIFY(dialog_entries.size() > 20);  // the panels, the tool bar and the preferences
  // Dialog texts are held only against English.lang, and they must equal the live English text
  // exactly; the message shows the text with escapes, as a .lang line would hold it.
  for (const auto& [key, text] : dialog_entries) {
    const std::string* entry = config::FindLastEntry(english.dialogs, key);
    if (entry == nullptr || *entry != text) {
      missing << QString::asprintf("English.lang should hold #D%X# \"%s\"", key, config::EncodeLanguageEscapes(text).c_str());
    }
  }
  // All gaps from the three checks are reported in one failure.
  QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
}

// Dialog entries reach labels, buttons, group boxes, tabs and combo boxes (one
// LF-separated text), and a switch back to a language without them shows the
// built-in English texts again.
void MainWindowTest::dialogEntriesReachTheControlsAndLeaveWithTheLanguage() {
  config::LanguageManager& language = config::LanguageManager::Shared();
  QVERIFY(language.SetLanguage("English"));
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  const uint32_t german = LanguageCommand("German");
  QVERIFY(window.ChooseLanguage(german));
  // Tab texts and the output panel's label take the German dialog entries.
  QCOMPARE(window.FunctionTabs()->tabText(0), QString("Konverter"));
  // The same label is read again after switching back, which shows the text is replaced in place.
  const auto* folder_label = window.Output()->findChild<QLabel*>();
  QCOMPARE(folder_label->text(), QString("Ausgabeordner:"));
  {
    PreferencesDialog preferences(prompt, &window);
    QCOMPARE(preferences.windowTitle(), QString("Einstellungen"));
    QCOMPARE(preferences.Pages()->tabText(0), QString("Allgemein"));
    QComboBox* after = preferences.AfterConvertBox();
    // The after-convert box holds five items, and index 4 is the one checked for "Nichts tun" and,
    // in English, "Nothing".
    QCOMPARE(after->count(), 5);
    QCOMPARE(after->itemText(4), QString("Nichts tun"));
    QCOMPARE(preferences.findChild<QGroupBox*>()->title(), QString("Benennungsschema"));
  }
  QVERIFY(window.ChooseLanguage(LanguageCommand("English")));
  QCOMPARE(window.FunctionTabs()->tabText(0), QString("Converter"));
  QCOMPARE(folder_label->text(), QString("Output folder:"));
  PreferencesDialog preferences(prompt, &window);
  QCOMPARE(preferences.AfterConvertBox()->itemText(4), QString("Nothing"));
}

// Qt's own dialogs (a file chooser, a standard button) speak the language too.
void MainWindowTest::qtDialogsFollowTheLanguage() {
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  QVERIFY(window.ChooseLanguage(LanguageCommand("French")));
  // A translation asked for in Qt's QPlatformTheme context follows ChooseLanguage, and English
  // returns the source text unchanged.
  QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Annuler"));
  QVERIFY(window.ChooseLanguage(LanguageCommand("German")));
  QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Abbrechen"));
  QVERIFY(window.ChooseLanguage(LanguageCommand("English")));
  QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancel"));
}

void MainWindowTest::creatorShowsTheFileInfoOfItsEntry() {
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  // The window is shown and exposed first, because the context menu below has to become an active
  // popup.
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QVERIFY(window.SwitchFunction(Function::kCreator));
  QTemporaryDir folder;
  const QString sample = CopySample("tone-e660.mp3", folder.path(), "Creator Entry.mp3");
  // AddFiles on the creator panel returns the number of rows it added.
  QCOMPARE(window.CreatorPanel()->AddFiles({sample}), 1);
  // The converter's list is empty: the page can only come from the creator's.
  window.CreatorPanel()->List().Jobs().SetSelected(0, true);
  QAction* from_menu_bar = window.MenuAction(command::kShowFileInfo);
  QVERIFY(from_menu_bar != nullptr);
  // The menu-bar item shows the creator's selected entry while the creator function is active.
  from_menu_bar->trigger();
  QVERIFY(window.FileInfo()->isVisible());
  QVERIFY(window.FileInfo()->PageText().find("Creator Entry.mp3") != std::string::npos);
  // The page is hidden again, so the visibility checked after the context menu can only come from
  // the context item.
  window.FileInfo()->ShowFileInfo(false);

  MediaListView* list = window.CreatorPanel()->ListView();
  // The signal is emitted directly in place of a right click, and QTRY waits until the menu it
  // opens becomes the active popup.
  emit list->customContextMenuRequested(QPoint(4, 4));
  QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  QAction* from_context = nullptr;
  // The item is found by its command id, not by text, so the language does not matter.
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
