#pragma once
// Finds the skins of the data package (skin/<name>/skin.ini), loads one, and hands
// its folder to every registered skinnable window in registration order.
//
// GUI thread only: skins are read and applied where the windows live. The INI
// reads underneath take the ini lock.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tonecast::config {

class LanguageManager;
class SettingsStore;

// Commands of the skin menu are numbered from here in ListSkins order.
inline constexpr std::uint32_t kFirstSkinCommand = 11300;
inline constexpr std::string_view kDefaultSkinName = "Default";

// A window that draws with a skin: reads its own section and reloads its images.
class SkinnableWindow {
 public:
  virtual ~SkinnableWindow() = default;
  virtual bool ApplySkin(const std::string& skin_folder) = 0;
};

class SkinManager {
 public:
  // `program_folder` empty: the current resource roots' program folder.
  explicit SkinManager(std::string program_folder = {}, const LanguageManager* language = nullptr);

  // The folder names below skin/ in the data package, sorted.
  std::vector<std::string> ListSkins() const;

  struct ChooserEntry {
    std::string folder_name;
    std::string display_name;
  };
  // Every listed skin whose description has Main/Name.
  std::vector<ChooserEntry> ChooserEntries() const;

  // Loads <program>/Skin/<last component of name>. False, with nothing changed,
  // when it has no description or the name is "." or ".."; false too when a
  // window refused it (the windows after it are then not called).
  bool LoadSkin(std::string_view name);
  const std::string& CurrentSkinName() const { return current_name_; }
  const std::string& CurrentSkinFolder() const { return current_folder_; }
  std::string SkinFolderOf(std::string_view name) const;

  // A window is registered once; it is called on every later load.
  void Register(SkinnableWindow* window);
  void Unregister(SkinnableWindow* window);

  // Told after every load (the file-information page refreshes on it).
  void SetSkinChangedHandler(std::function<void()> handler) { skin_changed_ = std::move(handler); }

  struct MenuItem {
    std::uint32_t command;
    std::string folder_name;
    bool checked;
  };
  std::vector<MenuItem> SkinMenu() const;
  // A skin chosen from the menu; false for a command that names no skin.
  bool ChooseSkin(std::uint32_t command);

  // last_skin ("Default" when empty), then "Default", then every listed skin in
  // order until one loads. False when none loads.
  bool LoadStartupSkin(SettingsStore& settings);
  // Writes last_skin with the current skin name.
  void SaveCurrentSkin(SettingsStore& settings) const;

 private:
  std::string ProgramFolder() const;

  std::string program_folder_;
  const LanguageManager* language_;
  std::string current_name_;
  std::string current_folder_;
  std::vector<SkinnableWindow*> windows_;
  std::function<void()> skin_changed_;
};

// The last path component of a skin name ("C:\Other\Blue" -> "Blue").
std::string SkinNameComponent(std::string_view name);

}  // namespace tonecast::config
