#pragma once
// The profile list of the side bar: every listed profile, the last-used one
// first, with Save, Save as, Rename and Delete.
//
// At start two loader threads list the system profiles (data.pkg profile/) and
// the user's (user.pkg profile/user/) and add them as they load. Entries are
// kept in blocks — the last-used profile, then system, then user profiles, each
// block in folder order — so the list does not depend on which loader is faster.
//
// Threads: the loaders add entries; every other call comes from one thread (the
// GUI's, or the command line's). The entries and the selection are guarded by
// list_lock_. Profile objects are owned by the list and live until their entry
// is removed; only the owning thread removes entries.
#include <cstddef>
#include <filesystem>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/config/FileProfile.h"
#include "app/config/QuickSettings.h"

namespace tonecast::config {

class SettingsStore;
class UserPrompt;

// Notifications to the window; called on a loader thread.
class ProfileListObserver {
 public:
  virtual ~ProfileListObserver() = default;
  // The last-used profile is listed, selected and current.
  virtual void OnCurrentProfileKnown() {}
  // An entry was added.
  virtual void OnEntryAdded() {}
  // The system loader is done (and with it the start-up list but for user
  // profiles still loading).
  virtual void OnSystemListComplete() {}
  virtual void OnUserListComplete() {}
};

enum class ProfileOrigin { kLastUsed, kSystem, kUser, kAdded };

enum class ProfileCommandResult {
  kDone,
  kKeepDialogOpen,  // the user is to enter another name
  kCancelled,       // the user said No
  kFailed,          // a message was shown
  kRefused,         // not offered for this profile (system profile, bad index)
};

// The items of a profile's context menu, in order, with their state.
struct ProfileMenuItem {
  std::string_view text;
  bool enabled;
};
std::vector<ProfileMenuItem> ProfileMenuItems(const Profile& profile);

class ProfileList {
 public:
  // `program_folder` holds data.pkg and is the root of the folder-form paths.
  ProfileList(SettingsStore& settings, std::filesystem::path program_folder,
              ProfileListObserver* observer = nullptr);
  ~ProfileList();
  ProfileList(const ProfileList&) = delete;
  ProfileList& operator=(const ProfileList&) = delete;

  // Writes the default `last_profile_path` when empty and starts both loaders
  // (once; later calls do nothing).
  void StartLoading();
  // Blocks until both loaders are done.
  void WaitUntilLoaded();

  std::size_t Count() const;
  std::vector<std::string> DisplayTexts() const;
  // The profile of an entry; stays valid until that entry is removed.
  FileProfile* At(std::size_t index) const;
  ProfileOrigin OriginAt(std::size_t index) const;
  std::optional<std::size_t> Selected() const;
  FileProfile* Current() const;
  std::optional<std::size_t> IndexOfPath(std::string_view path) const;
  // The entry's profile, found by path; owned by the list until the owning
  // thread removes the entry, so it stays valid across a question.
  FileProfile* FindByPath(std::string_view path) const;
  // What a view lists, taken at one moment: each entry's text and the path that
  // names it to the commands.
  struct Listed {
    std::string display;
    std::string path;
  };
  std::vector<Listed> Listing() const;

  // Makes an entry current, stores its path in `lastcd_profile_path` while the
  // CD ripper is the active function, else in `last_profile_path`, and returns
  // the quick settings it carries.
  std::optional<QuickSettings> Select(std::size_t index);
  // The same for the entry at `path`, wherever it stands now.
  std::optional<QuickSettings> SelectPath(std::string_view path);

  // The profile menu commands, on the profile at `path` (its identity: positions
  // move while the loaders add entries and while a question waits for the user).
  // `edited` is the profile as edited in the side bar (its values are saved); the
  // dialog's name comes in `name`. kRefused when no entry has that path.
  ProfileCommandResult Save(std::string_view path, const Profile& edited, UserPrompt& prompt);
  ProfileCommandResult SaveAs(std::string_view path, std::string_view name, const Profile& edited,
                              UserPrompt& prompt);
  ProfileCommandResult Rename(std::string_view path, std::string_view name, UserPrompt& prompt);
  ProfileCommandResult Delete(std::string_view path, UserPrompt& prompt);

  // `<program folder>/profile/user`, where Save as writes.
  std::string UserFolder() const;

 private:
  struct Entry {
    std::string display;
    std::unique_ptr<FileProfile> profile;
    ProfileOrigin origin;
  };

  void RunLoader(ProfileOrigin origin, std::string pattern);
  void LoadLastUsed();
  std::size_t Add(ProfileOrigin origin, std::unique_ptr<FileProfile> profile);
  bool HasDisplayName(std::string_view name) const;
  // Where that profile is now; list_lock_ held.
  std::optional<std::size_t> IndexOfLocked(const FileProfile* profile) const;
  void StorePathSetting(const std::string& path);

  SettingsStore& settings_;
  std::filesystem::path program_folder_;
  ProfileListObserver* observer_;
  std::string last_used_path_;  // set before the loaders start, then only read
  bool started_ = false;        // owner thread only

  mutable std::mutex list_lock_;  // guards entries_ and selected_
  std::vector<Entry> entries_;
  std::optional<std::size_t> selected_;

  std::latch start_gate_{1};  // opened once both loaders exist
  std::jthread system_loader_;
  std::jthread user_loader_;
};

// Whether two profile paths name the same profile: compared after mapping onto
// the packages, ignoring case.
bool SameProfilePath(std::string_view a, std::string_view b);

}  // namespace tonecast::config
