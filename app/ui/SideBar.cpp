/*
 * Runs the side bar's profile chooser, quick-setting sliders and property grid against one edited
 * copy of the chosen profile (edited_) plus the profiles of the selected jobs. ShowSelectedJobs
 * copies the selected jobs' parameters, or edited_'s when none is selected, into the sliders and
 * the grid. Every edit from either goes through EditProfiles, which applies it to edited_ and to
 * each selected job's profile under the job list's lock. Choosing a profile replaces edited_ with
 * a fresh clone and hands it to the jobs, and each profile menu command runs through the profile
 * list and ends by reloading the chooser.
 */
#include "app/ui/SideBar.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/LanguageTranslation.h"
#include "app/config/QuickSettings.h"
#include "app/config/UserPrompt.h"
#include "app/ui/PropertyGrid.h"
#include "app/ui/UiLook.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {
namespace {

using config::ProfileCommandResult;

// String-table ids of the quick settings' captions.
constexpr uint32_t kBitRateLabel = 117;
constexpr uint32_t kSampleRateLabel = 120;
constexpr uint32_t kChannelsLabel = 141;
constexpr uint32_t kMonoText = 142;
constexpr uint32_t kStereoText = 143;
constexpr uint32_t kVolumeLabel = 196;
constexpr uint32_t kRenameCaption = 151;
// The word a caption shows for an "Auto" value.
constexpr uint32_t kAutoValueText = 35900;
// Control ids of the save dialog.
constexpr uint32_t kSaveDialogNameLabel = 1001;

// Menu command ids of the profile menu.
constexpr uint32_t kCommandSave = 32841;
constexpr uint32_t kCommandSaveAs = 32842;
constexpr uint32_t kCommandRename = 32843;
constexpr uint32_t kCommandDelete = 32844;

// A slider with steps positions is numbered 0 to steps - 1, one position per page step; with 5
// steps it runs from 0 to 4.
QSlider* MakeSlider(int steps, QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setRange(0, steps - 1);
  slider->setPageStep(1);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(1);
  return slider;
}

// Every trailing colon is dropped, so "Rate::" becomes "Rate".
QString StripColon(QString text) {
  while (text.endsWith(':')) text.chop(1);
  return text;
}

}  // namespace

