/*
 * Exercises the side bar's profile menu and quick settings on a full MainWindow started from the
 * built program folder with a fake converter. Each test waits for both profile loaders, finds
 * profiles by the text of their entries in the profile box, and drives Save as, Rename and Delete.
 * Names come from a scripted name asker and confirmations from a ScriptedPrompt. The checks cover
 * the box, the ProfileList, the job rows and the stored settings. The last test checks
 * PropertyGrid's merging of presets directly, without a window.
 */
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "app/config/LanguageManager.h"
#include "app/config/ProfileList.h"
#include "app/config/SettingsCatalogue.h"
#include "app/config/SettingsStore.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PropertyGrid.h"
#include "app/ui/SideBar.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/UiTests.h"

namespace tonecast::ui::testing {
namespace {

using config::ProfileCommandResult;

// The window keeps only a pointer to the prompt, so each test declares the prompt before the
// window; the prompt is then destroyed after it.
MainWindow::Options TestOptions(ScriptedPrompt& prompt) {
  MainWindow::Options options;
  options.program_folder = TONECAST_PROGRAM_DIR_BUILT;
  options.converter_program = TONECAST_FAKE_CONVERTER;
  options.prompt = &prompt;
  return options;
}

// Waits for both loaders and lets their queued news reach the side bar.
void WaitForProfiles(MainWindow& window) {
  window.Profiles().WaitUntilLoaded();
  // Loading can finish before the queued updates reach the side bar, so events are pumped and the
  // check then retries until the box holds one entry per loaded profile.
  QCoreApplication::processEvents();
  QTRY_VERIFY(window.Side()->ProfileBox()->count() == static_cast<int>(window.Profiles().Count()));
}

QStringList BoxTexts(const QComboBox* box) {
  QStringList texts;
  for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
  return texts;
}

// Box entries are a profile name followed by two spaces and a parenthesised part, so matching on
// name + "  (" keeps "MP3" from hitting "MP3 - 192 kbps"; returns -1 when no entry matches.
int IndexStartingWith(const QComboBox* box, const QString& name) {
  for (int i = 0; i < box->count(); ++i) {
    if (box->itemText(i).startsWith(name + "  (")) return i;
  }
  return -1;
}

// Answers the name dialog from a list; none left: Cancel.
SideBar::NameAsker Names(QStringList* names, QStringList* captions) {
  // Every caption is recorded, including the call that cancels, so a test can count how often the
  // dialog appeared; the names are taken in order, and both lists must outlive the asker.
  return [names, captions](const QString& caption, const QString&) -> std::optional<QString> {
    captions->append(caption);
    if (names->isEmpty()) return std::nullopt;
    return names->takeFirst();
  };
}

}  // namespace

void ProfileMenuTest::saveAsAddsAUserProfile() {
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  WaitForProfiles(window);
  SideBar& side = *window.Side();
  const int mp3 = IndexStartingWith(side.ProfileBox(), "MP3 - 192 kbps");
  QVERIFY(mp3 >= 0);
  side.ChooseProfile(mp3);
  // An edited bit rate goes into the saved copy.
  side.BitRateSlider()->setValue(side.BitRateSlider()->minimum());
  QStringList names{"My Small MP3"};
  QStringList captions;
  side.SetNameAsker(Names(&names, &captions));
  QCOMPARE(side.SaveProfileAs(), ProfileCommandResult::kDone);
  const int saved = IndexStartingWith(side.ProfileBox(), "My Small MP3");
  QVERIFY2(saved >= 0, qPrintable(BoxTexts(side.ProfileBox()).join('|')));
  // The copy is only added: the box keeps its choice.
  QCOMPARE(side.ProfileBox()->currentIndex(), mp3);
  QCOMPARE(QString::fromStdString(window.Profiles().At(static_cast<std::size_t>(saved))->GetValue("ab")), QString("32"));
  // A profile made with Save as is a user profile, even though it was copied from a system one.
  QVERIFY(!window.Profiles().At(static_cast<std::size_t>(saved))->IsSysProfile());
  QVERIFY(prompt.messages.isEmpty());
}

void ProfileMenuTest::saveAsRefusesATakenName() {
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  WaitForProfiles(window);
  SideBar& side = *window.Side();
  const int before = side.ProfileBox()->count();
  // A taken name keeps the dialog open; Cancel then ends it.
  QStringList names{"MP3 - 192 kbps"};
  QStringList captions;
  side.SetNameAsker(Names(&names, &captions));
  QCOMPARE(side.SaveProfileAs(), ProfileCommandResult::kCancelled);
  // Two captions: the dialog was asked once with the taken name and once more, when the empty list
  // answered Cancel; only one message was shown between them.
  QCOMPARE(captions.size(), 2);
  QCOMPARE(prompt.messages.size(), 1);
  QCOMPARE(prompt.messages.front(), QString("The profile name has already existed. Please change to another name."));
  QCOMPARE(side.ProfileBox()->count(), before);
}

void ProfileMenuTest::renameAndDeleteAUserProfile() {
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  WaitForProfiles(window);
  SideBar& side = *window.Side();
  QStringList names{"Draft"};
  QStringList captions;
  side.SetNameAsker(Names(&names, &captions));
  QCOMPARE(side.SaveProfileAs(), ProfileCommandResult::kDone);
  side.ChooseProfile(IndexStartingWith(side.ProfileBox(), "Draft"));
  // Reassigning the list the asker points to scripts the next dialog answer.
  names = {"Final"};
  QCOMPARE(side.RenameProfile(), ProfileCommandResult::kDone);
  QCOMPARE(captions.last(), QString("Rename Profile"));
  QVERIFY(IndexStartingWith(side.ProfileBox(), "Final") >= 0);
  QCOMPARE(IndexStartingWith(side.ProfileBox(), "Draft"), -1);
  const int count = side.ProfileBox()->count();
  side.ChooseProfile(IndexStartingWith(side.ProfileBox(), "Final"));
  // Answers Yes to the delete confirmation, whose text is checked next.
  prompt.answers = {true};
  QCOMPARE(side.DeleteProfile(), ProfileCommandResult::kDone);
  QCOMPARE(prompt.questions.last(), QString("Are you sure to delete current profile?"));
  QCOMPARE(side.ProfileBox()->count(), count - 1);
  QCOMPARE(IndexStartingWith(side.ProfileBox(), "Final"), -1);
}

void ProfileMenuTest::systemProfileMenuDisablesRenameAndDelete() {
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  WaitForProfiles(window);
  SideBar& side = *window.Side();
  side.ChooseProfile(IndexStartingWith(side.ProfileBox(), "MP3 - 192 kbps"));
  auto* button = side.findChild<QToolButton*>();
  QVERIFY(button != nullptr && button->menu() != nullptr);
  // Invoking aboutToShow directly lets the menu set its enabled states without actually opening a
  // menu popup.
  QMetaObject::invokeMethod(button->menu(), "aboutToShow");
  QStringList items;
  // " (off)" marks disabled actions, so a single compare checks both the texts and the enabled
  // states.
  for (QAction* action : button->menu()->actions()) items << action->text() + (action->isEnabled() ? "" : " (off)");
  QCOMPARE(items, (QStringList{"Save as...", "Rename (off)", "Delete (off)"}));
  // Rename is refused before any dialog is shown.
  QStringList names;
  QStringList captions;
  side.SetNameAsker(Names(&names, &captions));
  QCOMPARE(side.RenameProfile(), ProfileCommandResult::kRefused);
  // The empty caption list proves that the name asker was never called.
  QVERIFY(captions.isEmpty());
}

void ProfileMenuTest::quickSettingsEditTheSelectedJobs() {
  QTemporaryDir folder;
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  WaitForProfiles(window);
  SideBar& side = *window.Side();
  side.ChooseProfile(IndexStartingWith(side.ProfileBox(), "MP3 - 192 kbps"));
  const QString wav = CopySample("tone-a440.wav", folder.path(), "a.wav");
  // The same file is added twice, giving two jobs; only row 1 is selected, and ShowSelectedJobs
  // loads it into the quick settings.
  window.AddFiles({wav, wav});
  QTRY_VERIFY(window.AddingDone());
  window.Jobs().SetSelected(1, true);
  side.ShowSelectedJobs();
  QCOMPARE(side.SampleRateSlider()->value(), 2);  // 44100 Hz
  QVERIFY(window.Jobs().Row(1).selected);
  side.SampleRateSlider()->setValue(0);  // 22050 Hz
  QCOMPARE(QString::fromStdString(side.EditedProfile()->GetValue("ar")), QString("22050"));
  side.VolumeSlider()->setValue(7);      // 200%
  {
    auto rows = window.Jobs().LockRows();
    QCOMPARE(QString::fromStdString(rows.JobAt(1).profile->GetValue("ar")), QString("22050"));
    QCOMPARE(QString::fromStdString(rows.JobAt(1).profile->GetValue("vol_factor")), QString("200%"));
    // The volume slider edits the profile's "vol_factor" only; the row's own volume field stays at
    // 100.
    QCOMPARE(rows.JobAt(1).volume, 100);
    // The row not selected keeps its own profile.
    QCOMPARE(QString::fromStdString(rows.JobAt(0).profile->GetValue("ar")), QString("44100"));
  }
  // The grid shows the selected job's value, and an edit in the grid reaches it.
  QTreeWidgetItem* rate = side.Grid()->ItemOf("ar");
  QVERIFY(rate != nullptr);
  QCOMPARE(rate->text(1), QString("22050"));
  // Setting 48000 in the grid reaches the selected job and moves the sample rate slider to
  // position 3.
  side.Grid()->SetValue("ar", "48000");
  QCOMPARE(QString::fromStdString(window.Jobs().LockRows().JobAt(1).profile->GetValue("ar")), QString("48000"));
  QCOMPARE(side.SampleRateSlider()->value(), 3);
}

void ProfileMenuTest::quickSettingsShowAutoAndChangeOnlyTheEditedValue() {
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  WaitForProfiles(window);
  SideBar& side = *window.Side();
  // Reads the named value from the profile the side bar is editing.
  const auto value = [&](const char* name) { return QString::fromStdString(side.EditedProfile()->GetValue(name)); };
  // Lossless: sample rate and channels are left to the converter.
  side.ChooseProfile(IndexStartingWith(side.ProfileBox(), "FLAC - lossless"));
  QCOMPARE(side.SampleRateCaption()->text(), QString("Sample Rate: auto"));
  // Changing the volume must not turn the "Auto" sample rate and channels into fixed values.
  side.VolumeSlider()->setValue(5);
  QCOMPARE(value("vol_factor"), QString("150%"));
  QCOMPARE(value("ar"), QString("Auto"));
  QCOMPARE(value("ac"), QString("Auto"));
  QCOMPARE(side.SampleRateCaption()->text(), QString("Sample Rate: auto"));
  // Moving the sample rate slider fixes only "ar"; "ac" stays "Auto".
  side.SampleRateSlider()->setValue(3);
  QCOMPARE(value("ar"), QString("48000"));
  QCOMPARE(value("ac"), QString("Auto"));
  QCOMPARE(side.SampleRateCaption()->text(), QString("Sample Rate: 48000 Hz"));
  side.ChooseProfile(IndexStartingWith(side.ProfileBox(), "MP3 - 192 kbps"));
  QCOMPARE(side.BitRateCaption()->text(), QString("Bit Rate: 192 kb/s"));
  // A grid edit to "Auto" updates the bit rate caption just as a slider move would.
  side.Grid()->SetValue("ab", "Auto");
  QCOMPARE(side.BitRateCaption()->text(), QString("Bit Rate: auto"));
  // The word is the language's.
  const auto english = qScopeGuard([&] {
    config::LanguageManager::Shared().SetLanguage("English");
    side.Retranslate();
  });
  config::LanguageManager::Shared().SetLanguage("German");
  side.Retranslate();
  QVERIFY2(side.BitRateCaption()->text().endsWith(": automatisch"), qPrintable(side.BitRateCaption()->text()));
}

void ProfileMenuTest::deleteOfTheLastEntryChoosesTheFirst() {
  QTemporaryDir folder;
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  WaitForProfiles(window);
  SideBar& side = *window.Side();
  const int mp3 = IndexStartingWith(side.ProfileBox(), "MP3 - 192 kbps");
  side.ChooseProfile(mp3);
  window.AddFiles({CopySample("tone-a440.wav", folder.path(), "a.wav")});
  QTRY_VERIFY(window.AddingDone());
  window.Jobs().SetSelected(0, true);
  // Reads row 0's profile name each time it is called, taking the rows lock on each call.
  const auto job_profile = [&] { return QString::fromStdString(window.Jobs().LockRows().JobAt(0).profile->GetName()); };
  // Save as adds the copy at the end; the choice and the selected job stay.
  QStringList names{"Zz Last"};
  QStringList captions;
  side.SetNameAsker(Names(&names, &captions));
  QCOMPARE(side.SaveProfileAs(), ProfileCommandResult::kDone);
  const int last = side.ProfileBox()->count() - 1;
  QVERIFY2(side.ProfileBox()->itemText(last).startsWith("Zz Last  ("), qPrintable(side.ProfileBox()->itemText(last)));
  QCOMPARE(side.ProfileBox()->currentIndex(), mp3);
  QCOMPARE(QString::fromStdString(side.EditedProfile()->GetName()), QString("MP3 - 192 kbps"));
  QCOMPARE(job_profile(), QString("MP3 - 192 kbps"));
  // Deleting the last entry chooses the first; the selected job keeps its profile.
  window.Jobs().SetSelected(0, false);
  side.ChooseProfile(last);
  window.Jobs().SetSelected(0, true);
  prompt.answers = {true};
  QCOMPARE(side.DeleteProfile(), ProfileCommandResult::kDone);
  // One entry fewer: the count now equals the deleted entry's former index.
  QCOMPARE(side.ProfileBox()->count(), last);
  QCOMPARE(side.ProfileBox()->currentIndex(), 0);
  QCOMPARE(side.EditedProfile()->GetName(), window.Profiles().At(0)->GetName());
  // The fallback to the first profile is also stored as the last-used profile path.
  QCOMPARE(config::ReadTextSetting("last_profile_path"), window.Profiles().At(0)->GetPath());
  QCOMPARE(job_profile(), QString("MP3 - 192 kbps"));
}

void ProfileMenuTest::missingLastProfileFallsBackToTheFirst() {
  // The last-used profile's file is gone (deleted, or the program moved): the side
  // bar must not name one profile while nothing is chosen.
  config::SettingsStore& store = config::SettingsStore::Default();
  // The current path is kept so it can be written back at the end of the test.
  const std::string kept = store.ReadString("last_profile_path", "");
  QVERIFY(store.WriteString("last_profile_path", "/nowhere/profile/gone.pf"));
  ScriptedPrompt prompt;
  MainWindow window(TestOptions(prompt));
  WaitForProfiles(window);
  SideBar& side = *window.Side();
  // Retries until the list has a selection, which the fallback must set to index 0.
  QTRY_VERIFY(window.Profiles().Selected().has_value());
  QCOMPARE(*window.Profiles().Selected(), std::size_t{0});
  QCOMPARE(side.ProfileBox()->currentIndex(), 0);
  QVERIFY(side.EditedProfile() != nullptr);
  QCOMPARE(side.EditedProfile()->GetName(), window.Profiles().At(0)->GetName());
  QVERIFY(side.Grid()->ItemOf("ar") != nullptr);
  // Loading the window replaced the missing path in the store.
  QVERIFY(store.ReadString("last_profile_path", "") != "/nowhere/profile/gone.pf");
  store.WriteString("last_profile_path", kept);
}

void ProfileMenuTest::gridOffersOnlyFlaggedPresetsCommonToAll() {
  // Builds a parameter with only a name and presets; its other fields are zero or empty.
  const auto parameter = [](const char* name, std::vector<std::string> presets) {
    return config::ProfileParameter{name, 0, "", "", std::move(presets)};
  };
  const auto presets_of = [](const PropertyGrid& grid, const QString& name) {
    QTreeWidgetItem* item = grid.ItemOf(name);
    // "(not shown)" makes a missing grid row fail the compare instead of passing as an empty
    // preset list.
    return item != nullptr ? item->data(1, PropertyGrid::kPresetsRole).toStringList() : QStringList{"(not shown)"};
  };
  PropertyGrid grid;
  // "vol_factor" has no preset flag; "ab" and "acodec" have it.
  grid.ShowProfiles({{parameter("ab", {"64", "128"}), parameter("acodec", {"ac3", "mp2"}), parameter("vol_factor", {"50%", "100%"})},
                     {parameter("ab", {"128", "192"}), parameter("acodec", {"g726"}), parameter("vol_factor", {"50%", "100%"})}});
  // Presets common to both profiles: {"64","128"} and {"128","192"} share only "128".
  QCOMPARE(presets_of(grid, "ab"), QStringList{"128"});
  // Nothing in common is nothing offered, not the table's list: a plain field.
  QCOMPARE(presets_of(grid, "acodec"), QStringList());
  // With no preset flag, "vol_factor" gets no offer even though both profiles list the same
  // values.
  QCOMPARE(presets_of(grid, "vol_factor"), QStringList());
  grid.ShowProfiles({{parameter("vol_factor", {"50%", "100%"}), parameter("an", {})}});
  QCOMPARE(presets_of(grid, "vol_factor"), QStringList());
  QCOMPARE(presets_of(grid, "an"), (QStringList{"true", "false"}));  // a switch keeps its choice
}

}  // namespace tonecast::ui::testing
