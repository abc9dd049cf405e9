/*
 * Lists the skins in the program's package and loads one by its folder name, passing it to every
 * registered window. It also builds a skin menu whose command ids map back to list positions, and
 * restores and saves the last skin through the settings store. SkinMenu and ChooseSkin each call
 * ListSkins again, so an id chooses the skin it was shown for only while the list is unchanged.
 * Windows are kept as raw pointers and are called on each load, so a window must be unregistered
 * before it is destroyed.
 */
#include "app/config/SkinManager.h"

#include <algorithm>

#include "app/config/PackageArchive.h"
#include "app/config/PackageFinder.h"
#include "app/config/PackagePath.h"
#include "app/config/SettingsStore.h"
#include "app/config/SkinFile.h"

namespace tonecast::config {

// Example: "Skin/Blue/" gives "Blue", and "..\Dark" gives "Dark".
std::string SkinNameComponent(std::string_view name) {
  while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
  const std::size_t slash = name.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

SkinManager::SkinManager(std::string program_folder, const LanguageManager* language)
    : program_folder_(std::move(program_folder)), language_(language) {}

// With no folder given, the resource roots are asked again on every call.
std::string SkinManager::ProgramFolder() const {
  if (!program_folder_.empty()) return program_folder_;
  return CurrentResourceRoots().program_folder.string();
}

std::string SkinManager::SkinFolderOf(std::string_view name) const {
  return ProgramFolder() + "/Skin/" + SkinNameComponent(name);
}

std::vector<std::string> SkinManager::ListSkins() const {
  std::vector<std::string> skins;
  PackageFinder finder;
  bool more = finder.FindFile(ProgramFolder() + "/data.pkg/skin/");
  while (more) {
    more = finder.FindNextFile();
    if (finder.IsDirectory()) skins.push_back(finder.GetFileName());
  }
  finder.Close();
  // Sorted, so that menu ids follow a fixed order.
  std::sort(skins.begin(), skins.end());
  return skins;
}

std::vector<SkinManager::ChooserEntry> SkinManager::ChooserEntries() const {
  std::vector<ChooserEntry> entries;
  for (const std::string& folder_name : ListSkins()) {
    SkinFile skin(language_);
    // Only skins whose description has a non-empty Name are offered.
    if (skin.SetFolder(SkinFolderOf(folder_name))) entries.push_back({folder_name, skin.GetName()});
  }
  return entries;
}

bool SkinManager::LoadSkin(std::string_view name) {
  const std::string component = SkinNameComponent(name);
  // Only folders of the program's skin folder: "." or ".." would leave it.
  if (component.empty() || component == "." || component == "..") return false;
  const std::string folder = SkinFolderOf(component);
  // The current name and folder change before any window is asked. The loop stops at the first
  // window that fails, later windows are not asked, and skin_changed_ still runs.
  if (!Exists(folder + "/skin.ini")) return false;
  current_name_ = component;
  current_folder_ = folder;
  bool applied = true;
  for (SkinnableWindow* window : windows_) {
    if (!window->ApplySkin(folder)) {
      applied = false;
      break;
    }
  }
  if (skin_changed_) skin_changed_();
  return applied;
}

void SkinManager::Register(SkinnableWindow* window) {
  // Null pointers and windows that are already registered are ignored.
  if (window != nullptr && std::find(windows_.begin(), windows_.end(), window) == windows_.end()) {
    windows_.push_back(window);
  }
}

void SkinManager::Unregister(SkinnableWindow* window) { std::erase(windows_, window); }

std::vector<SkinManager::MenuItem> SkinManager::SkinMenu() const {
  std::vector<MenuItem> items;
  std::uint32_t command = kFirstSkinCommand;
  for (std::string& folder_name : ListSkins()) {
    // The current skin is matched without regard to case. Ids run on from kFirstSkinCommand, so
    // the third listed skin gets kFirstSkinCommand + 2.
    const bool checked = LowerAscii(folder_name) == LowerAscii(current_name_);
    items.push_back({command++, std::move(folder_name), checked});
  }
  return items;
}

bool SkinManager::ChooseSkin(std::uint32_t command) {
  const std::vector<std::string> skins = ListSkins();
  // The lower-bound check comes first so that the unsigned subtraction cannot wrap; with three
  // skins, only kFirstSkinCommand to kFirstSkinCommand + 2 are accepted.
  if (command < kFirstSkinCommand || command - kFirstSkinCommand >= skins.size()) return false;
  return LoadSkin(skins[command - kFirstSkinCommand]);
}

bool SkinManager::LoadStartupSkin(SettingsStore& settings) {
  // Order of tries: the stored name, then the default skin, then each listed skin in sorted order.
  std::string wanted = settings.ReadString("last_skin", kDefaultSkinName);
  if (wanted.empty()) wanted = kDefaultSkinName;
  if (LoadSkin(wanted) || LoadSkin(kDefaultSkinName)) return true;
  for (const std::string& folder_name : ListSkins()) {
    if (LoadSkin(folder_name)) return true;
  }
  return false;
}

void SkinManager::SaveCurrentSkin(SettingsStore& settings) const {
  // Nothing is saved before a skin has loaded, so an empty name never overwrites the stored one.
  if (!current_name_.empty()) settings.WriteString("last_skin", current_name_);
}

}  // namespace tonecast::config
