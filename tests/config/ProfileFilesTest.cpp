/*
 * Covers profile files from loading to editing. FileProfile reads a profile from a package member
 * or a loose file. WriteProfileFile writes one back. ProfileList fills itself on loader threads
 * and runs the SaveAs, Rename, Delete and Save commands, asking questions through a prompt. The
 * fixture puts four system profiles into data.pkg and keeps settings in a scratch store. User
 * profiles are created by copying mp3.pf, and LoadedList returns a list only after loading has
 * finished.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>

#include "app/config/BuiltinStrings.h"
#include "app/config/FileProfile.h"
#include "app/config/LanguageManager.h"
#include "app/config/PackageArchive.h"
#include "app/config/ProfileList.h"
#include "app/config/ProfileWriter.h"
#include "app/config/SettingsStore.h"
#include "tests/config/MemoryProfile.h"
#include "tests/config/ResourceFolders.h"
#include "tests/config/ScriptedPrompt.h"

namespace tonecast::config {
namespace {

using testing::ResourceFolders;
using testing::ScratchFolder;
using testing::ScriptedPrompt;
using testing::WriteFileText;

// System profile with a German name under name_de. Its parameters ss, genre and title are empty.
const std::string kMp3 =
    "[Main]\r\nName = MP3 - 192 kbps\r\nname_de = MP3 - 192 kbit/s\r\nFormat = mp3\r\nExtName = mp3\r\n"
    "IsSysProfile = yes\r\n[Parameter]\r\nab = 0, \"Auto\", \"192\"\r\nss = 0, \"\", \"\"\r\n"
    "genre = 0, \"\", \"\"\r\ntitle = 0, \"\", \"\"\r\n";
// "TRUE" is another accepted spelling for IsSysProfile.
const std::string kFlac =
    "[Main]\r\nName = FLAC - lossless\r\nFormat = flac\r\nExtName = flac\r\nIsSysProfile = TRUE\r\n"
    "[Parameter]\r\nacodec = 0, \"\", \"flac\"\r\n";
// Has no IsSysProfile key and never shows up in the startup list.
const std::string kWma = "[Main]\r\nName = WMA\r\nFormat = wma\r\nExtName = wma\r\n";
// Has no Name key, so Load rejects it.
const std::string kNoName = "[Main]\r\nFormat = mp3\r\nExtName = mp3\r\n";

class ProfileFilesTest : public ::testing::Test {
 protected:
  ResourceFolders folders_;
  ScratchFolder settings_folder_;
  // A store that starts empty in each test, so last_profile_path and the other keys take their
  // defaults.
  SettingsStore settings_{settings_folder_ / "settings.keys"};
  // Initialized after folders_ by declaration order, which is needed for Program() to be valid.
  std::string p_ = folders_.Program();

  void SetUp() override {
    folders_.MakeDataPackage({{"profile/", ""},
                              {"profile/mp3.pf", kMp3},
                              {"profile/flac.pf", kFlac},
                              {"profile/wma.pf", kWma},
                              {"profile/noname.pf", kNoName}});
  }

  // A user profile written as Save as would, from the mp3 system profile.
  void MakeUserProfile(const std::string& file, const std::string& name) {
    // mp3 serves as both base and edited profile, so the user file carries mp3's values under the
    // new name.
    FileProfile mp3;
    ASSERT_TRUE(mp3.Load(p_ + "/profile/mp3.pf"));
    ASSERT_TRUE(WriteProfileFile(p_ + "/profile/user/" + file, name, mp3, mp3));
  }

  std::unique_ptr<ProfileList> LoadedList() {
    // StartLoading only launches the loaders. WaitUntilLoaded makes the returned list complete.
    auto list = std::make_unique<ProfileList>(settings_, p_);
    list->StartLoading();
    list->WaitUntilLoaded();
    return list;
  }
};

TEST_F(ProfileFilesTest, LoadReadsMainKeysAndParameters) {
  FileProfile profile;
  ASSERT_TRUE(profile.Load(p_ + "/profile/mp3.pf"));
  EXPECT_EQ(profile.GetName(), "MP3 - 192 kbps");
  // The short name is the upper-cased format, e.g. "mp3" gives "MP3".
  EXPECT_EQ(profile.GetShortName(), "MP3");
  EXPECT_TRUE(profile.IsSysProfile());
  EXPECT_EQ(DisplayText(profile), "MP3 - 192 kbps  (*.mp3)");
  EXPECT_EQ(profile.GetValue("ab"), "192");
  // outfilename is reported even though the file lacks it, because it is supplied after ss.
  EXPECT_TRUE(profile.HasParameter("outfilename"));  // follows ss
  // The file lists no genre presets, yet 126 come back from the option table.
  EXPECT_EQ(profile.GetPresets("genre", *std::make_unique<std::vector<std::string>>()), 126u);
  // Only ab has a value, so it is the only argument, written quoted with a trailing blank.
  EXPECT_EQ(profile.BuildArguments(), "-ab \"192\" ");

  FileProfile broken;
  EXPECT_FALSE(broken.Load(p_ + "/profile/noname.pf"));
  EXPECT_FALSE(broken.Load(p_ + "/profile/missing.pf"));

  // A plain .pf file on disk serves too.
  WriteFileText(settings_folder_ / "loose.pf", "[Main]\r\nName = Loose\r\nFormat = ogg\r\nExtName = ogg\r\n");
  FileProfile loose;
  ASSERT_TRUE(loose.Load((settings_folder_ / "loose.pf").string()));
  EXPECT_EQ(loose.GetShortName(), "OGG");
  // Without IsSysProfile, a loose profile is a user profile.
  EXPECT_FALSE(loose.IsSysProfile());
}

TEST_F(ProfileFilesTest, LocalisedNameFollowsTheLanguageCode) {
  FileProfile profile;
  ASSERT_TRUE(profile.Load(p_ + "/profile/mp3.pf"));
  // GetName checks the shared language's LANGCODE at each call, not at load time. "fr" has no
  // name_fr, so Name is used.
  LanguageManager::Shared().SetLanguageFromLines("German", {"LANGCODE=de"});
  EXPECT_EQ(profile.GetName(), "MP3 - 192 kbit/s");
  LanguageManager::Shared().SetLanguageFromLines("French", {"LANGCODE=fr"});
  EXPECT_EQ(profile.GetName(), "MP3 - 192 kbps");
  // Restores the shared language so later tests see the default names.
  LanguageManager::Shared().SetLanguageFromLines("english", {});
}

TEST_F(ProfileFilesTest, CloneIsIndependentAndSurvivesALostFile) {
  MakeUserProfile("Mine.pf", "Mine");
  FileProfile profile;
  ASSERT_TRUE(profile.Load(p_ + "/profile/user/Mine.pf"));
  // The clone holds its own values: setting title on it leaves the original unchanged.
  auto clone = profile.Clone();
  clone->SetValue("title", "Song");
  EXPECT_EQ(profile.GetValue("title"), "");
  ASSERT_TRUE(RemoveMember(p_ + "/profile/user/Mine.pf"));
  EXPECT_FALSE(RemoveMember(p_ + "/profile/user/Mine.pf"));  // gone already
  // RemoveMember deletes only from user.pkg. A data.pkg member stays, as the Exists check after
  // this shows.
  EXPECT_FALSE(RemoveMember(p_ + "/profile/mp3.pf"));        // data.pkg is never written
  EXPECT_TRUE(Exists(p_ + "/profile/mp3.pf"));
  // Cloning still works after the file is removed, so it needs only the loaded values.
  auto orphan = profile.Clone();
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(orphan->GetValue("ab"), "192");
}

// Main keys come out reversed (ExtName, Format, SName, Name), and parameters in reverse table
// order. IsSysProfile is not written, and " 256 " is trimmed to "256".
TEST_F(ProfileFilesTest, WrittenKeysStandInReverseOrderAndKeepTheirValues) {
  FileProfile mp3;
  ASSERT_TRUE(mp3.Load(p_ + "/profile/mp3.pf"));
  testing::MemoryProfile edited({testing::Param("ab", "Auto", " 256 "), testing::Param("genre", "", "Rock")});
  ASSERT_TRUE(WriteProfileFile(p_ + "/profile/user/Rock.PF", "Rock", mp3, edited));
  const auto text = ReadMember(p_ + "/profile/user/Rock.PF");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "[Main]\r\nExtName = mp3\r\nFormat = mp3\r\nSName = MP3\r\nName = Rock\r\n"
            "[Parameter]\r\nab = 0, \"Auto\", \"256\"\r\ngenre = 0, \"\", \"Rock\"\r\n"
            "title = 0, \"\", \"\"\r\noutfilename = 0, \"\", \"\"\r\nss = 0, \"\", \"\"\r\n");
  FileProfile reread;
  ASSERT_TRUE(reread.Load(p_ + "/profile/user/Rock.PF"));
  EXPECT_FALSE(reread.IsSysProfile());
  EXPECT_EQ(reread.GetValue("genre"), "Rock");
  EXPECT_EQ(reread.GetValue("ab"), "256");
}

TEST_F(ProfileFilesTest, StartupListsLastUsedFirstAndOnlyListedFormats) {
  MakeUserProfile("Mine.pf", "Mine");
  // The default last_profile_path is in folder form; the listing is in package
  // form. They must meet, or mp3 would be listed twice.
  auto list = LoadedList();
  // wma.pf and noname.pf are in the package but not in the list. mp3 is listed once and first
  // because the folder-form default meets the package-form listing.
  EXPECT_EQ(list->DisplayTexts(), (std::vector<std::string>{"MP3 - 192 kbps  (*.mp3)", "FLAC - lossless  (*.flac)",
                                                            "Mine  (*.mp3)"}));
  EXPECT_EQ(list->Selected(), 0u);
  // Reading back the stored key gives the folder-form path.
  EXPECT_EQ(settings_.ReadString("last_profile_path", ""), p_ + "/profile/mp3.pf");

  // The ripper's profile comes first when the ripper was the last function.
  settings_.WriteInt("last_run_function", 1);
  settings_.WriteString("lastcd_profile_path", p_ + "/profile/flac.pf");
  auto ripper = LoadedList();
  EXPECT_EQ(ripper->DisplayTexts().front(), "FLAC - lossless  (*.flac)");
  ASSERT_TRUE(ripper->Select(2));
  EXPECT_EQ(settings_.ReadString("lastcd_profile_path", ""), ripper->At(2)->GetPath());

  // Any other function: nothing first, nothing selected.
  settings_.WriteInt("last_run_function", 2);
  auto creator = LoadedList();
  EXPECT_EQ(creator->Count(), 3u);
  EXPECT_FALSE(creator->Selected());
}

// Counters are atomic because the callbacks arrive from loader threads.
struct CountingObserver : ProfileListObserver {
  std::atomic<int> current{0}, added{0}, system_done{0}, user_done{0};
  void OnCurrentProfileKnown() override { ++current; }
  void OnEntryAdded() override { ++added; }
  void OnSystemListComplete() override { ++system_done; }
  void OnUserListComplete() override { ++user_done; }
};

TEST_F(ProfileFilesTest, ObserverHearsTheLoadersAndSelectionFeedsQuickSettings) {
  CountingObserver observer;
  ProfileList list(settings_, p_, &observer);
  list.StartLoading();
  list.StartLoading();  // a second call starts nothing
  list.WaitUntilLoaded();
  // With no user profiles, the observer hears two added entries and one completion from each
  // loader.
  EXPECT_EQ(observer.current, 1);
  EXPECT_EQ(observer.added, 2);
  EXPECT_EQ(observer.system_done, 1);
  EXPECT_EQ(observer.user_done, 1);
  // Select returns the entry's quick settings, or nothing when the index is past the end.
  const auto quick = list.Select(0);
  ASSERT_TRUE(quick);
  EXPECT_EQ(quick->bit_rate, "192");
  EXPECT_TRUE(quick->sample_rate.empty());  // the profile has no ar parameter
  EXPECT_FALSE(list.Select(9));
}

// Six user and two system profiles give eight entries. DisplayTexts runs on this thread while the
// loaders add, and never reports more than the final count.
TEST_F(ProfileFilesTest, LoadersUnderConcurrentUse) {
  for (int i = 0; i < 6; ++i) MakeUserProfile("User" + std::to_string(i) + ".pf", "User " + std::to_string(i));
  for (int round = 0; round < 3; ++round) {
    ProfileList list(settings_, p_);
    list.StartLoading();
    // The GUI thread reads while the loaders add.
    std::size_t seen = 0;
    for (int i = 0; i < 200; ++i) seen = std::max(seen, list.DisplayTexts().size());
    list.WaitUntilLoaded();
    EXPECT_EQ(list.Count(), 8u);
    EXPECT_LE(seen, 8u);
  }
}

TEST_F(ProfileFilesTest, SaveAsAsksBeforeOverwritingAndRefusesTakenNames) {
  auto list = LoadedList();
  ScriptedPrompt prompt;
  FileProfile* mp3 = list->At(0);

  // The name is trimmed to "Rock". The file is then found in any letter case, in both folder and
  // package form, and the new entry is a user profile.
  EXPECT_EQ(list->SaveAs(mp3->GetPath(), "  Rock  ", *mp3, prompt), ProfileCommandResult::kDone);
  EXPECT_EQ(list->DisplayTexts().back(), "Rock  (*.mp3)");
  EXPECT_TRUE(Exists(p_ + "/profile/user/Rock.pf"));
  EXPECT_TRUE(Exists(p_ + "/profile/user/rock.pf"));
  EXPECT_TRUE(Exists(MapPath(p_ + "/profile/user/rock.pf"))) << MapPath(p_ + "/profile/user/rock.pf");
  EXPECT_FALSE(list->At(list->Count() - 1)->IsSysProfile());

  // The file exists: No keeps the dialog open, nothing written.
  prompt.answers = {false};
  // "rock.pf" targets the existing file, so a question is asked first. No returns kKeepDialogOpen
  // and writes nothing.
  EXPECT_EQ(list->SaveAs(mp3->GetPath(), "rock.pf", *mp3, prompt), ProfileCommandResult::kKeepDialogOpen);
  ASSERT_EQ(prompt.questions.size(), 1u);
  EXPECT_EQ(prompt.questions.back(), BuiltinText(149));
  // Yes, but the display name is taken (case-insensitive).
  prompt.answers = {true};
  // Yes still fails because the display name matches "Rock" without regard to case.
  EXPECT_EQ(list->SaveAs(mp3->GetPath(), "ROCK", *mp3, prompt), ProfileCommandResult::kKeepDialogOpen);
  EXPECT_EQ(prompt.messages.back(), BuiltinText(150));
  // A name that is no file name.
  EXPECT_EQ(list->SaveAs(mp3->GetPath(), "a/b", *mp3, prompt), ProfileCommandResult::kKeepDialogOpen);
  EXPECT_EQ(prompt.messages.back(), BuiltinText(152));
  // No rejected name added an entry: mp3, flac and Rock remain.
  EXPECT_EQ(list->Count(), 3u);
}

TEST_F(ProfileFilesTest, RenameAndDeleteWorkOnUserProfilesOnly) {
  auto list = LoadedList();
  ScriptedPrompt prompt;
  const std::string mp3 = list->At(0)->GetPath();
  ASSERT_EQ(list->SaveAs(mp3, "Rock", *list->At(0), prompt), ProfileCommandResult::kDone);
  const std::size_t rock = list->Count() - 1;
  const std::string rock_path = list->At(rock)->GetPath();

  // System profiles and unknown paths are refused outright.
  EXPECT_EQ(list->Rename(mp3, "New", prompt), ProfileCommandResult::kRefused);
  EXPECT_EQ(list->Delete(mp3, prompt), ProfileCommandResult::kRefused);
  EXPECT_EQ(list->Delete(p_ + "/profile/user/none.pf", prompt), ProfileCommandResult::kRefused);
  // Renaming to its own name in another case counts as a taken name.
  EXPECT_EQ(list->Rename(rock_path, "rock", prompt), ProfileCommandResult::kKeepDialogOpen);  // its own name
  EXPECT_EQ(prompt.messages.back(), BuiltinText(150));
  // The renamed entry keeps its index and stays selected.
  EXPECT_EQ(list->Rename(rock_path, "Stone", prompt), ProfileCommandResult::kDone);
  EXPECT_EQ(list->DisplayTexts()[rock], "Stone  (*.mp3)");
  EXPECT_EQ(list->Selected(), rock);

  prompt.answers = {false};
  // Answering No cancels. Yes deletes the file, and selection falls back to the first entry
  // because none followed the deleted one.
  EXPECT_EQ(list->Delete(rock_path, prompt), ProfileCommandResult::kCancelled);
  EXPECT_EQ(prompt.questions.back(), BuiltinText(156));
  prompt.answers = {true};
  EXPECT_EQ(list->Delete(rock_path, prompt), ProfileCommandResult::kDone);
  EXPECT_FALSE(Exists(p_ + "/profile/user/Rock.pf"));
  EXPECT_EQ(list->Count(), rock);
  EXPECT_EQ(list->Selected(), 0u);  // nothing moved into its place: the first entry

  // A reloaded list no longer holds it.
  EXPECT_EQ(LoadedList()->Count(), 2u);
}

// Entries move while a question waits (the loaders add, another command
// removes): the command still acts on the profile it was given.
TEST_F(ProfileFilesTest, DeleteErasesTheProfileItWasGivenWhateverMovedMeanwhile) {
  MakeUserProfile("a.pf", "First");
  MakeUserProfile("b.pf", "Second");
  auto list = LoadedList();
  const std::string first = p_ + "/profile/user/a.pf";
  const std::string second = p_ + "/profile/user/b.pf";
  ASSERT_TRUE(list->IndexOfPath(first) && list->IndexOfPath(second));

  // std::exchange clears while_asking, so the injected action runs at most once, during the first
  // question.
  class MovingPrompt : public ScriptedPrompt {
   public:
    std::function<void()> while_asking;
    bool AskYesNo(std::string_view text, MessageKind kind) override {
      if (auto run = std::exchange(while_asking, nullptr)) run();
      return ScriptedPrompt::AskYesNo(text, kind);
    }
  } prompt;
  ScriptedPrompt inner;
  inner.answers = {true};
  prompt.answers = {true};
  // While the question for b.pf waits, a.pf is deleted, which shifts the indices. The outer
  // command must still remove b.pf.
  prompt.while_asking = [&] { EXPECT_EQ(list->Delete(first, inner), ProfileCommandResult::kDone); };
  EXPECT_EQ(list->Delete(second, prompt), ProfileCommandResult::kDone);
  EXPECT_FALSE(Exists(first));
  EXPECT_FALSE(Exists(second));
  EXPECT_FALSE(list->IndexOfPath(first));
  EXPECT_FALSE(list->IndexOfPath(second));
  EXPECT_EQ(list->Count(), 2u);  // the two system profiles are still listed
}

TEST_F(ProfileFilesTest, SaveKeepsEditedValuesOfUserProfilesOnly) {
  auto list = LoadedList();
  ScriptedPrompt prompt;
  ASSERT_EQ(list->SaveAs(list->At(0)->GetPath(), "Mine", *list->At(0), prompt), ProfileCommandResult::kDone);
  FileProfile* profile = list->At(list->Count() - 1);
  profile->SetValue("ab", "320");
  profile->SetValue("genre", "Jazz");
  // Save refuses system profiles. For a user profile it writes the edited values and shows no
  // message.
  EXPECT_EQ(list->Save(list->At(0)->GetPath(), *list->At(0), prompt), ProfileCommandResult::kRefused);
  EXPECT_EQ(list->Save(profile->GetPath(), *profile, prompt), ProfileCommandResult::kDone);
  EXPECT_TRUE(prompt.messages.empty());

  auto reloaded = LoadedList();
  const auto index = reloaded->IndexOfPath(p_ + "/profile/user/Mine.pf");
  ASSERT_TRUE(index);
  EXPECT_EQ(reloaded->At(*index)->GetValue("ab"), "320");
  EXPECT_EQ(reloaded->At(*index)->GetValue("genre"), "Jazz");
  std::vector<std::string> genres;
  // Saving keeps the 126 genre presets from the table when the profile is read again.
  EXPECT_EQ(reloaded->At(*index)->GetPresets("genre", genres), 126u);
}

TEST_F(ProfileFilesTest, MenuItemsFollowTheKindOfProfile) {
  FileProfile system_profile;
  ASSERT_TRUE(system_profile.Load(p_ + "/profile/mp3.pf"));
  // A system profile gives three menu items, with only the first enabled. A MemoryProfile gives
  // four.
  const auto items = ProfileMenuItems(system_profile);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(items[0].enabled);
  EXPECT_FALSE(items[1].enabled);
  EXPECT_FALSE(items[2].enabled);
  EXPECT_EQ(ProfileMenuItems(testing::MemoryProfile({})).size(), 4u);
}

}  // namespace
}  // namespace tonecast::config
