/*
 * Keeps the side bar's profile list. Two loader threads fill it from the system and user profile
 * folders, while the owning thread selects entries and runs Save, Save as, Rename and Delete.
 * StartLoading reads the last-used path from the settings before either thread starts; the system
 * loader adds that profile first and makes it current, and both loaders skip it. Every insertion
 * goes through Add, which keeps entries ordered by origin and shifts the selection. Commands find
 * their profile by path and later by pointer, because indexes change while loaders add entries and
 * while a question is open.
 */
#include "app/config/ProfileList.h"

#include <algorithm>
#include <system_error>

#include "app/config/LanguageManager.h"
#include "app/config/PackageArchive.h"
#include "app/config/PackageFinder.h"
#include "app/config/PackagePath.h"
#include "app/config/ProfileValue.h"
#include "app/config/ProfileWriter.h"
#include "app/config/SettingsStore.h"
#include "app/config/UserPrompt.h"

namespace tonecast::config {
namespace {

// Message ids of the profile commands.
constexpr uint32_t kMsgOverwriteFile = 149;
constexpr uint32_t kMsgNameExists = 150;
constexpr uint32_t kMsgSaveFailed = 152;
constexpr uint32_t kMsgLoadFailed = 153;
constexpr uint32_t kMsgConfirmDelete = 156;
constexpr uint32_t kMsgDeleteFailed = 157;

// Values of the last_run_function setting.
constexpr int kFunctionConverter = 0;
constexpr int kFunctionRipper = 1;

std::string Text(uint32_t id) { return LanguageManager::Shared().GetString(id); }

bool EndsWithProfileExtension(std::string_view name) {
  // Case-insensitive, so "Bass.PF" keeps its own extension and gets no second ".pf".
  return name.size() >= 3 && EqualsIgnoringCase(name.substr(name.size() - 3), ".pf");
}

// A name that can stand as one file in the user folder.
bool IsUsableFileName(std::string_view file) {
  // ".pf" alone is what SaveAs builds from a blank name: "   " trims to "" and then gets the
  // extension. Separators and control characters below 0x20 are refused, so the name stays a
  // single file in the user folder.
  if (file.empty() || file == "." || file == ".." || file == ".pf") return false;
  return std::none_of(file.begin(), file.end(), [](char c) {
    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
  });
}

bool RemoveProfileFile(const std::string& path) {
  const std::string mapped = MapPath(path);
  // A path that maps into a package is removed as a member of that package. Anything else is
  // removed as a plain file, and the result is false on error or when no such file existed.
  if (!PackageOf(mapped).empty()) return RemoveMember(mapped);
  std::error_code error;
  return std::filesystem::remove(mapped, error);
}

}  // namespace

bool SameProfilePath(std::string_view a, std::string_view b) {
  // Mapping first makes the folder form and the package form of one profile compare equal:
  // "<program>/profile/mp3.pf" matches "<program>/data.pkg/profile/mp3.pf".
  return EqualsIgnoringCase(MapPath(a), MapPath(b));
}

std::vector<ProfileMenuItem> ProfileMenuItems(const Profile& profile) {
  if (profile.IsSysProfile()) {
    return {{"Save as...", true}, {"Rename", false}, {"Delete", false}};
  }
  return {{"Save", true}, {"Save as...", true}, {"Rename", true}, {"Delete", true}};
}

ProfileList::ProfileList(SettingsStore& settings, std::filesystem::path program_folder,
                         ProfileListObserver* observer)
    : settings_(settings), program_folder_(std::move(program_folder)), observer_(observer) {}

ProfileList::~ProfileList() {
  // The loaders use this object, so they are joined before any member goes away. After
  // WaitUntilLoaded they are no longer joinable, and this does nothing.
  if (system_loader_.joinable()) system_loader_.join();
  if (user_loader_.joinable()) user_loader_.join();
}

std::string ProfileList::UserFolder() const { return (program_folder_ / "profile" / "user").string(); }

void ProfileList::StartLoading() {
  if (started_) return;
  started_ = true;
  const std::string default_path = (program_folder_ / "profile" / "mp3.pf").string();
  std::string converter_path = settings_.ReadString("last_profile_path", default_path);
  // A stored empty string counts as unset: it is replaced by the profile/mp3.pf default and
  // written back.
  if (converter_path.empty()) {
    converter_path = default_path;
    settings_.WriteString("last_profile_path", converter_path);
  }
  const int function = settings_.ReadInt("last_run_function", kFunctionConverter);
  // Any other stored function value leaves last_used_path_ empty. Then no last-used entry is made,
  // and the loaders skip nothing.
  if (function == kFunctionConverter) {
    last_used_path_ = converter_path;
  } else if (function == kFunctionRipper) {
    last_used_path_ = settings_.ReadString("lastcd_profile_path", default_path);
    if (last_used_path_.empty()) {
      last_used_path_ = default_path;
      settings_.WriteString("lastcd_profile_path", last_used_path_);
    }
  }
  // The last-used path is known before either loader runs, so both can skip it
  // whichever of them reaches its folder first.
  system_loader_ = std::jthread([this] {
    start_gate_.wait();
    LoadLastUsed();
    RunLoader(ProfileOrigin::kSystem, (program_folder_ / "profile" / "*.pf").string());
    if (observer_ != nullptr) observer_->OnSystemListComplete();
  });
  user_loader_ = std::jthread([this] {
    start_gate_.wait();
    RunLoader(ProfileOrigin::kUser, (program_folder_ / "profile" / "user" / "*.pf").string());
    if (observer_ != nullptr) observer_->OnUserListComplete();
  });
  start_gate_.count_down();
}

void ProfileList::WaitUntilLoaded() {
  if (system_loader_.joinable()) system_loader_.join();
  if (user_loader_.joinable()) user_loader_.join();
}

void ProfileList::LoadLastUsed() {
  // The existence test uses the mapped path, while Load gets the path as stored. Unlike the
  // loaders, this makes no format check.
  if (last_used_path_.empty() || !Exists(MapPath(last_used_path_))) return;
  auto profile = std::make_unique<FileProfile>();
  if (!profile->Load(last_used_path_)) return;
  const std::size_t index = Add(ProfileOrigin::kLastUsed, std::move(profile));
  {
    std::lock_guard lock(list_lock_);
    // The index is still valid after Add's unlock: kLastUsed is the lowest origin, so every later
    // Add inserts behind it.
    selected_ = index;
  }
  if (observer_ != nullptr) observer_->OnCurrentProfileKnown();
}

void ProfileList::RunLoader(ProfileOrigin origin, std::string pattern) {
  PackageFinder finder;
  bool more = finder.FindFile(pattern);
  // FindNextFile returns false on the last name but still moves to it. The name is therefore read
  // after the call, and the loop ends only after handling it.
  while (more) {
    more = finder.FindNextFile();
    if (finder.IsDirectory()) continue;
    const std::string path = finder.GetFilePath();
    // Skipped because LoadLastUsed lists it. Both sides are mapped, so a folder-form setting still
    // matches the package-form path the finder gives.
    if (!last_used_path_.empty() && SameProfilePath(path, last_used_path_)) continue;
    auto profile = std::make_unique<FileProfile>();
    if (!profile->Load(path)) continue;
    const std::string format = profile->GetFormat();
    // Files that fail to load, or whose format is empty or not listed, are left out without a
    // message.
    if (format.empty() || !IsListedFormat(format)) continue;
    Add(origin, std::move(profile));
  }
}

std::size_t ProfileList::Add(ProfileOrigin origin, std::unique_ptr<FileProfile> profile) {
  // The display text is built before the lock is taken, and the observer is told only after the
  // lock is released.
  std::string display = DisplayText(*profile);
  std::size_t index = 0;
  {
    std::lock_guard lock(list_lock_);
    // The new entry goes before the first entry of a later origin, that is, behind every entry of
    // the same or an earlier origin. With [L, S1, S2, U1], adding system profile S3 inserts at 3
    // and gives [L, S1, S2, S3, U1]; a selection at 3 moves to 4.
    const auto position = std::find_if(entries_.begin(), entries_.end(),
                                       [origin](const Entry& entry) { return entry.origin > origin; });
    index = static_cast<std::size_t>(position - entries_.begin());
    entries_.insert(position, Entry{std::move(display), std::move(profile), origin});
    if (selected_ && *selected_ >= index) ++*selected_;
  }
  if (observer_ != nullptr) observer_->OnEntryAdded();
  return index;
}

std::size_t ProfileList::Count() const {
  std::lock_guard lock(list_lock_);
  return entries_.size();
}

std::vector<std::string> ProfileList::DisplayTexts() const {
  std::lock_guard lock(list_lock_);
  std::vector<std::string> texts;
  for (const Entry& entry : entries_) texts.push_back(entry.display);
  return texts;
}

std::vector<ProfileList::Listed> ProfileList::Listing() const {
  std::lock_guard lock(list_lock_);
  std::vector<Listed> listing;
  for (const Entry& entry : entries_) listing.push_back({entry.display, entry.profile->GetPath()});
  return listing;
}

FileProfile* ProfileList::At(std::size_t index) const {
  std::lock_guard lock(list_lock_);
  return index < entries_.size() ? entries_[index].profile.get() : nullptr;
}

ProfileOrigin ProfileList::OriginAt(std::size_t index) const {
  std::lock_guard lock(list_lock_);
  // An index out of range reads as kAdded.
  return index < entries_.size() ? entries_[index].origin : ProfileOrigin::kAdded;
}

std::optional<std::size_t> ProfileList::Selected() const {
  std::lock_guard lock(list_lock_);
  return selected_;
}

FileProfile* ProfileList::Current() const {
  std::lock_guard lock(list_lock_);
  return selected_ && *selected_ < entries_.size() ? entries_[*selected_].profile.get() : nullptr;
}

std::optional<std::size_t> ProfileList::IndexOfPath(std::string_view path) const {
  std::lock_guard lock(list_lock_);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // Both paths are mapped for each entry while list_lock_ is held, so the roots lock is taken
    // inside the list lock.
    if (SameProfilePath(entries_[i].profile->GetPath(), path)) return i;
  }
  return std::nullopt;
}

