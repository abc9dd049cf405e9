#pragma once
// The desktop test classes.
#include <QObject>
#include <QTemporaryDir>

namespace tonecast::ui {
class CCreatorPanel;
class CEraseRewritableDiscDlg;
}  // namespace tonecast::ui

namespace tonecast::ui::testing {

class ScriptedPrompt;

// Menus, the list and its cells, the language switch.
class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void menuBarOffersTheConverterCommands();
  void addedFilesShowTheirCells();
  void folderAndDropAddOnlyFiles();
  void removeAndClearEmptyTheList();
  void menuTextsFollowALanguageSwitch();
  void helpPageFollowsTheLanguageAndAboutTheVersionSetting();
  void everyMenuAndDialogTextIsTranslated();
  void dialogEntriesReachTheControlsAndLeaveWithTheLanguage();
  void qtDialogsFollowTheLanguage();
  void creatorShowsTheFileInfoOfItsEntry();
};

// Encode, progress, pause, stop through the scheduler with the stand-in converter.
class ConversionTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void encodeShowsProgressThenCompleted();
  void pauseResumeAndStop();
  void failedConverterShowsFail();
  void typedOutputFolderCountsAtOnce();
  void statusAndLogFollowTheStartedAndChosenJob();
 private:
  QTemporaryDir work_;
};

// Save as, rename and delete from the profile menu.
class ProfileMenuTest : public QObject {
  Q_OBJECT
 private slots:
  void saveAsAddsAUserProfile();
  void saveAsRefusesATakenName();
  void renameAndDeleteAUserProfile();
  void systemProfileMenuDisablesRenameAndDelete();
  void quickSettingsEditTheSelectedJobs();
  void quickSettingsShowAutoAndChangeOnlyTheEditedValue();
  void deleteOfTheLastEntryChoosesTheFirst();
  void missingLastProfileFallsBackToTheFirst();
  void gridOffersOnlyFlaggedPresetsCommonToAll();
};

// The General and File pages.
class PreferencesTest : public QObject {
  Q_OBJECT
 private slots:
  void processLimitsAreChecked_data();
  void processLimitsAreChecked();
  void onePriorityBoxStaysOn();
  void schemesAreSpelledWithTheirCaptions();
  void replacementFieldsTakeOneCharacter();
};

// Output folder, single instance, tray, countdown.
class PanelsTest : public QObject {
  Q_OBJECT
 private slots:
  void outputFolderIsTrimmedAndStored_data();
  void outputFolderIsTrimmedAndStored();
  void secondInstanceIsRefused();
  void backGroundWithoutTrayMinimises();
  void countdownRunsOutAsOk();
};

// The CD ripper: a disc image through CDDB, renaming, rip, pause, resume and
// stop; the drive poll; the server list and the CD pages; the function switch.
class RipPanelTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void imageRipWithCddbNamesPauseResumeAndStop();
  void lookupCancelLeavesTheDiscUnnamed();
  void pollingFollowsTheImageComingAndGoing();
  void trackTableChangesOnlyWhenItsViewIsTold();
  void serverListAndCddbPageWriteTheirSettings();
  void functionSwitchIsRememberedAndTranslated();
  void keyboardReachesEveryControl();
 private:
  QTemporaryDir work_;
};

// The CD creator: a mixed compilation burned twice to an image recorder through
// the waiting dialog; erasing a virtual CD-RW; the creator's menus.
class CreatorPanelTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void twoCopiesAfterWaitingForAWritableDisc();
  void eraseAVirtualRewritableDisc();
  void capacityBarShowsTheChosenMedium();
  void mediaPollFollowsTheDiscAndItsDriveChanges();
  void tooSmallDiscWaitsForABiggerOne();
 private:
  void DriveEraseDialog(CEraseRewritableDiscDlg& dialog, CCreatorPanel& panel, ScriptedPrompt& prompt,
                        const QString& spec);
  QTemporaryDir work_;
};

// Skins on the shell, the chooser, and the file-information page.
class SkinTest : public QObject {
  Q_OBJECT
 private slots:
  void pageOfOneRecordIsWrittenAsLaidDown();
  void pageSectionsFollowTheStreams_data();
  void pageSectionsFollowTheStreams();
  void skinChangeRedrawsTheShellAndThePage();
  void chooserAppliesOnlyAnotherSkin();
  void cdPanelsAndTabsFollowTheSkin();
  void fixedStatusColoursReadOnADarkList_data();
  void fixedStatusColoursReadOnADarkList();
};

// The player panel's rules, playing real media through the player library.
class PlayerPanelTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void playNeedsARowAndStopResets();
  void pausedSeekStaysPaused();
  void previousAndNextWalkTheList();
  void badMediaIsReportedAndThePanelStaysUsable();
  void endOfMediumResetsThePanel();
  void sliderTextsAndStates();
  void videoFramesReachTheArea();
  void mainWindowPlaysAListRow();
 private:
  QTemporaryDir media_;
};

}  // namespace tonecast::ui::testing

namespace tonecast::ui::testing {

// Not a test: tests/ui/take-screenshots runs it under Xvfb to save pictures of the
// main window (in $TONECAST_SCREENSHOT_DIR) for review.
class ScreenshotTool : public QObject {
  Q_OBJECT
 private slots:
  void mainWindow();
  void cdRipper();
  void playerMidPlay();
  void converterInEachLanguage();
};

}  // namespace tonecast::ui::testing
