#pragma once
// The side bar: the profile box with its Save / Save as / Rename / Delete menu, the
// quick settings (sample rate, bit rate, channels, volume) and the property grid.
//
// The side bar edits a copy of the chosen profile (what Save writes) and, at the
// same time, the profiles of the selected jobs; with no job selected it edits only
// the copy, which later added files take as their profile. GUI thread only; the
// profile loaders' news arrives through queued signals.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/config/ProfileList.h"
#include "app/config/QuickSettings.h"
#include "app/conversion/JobList.h"
#include "app/ui/DialogTexts.h"

class QComboBox;
class QLabel;
class QSlider;
class QToolButton;
class QMenu;

namespace tonecast::config {
class UserPrompt;
}

namespace tonecast::ui {

class PropertyGrid;

// Dialog ids of the side bar.
inline constexpr uint32_t kSaveProfileDialogId = 10005;

class SideBar : public QWidget {
  Q_OBJECT
 public:
  // Asks for a profile name: (caption, initial text) -> the text, or none on Cancel.
  using NameAsker = std::function<std::optional<QString>(const QString&, const QString&)>;

  SideBar(config::ProfileList& profiles, conversion::JobList& jobs, config::UserPrompt& prompt,
          QWidget* parent = nullptr);
  ~SideBar() override;

  void SetNameAsker(NameAsker asker) { ask_name_ = std::move(asker); }

  // The profile box again from the list (loaders added entries, a command ran).
  void ReloadProfiles();
  // When the last-used profile could not be loaded (its file is gone, or the
  // program moved), the first listed profile is chosen, rather than a side bar
  // that names a profile it does not show.
  void ChooseFirstProfileIfNone();
  // The selected jobs changed: the quick settings and the grid show their profiles.
  void ShowSelectedJobs();
  // Chooses the profile at `index` of the box, as the user would.
  void ChooseProfile(int index);
  // Chooses the profile at `path` (the list's own identity of an entry): it
  // becomes current and the selected jobs take it.
  void ChooseProfilePath(const std::string& path);
  // New texts after a language switch.
  void Retranslate();

  // The profile menu's commands on the chosen entry. Each returns the core's answer.
  config::ProfileCommandResult SaveProfile();
  config::ProfileCommandResult SaveProfileAs();
  config::ProfileCommandResult RenameProfile();
  config::ProfileCommandResult DeleteProfile();

  QComboBox* ProfileBox() const { return profile_box_; }
  const config::Profile* EditedProfile() const { return edited_.get(); }
  PropertyGrid* Grid() const { return grid_; }
  QLabel* SampleRateCaption() const { return sample_rate_caption_; }
  QLabel* BitRateCaption() const { return bit_rate_caption_; }
  QSlider* SampleRateSlider() const { return sample_rate_slider_; }
  QSlider* BitRateSlider() const { return bit_rate_slider_; }
  QSlider* VolumeSlider() const { return volume_slider_; }
  QComboBox* ChannelsBox() const { return channels_box_; }

 signals:
  // Targets of jobs may have changed (another profile, another extension).
  void JobsChanged();

 private:
  void BuildProfileMenu();
  void ShowQuickSettings(const config::QuickSettings& settings);
  void UpdateCaptions();
  void QuickSettingEdited(config::QuickSetting setting);
  // Runs `edit` on the edited copy and on every selected job's profile.
  void EditProfiles(const std::function<void(config::Profile&, conversion::Job*)>& edit);
  config::ProfileCommandResult RunNameDialog(
      const QString& caption, const QString& initial,
      const std::function<config::ProfileCommandResult(const std::string&)>& command);
  // Selects the entry at `path` in the list (storing it as the last used) and in
  // the box, and edits a fresh copy of it; the jobs are not touched. False when
  // the list has no such entry.
  bool TakeListChoice(const std::string& path);
  // The path of the entry the box shows as chosen; commands act on it by path, as
  // positions move while the loaders add entries.
  std::optional<std::string> ChosenPath() const;

  config::ProfileList& profiles_;
  conversion::JobList& jobs_;
  config::UserPrompt& prompt_;
  std::unique_ptr<config::Profile> edited_;
  NameAsker ask_name_;
  // The texts of the name dialog, kept up to date through its dialog entries.
  struct NameDialogTexts {
    QString caption, label, ok, cancel;
  } name_dialog_;
  DialogTexts name_dialog_texts_;
  bool showing_ = false;  // widgets are being filled, not edited by the user
  // The shown profile's value is "Auto" (the caption says so) until the slider moves.
  bool sample_rate_auto_ = false;
  bool bit_rate_auto_ = false;

  QComboBox* profile_box_;
  QToolButton* profile_menu_button_;
  QMenu* profile_menu_;
  QLabel* sample_rate_caption_;
  QSlider* sample_rate_slider_;
  QLabel* bit_rate_caption_;
  QSlider* bit_rate_slider_;
  QLabel* channels_caption_;
  QComboBox* channels_box_;
  QLabel* volume_caption_;
  QSlider* volume_slider_;
  PropertyGrid* grid_;
};

}  // namespace tonecast::ui