void ProfileList::StorePathSetting(const std::string& path) {
  // The setting is read at call time, so the function active now decides which key is written.
  const bool ripping = settings_.ReadInt("last_run_function", kFunctionConverter) == kFunctionRipper;
  settings_.WriteString(ripping ? "lastcd_profile_path" : "last_profile_path", path);
}

std::optional<QuickSettings> ProfileList::Select(std::size_t index) {
  FileProfile* profile = nullptr;
  {
    std::lock_guard lock(list_lock_);
    if (index >= entries_.size()) return std::nullopt;
    selected_ = index;
    profile = entries_[index].profile.get();
  }
  // Storing the path and reading the quick settings happen outside the lock. The pointer stays
  // valid because only this thread removes entries.
  StorePathSetting(profile->GetPath());
  return ReadQuickSettings(*profile);
}

std::optional<QuickSettings> ProfileList::SelectPath(std::string_view path) {
  FileProfile* profile = nullptr;
  {
    std::lock_guard lock(list_lock_);
    for (std::size_t i = 0; i < entries_.size() && profile == nullptr; ++i) {
      if (!SameProfilePath(entries_[i].profile->GetPath(), path)) continue;
      selected_ = i;
      profile = entries_[i].profile.get();
    }
  }
  if (profile == nullptr) return std::nullopt;
  StorePathSetting(profile->GetPath());
  return ReadQuickSettings(*profile);
}