SideBar::SideBar(config::ProfileList& profiles, conversion::JobList& jobs, config::UserPrompt& prompt,
                 QWidget* parent)
    : QWidget(parent), profiles_(profiles), jobs_(jobs), prompt_(prompt), name_dialog_texts_(kSaveProfileDialogId) {
  // keep(text) returns a setter that writes the shown text into that member; the captured
  // reference stays valid because name_dialog_ lives as long as this object.
  const auto keep = [](QString& text) { return [&text](const QString& shown) { text = shown; }; };
  name_dialog_texts_.SetCaptionText(QStringLiteral("Save Profile"), keep(name_dialog_.caption));
  name_dialog_texts_.AddText(kSaveDialogNameLabel, QStringLiteral("Profile name:"), keep(name_dialog_.label));
  name_dialog_texts_.AddText(1, QStringLiteral("OK"), keep(name_dialog_.ok));
  name_dialog_texts_.AddText(2, QStringLiteral("Cancel"), keep(name_dialog_.cancel));
  // RunNameDialog calls this member. It returns nullopt unless the dialog is accepted, and it
  // reads name_dialog_'s texts on each call so they follow the current language.
  ask_name_ = [this](const QString& caption, const QString& initial) -> std::optional<QString> {
    QInputDialog dialog(this);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(name_dialog_.label);
    dialog.setOkButtonText(name_dialog_.ok);
    dialog.setCancelButtonText(name_dialog_.cancel);
    dialog.setTextValue(initial);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
  };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(8);

  auto* profile_row = new QHBoxLayout;
  profile_box_ = new QComboBox(this);
  profile_box_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  profile_box_->setMinimumContentsLength(16);
  profile_box_->setContextMenuPolicy(Qt::CustomContextMenu);
  profile_menu_button_ = new QToolButton(this);
  profile_menu_button_->setIcon(QIcon::fromTheme(QStringLiteral("document-save"), style()->standardIcon(QStyle::SP_DialogSaveButton)));
  profile_menu_button_->setPopupMode(QToolButton::InstantPopup);
  profile_menu_ = new QMenu(this);
  profile_menu_button_->setMenu(profile_menu_);
  profile_row->addWidget(profile_box_, 1);
  profile_row->addWidget(profile_menu_button_);
  layout->addLayout(profile_row);

  auto* quick = new QGroupBox(this);
  auto* form = new QVBoxLayout(quick);
  form->setSpacing(2);
  const QFont& caption_font = CurrentLook().side_bar.caption_font;
  sample_rate_caption_ = new QLabel(quick);
  sample_rate_caption_->setFont(caption_font);
  sample_rate_slider_ = MakeSlider(static_cast<int>(config::kQuickSampleRates.size()), quick);
  bit_rate_caption_ = new QLabel(quick);
  bit_rate_caption_->setFont(caption_font);
  bit_rate_slider_ = MakeSlider(static_cast<int>(config::kQuickBitRates.size()), quick);
  channels_caption_ = new QLabel(quick);
  channels_caption_->setFont(caption_font);
  channels_box_ = new QComboBox(quick);
  // These are two placeholder entries whose texts Retranslate fills: index 0 is mono and index 1
  // is stereo.
  channels_box_->addItems({QString(), QString()});
  volume_caption_ = new QLabel(quick);
  volume_caption_->setFont(caption_font);
  volume_slider_ = MakeSlider(config::kQuickVolumeSteps, quick);
  auto* channels_row = new QHBoxLayout;
  channels_row->addWidget(channels_caption_);
  channels_row->addWidget(channels_box_, 1);
  form->addWidget(sample_rate_caption_);
  form->addWidget(sample_rate_slider_);
  form->addSpacing(4);
  form->addWidget(bit_rate_caption_);
  form->addWidget(bit_rate_slider_);
  form->addSpacing(4);
  form->addLayout(channels_row);
  form->addSpacing(4);
  form->addWidget(volume_caption_);
  form->addWidget(volume_slider_);
  layout->addWidget(quick);

  grid_ = new PropertyGrid(this);
  layout->addWidget(grid_, 1);

  // activated fires only on user choices, so the setCurrentIndex calls made in this class do not
  // re-enter ChooseProfile.
  connect(profile_box_, &QComboBox::activated, this, [this](int index) { ChooseProfile(index); });
  connect(profile_box_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    BuildProfileMenu();
    profile_menu_->exec(profile_box_->mapToGlobal(at));
  });
  // The menu is rebuilt before each showing, so its enabled states follow the currently chosen
  // profile.
  connect(profile_menu_, &QMenu::aboutToShow, this, [this] { BuildProfileMenu(); });
  using config::QuickSetting;
  connect(sample_rate_slider_, &QSlider::valueChanged, this, [this] { QuickSettingEdited(QuickSetting::kSampleRate); });
  connect(bit_rate_slider_, &QSlider::valueChanged, this, [this] { QuickSettingEdited(QuickSetting::kBitRate); });
  connect(volume_slider_, &QSlider::valueChanged, this, [this] { QuickSettingEdited(QuickSetting::kVolume); });
  connect(channels_box_, &QComboBox::currentIndexChanged, this, [this] { QuickSettingEdited(QuickSetting::kChannels); });
  // Grid edits reach edited_ and every selected job's profile; a quick-setting key also re-shows
  // the jobs so the sliders follow the edit.
  connect(grid_, &PropertyGrid::ValueEdited, this, [this](const QString& name, const QString& value) {
    const std::string key = FromQt(name);
    const std::string text = FromQt(value);
    EditProfiles([&](config::Profile& profile, conversion::Job*) { profile.SetValue(key, text); });
    if (key == "ar" || key == "ab" || key == "ac" || key == "vol_factor") ShowSelectedJobs();
  });
  // This fills all translated texts for the first time, once every widget exists.
  Retranslate();
}

SideBar::~SideBar() = default;

void SideBar::Retranslate() {
  channels_box_->setItemText(0, Text(kMonoText));
  channels_box_->setItemText(1, Text(kStereoText));
  channels_caption_->setText(Text(kChannelsLabel));
  profile_menu_button_->setToolTip(MenuText(kCommandSaveAs, "Save as..."));
  name_dialog_texts_.Apply();
  UpdateCaptions();
  grid_->Retranslate();
}