bool ProfileList::HasDisplayName(std::string_view name) const {
  std::lock_guard lock(list_lock_);
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& entry) { return EqualsIgnoringCase(entry.profile->GetName(), name); });
}

FileProfile* ProfileList::FindByPath(std::string_view path) const {
  std::lock_guard lock(list_lock_);
  for (const Entry& entry : entries_) {
    if (SameProfilePath(entry.profile->GetPath(), path)) return entry.profile.get();
  }
  return nullptr;
}

std::optional<std::size_t> ProfileList::IndexOfLocked(const FileProfile* profile) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].profile.get() == profile) return i;
  }
  return std::nullopt;
}

ProfileCommandResult ProfileList::Save(std::string_view path, const Profile& edited, UserPrompt& prompt) {
  FileProfile* profile = FindByPath(path);
  if (profile == nullptr || profile->IsSysProfile()) return ProfileCommandResult::kRefused;
  if (!WriteProfileFile(profile->GetPath(), profile->GetName(), *profile, edited)) {
    prompt.ShowMessage(Text(kMsgSaveFailed), MessageKind::kError);
    return ProfileCommandResult::kFailed;
  }
  // Reload picks up what was written, and the display text is rebuilt from the reloaded profile.
  // The entry is found again by pointer, since loaders may have moved it.
  profile->Reload();
  std::lock_guard lock(list_lock_);
  if (const auto index = IndexOfLocked(profile)) entries_[*index].display = DisplayText(*profile);
  return ProfileCommandResult::kDone;
}