std::optional<std::string> SideBar::ChosenPath() const {
  const int index = profile_box_->currentIndex();
  // A negative index means the chooser shows no entry.
  if (index < 0) return std::nullopt;
  return FromQt(profile_box_->itemData(index).toString());
}

void SideBar::ReloadProfiles() {
  const std::vector<config::ProfileList::Listed> listing = profiles_.Listing();
  // Signals are blocked while the chooser is cleared and refilled.
  const QSignalBlocker block(profile_box_);
  profile_box_->clear();
  for (const auto& entry : listing) profile_box_->addItem(ToQt(entry.display), ToQt(entry.path));
  config::FileProfile* current = profiles_.Current();
  // The index is -1 when the list has no current profile or its path is not listed; edited_ and
  // the jobs are then left untouched.
  const int shown = current != nullptr ? profile_box_->findData(ToQt(current->GetPath())) : -1;
  if (shown >= 0) {
    profile_box_->setCurrentIndex(shown);
    // The edited copy follows the list's choice the first time, and whenever the
    // choice is another profile than the one being edited.
    if (edited_ == nullptr || edited_->GetName() != current->GetName()) {
      edited_ = current->Clone();
      jobs_.SetCurrentProfile(*edited_);
      ShowSelectedJobs();
    }
  }
}

void SideBar::ChooseFirstProfileIfNone() {
  // Nothing happens when the list already reports a selection.
  if (profiles_.Selected()) return;
  ReloadProfiles();
  // Otherwise the first listed profile is chosen, as if the user had picked it.
  if (profile_box_->count() > 0) ChooseProfile(0);
}

void SideBar::ChooseProfile(int index) {
  if (index < 0 || index >= profile_box_->count()) return;
  ChooseProfilePath(FromQt(profile_box_->itemData(index).toString()));
}

bool SideBar::TakeListChoice(const std::string& path) {
  // A path the list cannot select leaves everything unchanged, edited_ included.
  if (!profiles_.SelectPath(path)) return false;
  config::FileProfile* chosen = profiles_.Current();
  if (chosen == nullptr) return false;
  const int shown = profile_box_->findData(ToQt(path));
  if (shown >= 0 && profile_box_->currentIndex() != shown) {
    const QSignalBlocker block(profile_box_);
    profile_box_->setCurrentIndex(shown);
  }
  // The previous edited copy, with any unsaved edits in it, is replaced by a fresh clone.
  edited_ = chosen->Clone();
  return true;
}

void SideBar::ChooseProfilePath(const std::string& path) {
  if (!TakeListChoice(path)) return;
  // The jobs get the new copy through ChooseProfile, and then JobsChanged tells listeners.
  jobs_.ChooseProfile(*edited_);
  emit JobsChanged();
  ShowSelectedJobs();
}

void SideBar::ShowSelectedJobs() {
  // Copies of the selected jobs' parameters, taken under the list's lock.
  std::vector<PropertyGrid::ParameterSnapshot> shown;
  {
    // Parameters are copied inside this scope, so the lock is released before the grid and sliders
    // are filled.
    auto rows = jobs_.LockRows();
    for (int row = 0; row < rows.Count(); ++row) {
      if (!rows.Selected(row)) continue;
      const conversion::Job& job = rows.JobAt(row);
      if (job.profile != nullptr) shown.push_back(job.profile->Parameters());
    }
  }
  // When no selected job carries a profile, the edited copy stands in.
  if (shown.empty() && edited_ != nullptr) shown.push_back(edited_->Parameters());
  if (!shown.empty()) {
    config::QuickSettings quick;
    // The sliders and the box show only the first snapshot's values, even when several jobs
    // differ.
    for (const config::ProfileParameter& parameter : shown.front()) {
      if (parameter.name == "ar") quick.sample_rate = parameter.value;
      if (parameter.name == "ab") quick.bit_rate = parameter.value;
      if (parameter.name == "ac") quick.channels = parameter.value;
      if (parameter.name == "vol_factor") quick.volume = parameter.value;
    }
    ShowQuickSettings(quick);
  }
  grid_->ShowProfiles(std::move(shown));
}