ProfileCommandResult ProfileList::SaveAs(std::string_view source_path, std::string_view name, const Profile& edited,
                                         UserPrompt& prompt) {
  FileProfile* source = FindByPath(source_path);
  if (source == nullptr) return ProfileCommandResult::kRefused;
  const std::string trimmed(TrimBlanks(name));
  // "x" becomes "x.pf", while "x.pf" keeps that text both as file name and as profile name.
  const std::string file = EndsWithProfileExtension(trimmed) ? trimmed : trimmed + ".pf";
  if (!IsUsableFileName(file)) {
    prompt.ShowMessage(Text(kMsgSaveFailed), MessageKind::kError);
    return ProfileCommandResult::kKeepDialogOpen;
  }
  // Mapping sends the folder-form path into the user package: "<program>/profile/user/x.pf"
  // becomes "<user folder>/user.pkg/profile/user/x.pf".
  const std::string path = MapPath(UserFolder() + "/" + file);
  // The checks run in this order: file name, then overwrite question, then name clash. A No or a
  // clash keeps the dialog open for another name.
  if (Exists(path) && !prompt.AskYesNo(Text(kMsgOverwriteFile), MessageKind::kQuestion)) {
    return ProfileCommandResult::kKeepDialogOpen;
  }
  if (HasDisplayName(trimmed)) {
    prompt.ShowMessage(Text(kMsgNameExists), MessageKind::kError);
    return ProfileCommandResult::kKeepDialogOpen;
  }
  if (!WriteProfileFile(path, trimmed, *source, edited)) {
    prompt.ShowMessage(Text(kMsgSaveFailed), MessageKind::kError);
    return ProfileCommandResult::kFailed;
  }
  auto saved = std::make_unique<FileProfile>();
  // The new entry is the written file read back, not the edited profile.
  if (!saved->Load(path)) {
    prompt.ShowMessage(Text(kMsgLoadFailed), MessageKind::kPlain);
    return ProfileCommandResult::kFailed;
  }
  // kAdded sorts last, so the copy joins the end of the list, and the selection index does not
  // change.
  Add(ProfileOrigin::kAdded, std::move(saved));
  return ProfileCommandResult::kDone;
}

ProfileCommandResult ProfileList::Rename(std::string_view path, std::string_view name, UserPrompt& prompt) {
  FileProfile* profile = FindByPath(path);
  if (profile == nullptr || profile->IsSysProfile()) return ProfileCommandResult::kRefused;
  const std::string trimmed(TrimBlanks(name));
  // The clash test runs before the empty test. An empty name ends as kFailed with the save-failed
  // message, rather than keeping the dialog open.
  if (HasDisplayName(trimmed)) {
    prompt.ShowMessage(Text(kMsgNameExists), MessageKind::kError);
    return ProfileCommandResult::kKeepDialogOpen;
  }
  if (trimmed.empty() || !WriteProfileName(profile->GetPath(), trimmed)) {
    prompt.ShowMessage(Text(kMsgSaveFailed), MessageKind::kError);
    return ProfileCommandResult::kFailed;
  }
  profile->Reload();
  std::lock_guard lock(list_lock_);
  // Found by pointer after the write; the renamed entry becomes the selected one.
  if (const auto index = IndexOfLocked(profile)) {
    entries_[*index].display = DisplayText(*profile);
    selected_ = *index;
  }
  return ProfileCommandResult::kDone;
}

ProfileCommandResult ProfileList::Delete(std::string_view path, UserPrompt& prompt) {
  FileProfile* profile = FindByPath(path);
  if (profile == nullptr || profile->IsSysProfile()) return ProfileCommandResult::kRefused;
  // A No returns kCancelled and leaves both the file and the entry untouched.
  if (!prompt.AskYesNo(Text(kMsgConfirmDelete), MessageKind::kQuestion)) return ProfileCommandResult::kCancelled;
  if (!RemoveProfileFile(profile->GetPath())) {
    prompt.ShowMessage(Text(kMsgDeleteFailed), MessageKind::kPlain);
    return ProfileCommandResult::kFailed;
  }
  std::lock_guard lock(list_lock_);
  // Found again after the question: entries may have moved meanwhile.
  const auto index = IndexOfLocked(profile);
  // The file is already gone at this point; kFailed comes back without a message.
  if (!index) return ProfileCommandResult::kFailed;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*index));
  if (entries_.empty()) {
    selected_.reset();
  } else {
    // The selection moves to the removed entry's slot, whichever entry was selected before; that
    // slot now holds the next entry. Removing the last of three entries leaves index 2 out of
    // range, so the selection falls back to 0.
    selected_ = *index < entries_.size() ? *index : 0;
  }
  return ProfileCommandResult::kDone;
}

}  // namespace tonecast::config