void SideBar::ShowQuickSettings(const config::QuickSettings& settings) {
  // An "Auto" value sits on the slider's middle step but is not that value.
  sample_rate_auto_ = config::IsAutoValue(settings.sample_rate);
  bit_rate_auto_ = config::IsAutoValue(settings.bit_rate);
  // While showing_ is set, QuickSettingEdited returns early from the valueChanged handlers, so
  // showing values writes nothing back.
  showing_ = true;
  sample_rate_slider_->setValue(config::SampleRateSliderPosition(settings.sample_rate));
  bit_rate_slider_->setValue(config::BitRateSliderPosition(settings.bit_rate));
  channels_box_->setCurrentIndex(config::ChannelChoice(settings.channels));
  volume_slider_->setValue(config::VolumeSliderPosition(settings.volume));
  showing_ = false;
  UpdateCaptions();
}

void SideBar::UpdateCaptions() {
  const std::string auto_text = FromQt(Text(kAutoValueText));
  // An auto flag overrides the slider: the caption gets "auto" rather than the value at the middle
  // step.
  const std::string sample_rate = sample_rate_auto_ ? "auto" : config::SampleRateAtPosition(sample_rate_slider_->value());
  const std::string bit_rate = bit_rate_auto_ ? "auto" : config::BitRateAtPosition(bit_rate_slider_->value());
  sample_rate_caption_->setText(
      ToQt(config::SampleRateCaption(FromQt(StripColon(Text(kSampleRateLabel))), sample_rate, auto_text)));
  bit_rate_caption_->setText(ToQt(config::BitRateCaption(FromQt(StripColon(Text(kBitRateLabel))), bit_rate, auto_text)));
  volume_caption_->setText(Text(kVolumeLabel) + QStringLiteral(": ") +
                           ToQt(config::VolumeTextAtPosition(volume_slider_->value())));
}

void SideBar::QuickSettingEdited(config::QuickSetting setting) {
  // Changes made by ShowQuickSettings are not treated as edits.
  if (showing_) return;
  using config::QuickSetting;
  std::string value;
  switch (setting) {
    case QuickSetting::kSampleRate:
      value = config::SampleRateAtPosition(sample_rate_slider_->value());
      // A move by the user always leaves auto, even when it lands on the middle step.
      sample_rate_auto_ = false;
      break;
    case QuickSetting::kBitRate:
      value = config::BitRateAtPosition(bit_rate_slider_->value());
      bit_rate_auto_ = false;
      break;
    case QuickSetting::kChannels: value = config::ChannelText(channels_box_->currentIndex()); break;
    case QuickSetting::kVolume: value = config::VolumeTextAtPosition(volume_slider_->value()); break;
  }
  UpdateCaptions();
  // This is computed once before the loop, and only the volume branch below uses it.
  const int job_volume = config::JobVolumeFromPercent(config::VolumePercent(value));
  // Only the edited setting: the other three keep what each profile holds.
  EditProfiles([&](config::Profile& profile, conversion::Job* job) {
    config::WriteQuickSetting(profile, setting, value);
    if (job != nullptr && setting == QuickSetting::kVolume) job->volume = job_volume;
  });
  ShowSelectedJobs();
}

void SideBar::EditProfiles(const std::function<void(config::Profile&, conversion::Job*)>& edit) {
  // The edited copy is edited first, with no job.
  if (edited_ != nullptr) edit(*edited_, nullptr);
  std::vector<int> touched;
  {
    auto rows = jobs_.LockRows();
    for (int row = 0; row < rows.Count(); ++row) {
      if (!rows.Selected(row)) continue;
      conversion::Job& job = rows.JobAt(row);
      if (job.profile == nullptr) continue;
      edit(*job.profile, &job);
      touched.push_back(row);
    }
  }
  // When no selected job was edited, edited_ goes to the job list as its current profile;
  // otherwise each edited row's target is refreshed after the lock is released.
  if (touched.empty() && edited_ != nullptr) jobs_.SetCurrentProfile(*edited_);
  for (int row : touched) jobs_.RefreshTarget(row);
  if (!touched.empty()) emit JobsChanged();
}

void SideBar::BuildProfileMenu() {
  profile_menu_->clear();
  const std::optional<std::string> path = ChosenPath();
  config::FileProfile* profile = path ? profiles_.FindByPath(*path) : nullptr;
  if (profile == nullptr) return;
  for (const config::ProfileMenuItem& item : config::ProfileMenuItems(*profile)) {
    const QString english = ToQt(item.text);
    // An item that matches none of the three texts below runs Save.
    uint32_t command = kCommandSave;
    std::function<void()> run = [this] { SaveProfile(); };
    if (item.text == "Save as...") {
      command = kCommandSaveAs;
      run = [this] { SaveProfileAs(); };
    } else if (item.text == "Rename") {
      command = kCommandRename;
      run = [this] { RenameProfile(); };
    } else if (item.text == "Delete") {
      command = kCommandDelete;
      run = [this] { DeleteProfile(); };
    }
    // MenuText receives the command id and the item's English text.
    QAction* action = profile_menu_->addAction(MenuText(command, english.toUtf8().constData()));
    action->setEnabled(item.enabled);
    connect(action, &QAction::triggered, this, run);
  }
}

ProfileCommandResult SideBar::RunNameDialog(const QString& caption, const QString& initial,
                                            const std::function<ProfileCommandResult(const std::string&)>& command) {
  QString name = initial;
  // Each kKeepDialogOpen result reopens the dialog showing the name just typed; any other result,
  // or a cancel, ends the loop.
  for (;;) {
    const std::optional<QString> answer = ask_name_(caption, name);
    if (!answer) return ProfileCommandResult::kCancelled;
    name = *answer;
    const ProfileCommandResult result = command(FromQt(name));
    if (result != ProfileCommandResult::kKeepDialogOpen) return result;
  }
}

ProfileCommandResult SideBar::SaveProfile() {
  const std::optional<std::string> path = ChosenPath();
  // With no chosen path or no edited copy, the command is refused without touching the list.
  if (!path || edited_ == nullptr) return ProfileCommandResult::kRefused;
  const ProfileCommandResult result = profiles_.Save(*path, *edited_, prompt_);
  // The chooser is reloaded whatever the result.
  ReloadProfiles();
  return result;
}

ProfileCommandResult SideBar::SaveProfileAs() {
  const std::optional<std::string> path = ChosenPath();
  if (!path || edited_ == nullptr) return ProfileCommandResult::kRefused;
  const QString caption = name_dialog_.caption;
  const ProfileCommandResult result =
      RunNameDialog(caption, ToQt(edited_->GetName()), [&](const std::string& name) {
        return profiles_.SaveAs(*path, name, *edited_, prompt_);
      });
  // The saved copy is only added to the list: the chosen profile and the jobs stay.
  ReloadProfiles();
  return result;
}

ProfileCommandResult SideBar::RenameProfile() {
  const std::optional<std::string> path = ChosenPath();
  config::FileProfile* profile = path ? profiles_.FindByPath(*path) : nullptr;
  // System profiles keep their names: no dialog for them.
  if (profile == nullptr || profile->IsSysProfile()) return ProfileCommandResult::kRefused;
  const ProfileCommandResult result = RunNameDialog(
      Text(kRenameCaption), ToQt(profile->GetName()),
      [&](const std::string& name) { return profiles_.Rename(*path, name, prompt_); });
  // After a successful rename, edited_ is cloned again from the renamed profile and given to the
  // jobs as their current profile.
  if (result == ProfileCommandResult::kDone && edited_ != nullptr) {
    edited_ = profile->Clone();
    jobs_.SetCurrentProfile(*edited_);
  }
  ReloadProfiles();
  return result;
}

ProfileCommandResult SideBar::DeleteProfile() {
  const std::optional<std::string> path = ChosenPath();
  if (!path) return ProfileCommandResult::kRefused;
  const ProfileCommandResult result = profiles_.Delete(*path, prompt_);
  ReloadProfiles();
  // The list has chosen the entry that moved into place, or the first one: it
  // becomes the current profile (for files added later), the jobs keep theirs.
  config::FileProfile* now = profiles_.Current();
  // This runs only after a completed delete, and the copy reaches the jobs through
  // SetCurrentProfile rather than ChooseProfile.
  if (result == ProfileCommandResult::kDone && now != nullptr && TakeListChoice(now->GetPath())) {
    jobs_.SetCurrentProfile(*edited_);
    ShowSelectedJobs();
  }
  return result;
}

}  // namespace tonecast::ui
