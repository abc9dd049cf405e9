/*
 * Builds a tabbed preferences dialog from two pages laid out here and three CD pages. Every
 * General and File setting is read into the widgets once, at construction, and written back only
 * through Apply. Apply checks the two process limits, then writes the store, calls each CD page's
 * Apply and emits Applied. OK closes the dialog only when Apply succeeds, while the Apply button
 * leaves it open either way. Captions reach the widgets through three DialogTexts tables, each
 * filled with controls by id before its Apply runs.
 */
#include "app/ui/PreferencesDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/config/LanguageTranslation.h"
#include "app/config/SettingsCatalogue.h"
#include "app/config/SettingsStore.h"
#include "app/ui/CdFunctionIds.h"
#include "app/ui/CdPreferencePages.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {
namespace {

// Messages of the pages.
constexpr uint32_t kMsgRunningAboveLimit = 170;
constexpr uint32_t kMsgTooManyRunning = 131;
constexpr uint32_t kMsgSelectOne = 247;
// The first of the eight scheme captions, "<Index>" for A.
constexpr uint32_t kFirstSchemeCaption = 175;
// Running processes above this many are questioned.
constexpr int kRunningWarnAbove = 4;

// The Apply button of the dialog (the id a property sheet gives it).
constexpr int kApplyButtonId = 12321;

// Every read and write in the dialog goes to the default settings store.
config::SettingsStore& Store() { return config::SettingsStore::Default(); }

// A field over an integer setting's whole accepted range, so that no stored value
// is cut down on its way through the page.
QSpinBox* SettingSpinBox(std::string_view setting, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  // The setting must be defined in the catalogue, since its minimum and maximum are read from the
  // definition directly.
  const config::SettingDefinition* definition = config::FindSetting(setting);
  box->setRange(definition->minimum, definition->maximum);
  return box;
}

}  // namespace

// Each letter is upper-cased and its distance from A picks a caption counted from 175; anything
// outside 0..7 is skipped. "c1D" gives offsets 2 and 3, skipping the digit, so texts 177 and 178
// are joined by '-'. An empty input gives an empty string.
QString SpellScheme(const QString& letters) {
  QStringList parts;
  for (const QChar letter : letters) {
    const int offset = letter.toUpper().unicode() - 'A';
    if (offset < 0 || offset > 7) continue;
    parts << Text(kFirstSchemeCaption + static_cast<uint32_t>(offset));
  }
  return parts.join('-');
}

PreferencesDialog::PreferencesDialog(config::UserPrompt& prompt, QWidget* parent)
    : QDialog(parent),
      prompt_(prompt),
      texts_(kPreferencesDialogId),
      general_texts_(kGeneralPageId),
      file_texts_(kFilePageId) {
  setWindowTitle(QStringLiteral("Preferences"));
  texts_.SetCaptionWindow(this);
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  // A page's caption is its tab's text.
  const auto tab_text = [this](int index) { return [this, index](const QString& text) { tabs_->setTabText(index, text); }; };
  general_texts_.SetCaptionText(QStringLiteral("General"), tab_text(tabs_->addTab(BuildGeneralPage(), QString())));
  file_texts_.SetCaptionText(QStringLiteral("File"), tab_text(tabs_->addTab(BuildFilePage(), QString())));
  cddb_page_ = new CddbPage(this);
  tabs_->addTab(cddb_page_, Text(rip_text::kCddbPage));
  cd_rip_page_ = new CdRipPage(this);
  tabs_->addTab(cd_rip_page_, Text(rip_text::kCdRipPage));
  cd_burn_page_ = new CdBurnPage(this);
  tabs_->addTab(cd_burn_page_, Text(rip_text::kCdBurnPage));
  layout->addWidget(tabs_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
  buttons->button(QDialogButtonBox::Apply)->setText(QStringLiteral("Apply"));
  // The three buttons are registered in the dialog's text table, so texts_.Apply below can caption
  // them.
  texts_.AddControl(1, buttons->button(QDialogButtonBox::Ok));
  texts_.AddControl(2, buttons->button(QDialogButtonBox::Cancel));
  texts_.AddControl(kApplyButtonId, buttons->button(QDialogButtonBox::Apply));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &PreferencesDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &PreferencesDialog::reject);
  // Apply's result is ignored here, so a refused value leaves the dialog open just as a written
  // one does.
  connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { Apply(); });
  // Every control is registered by now, so all captions can be set; Load comes last because it
  // needs every widget built.
  texts_.Apply();
  general_texts_.Apply();
  file_texts_.Apply();
  Load();
}

QWidget* PreferencesDialog::BuildGeneralPage() {
  auto* page = new QWidget(this);
  auto* form = new QFormLayout(page);
  // Each box spans its own setting's whole range, so a disagreement between the two limits is
  // caught only in Apply.
  max_processes_ = SettingSpinBox("max_processes", page);
  max_running_ = SettingSpinBox("max_running_processes", page);
  auto* processes_label = new QLabel(QStringLiteral("Simultaneous processes:"), page);
  auto* running_label = new QLabel(QStringLiteral("Simultaneous running processes:"), page);
  form->addRow(processes_label, max_processes_);
  form->addRow(running_label, max_running_);
  overwrite_ = new QCheckBox(QStringLiteral("Overwrite existing output files"), page);
  form->addRow(overwrite_);
  play_sound_ = new QCheckBox(QStringLiteral("Play a sound when converting ends"), page);
  sound_path_ = new QLineEdit(page);
  auto* sound_browse = new QPushButton(QStringLiteral("Browse..."), page);
  auto* sound_row = new QHBoxLayout;
  sound_row->addWidget(sound_path_, 1);
  sound_row->addWidget(sound_browse);
  form->addRow(play_sound_);
  form->addRow(sound_row);
  after_convert_ = new QComboBox(page);
  // In the order of the values of "afterconvert".
  after_convert_->addItems({QStringLiteral("Shut Down"), QStringLiteral("Standby"), QStringLiteral("Hibernate"),
                            QStringLiteral("Close me"), QStringLiteral("Nothing")});
  auto* after_label = new QLabel(QStringLiteral("After converting:"), page);
  form->addRow(after_label, after_convert_);
  slowdown_ = new QCheckBox(QStringLiteral("Slow down priority"), page);
  idle_ = new QCheckBox(QStringLiteral("Convert when idle"), page);
  form->addRow(slowdown_);
  form->addRow(idle_);
  // Created hidden: the command lines are the same either way.
  not_auto_decoder_ = new QCheckBox(page);
  not_auto_decoder_->hide();
  general_texts_.AddControl(1301, processes_label);
  general_texts_.AddControl(1302, running_label);
  general_texts_.AddControl(1303, overwrite_);
  general_texts_.AddControl(1304, play_sound_);
  general_texts_.AddControl(1305, sound_browse);
  general_texts_.AddControl(1306, after_convert_);
  general_texts_.AddControl(1311, after_label);
  general_texts_.AddControl(1312, slowdown_);
  general_texts_.AddControl(1313, idle_);
  connect(sound_browse, &QPushButton::clicked, this, [this] {
    // A cancelled file dialog returns an empty string and leaves the path as it was.
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), sound_path_->text(), QStringLiteral("WAV (*.wav);;*"));
    if (!chosen.isEmpty()) sound_path_->setText(chosen);
  });
  // Each box passes itself as the changed one, so unchecking it while the other is off turns it
  // back on.
  connect(slowdown_, &QCheckBox::toggled, this, [this] { KeepOnePriorityBox(slowdown_, idle_); });
  connect(idle_, &QCheckBox::toggled, this, [this] { KeepOnePriorityBox(idle_, slowdown_); });
  return page;
}

QWidget* PreferencesDialog::BuildFilePage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* scheme_box = new QGroupBox(QStringLiteral("Naming scheme"), page);
  auto* scheme_layout = new QVBoxLayout(scheme_box);
  scheme_list_ = new QListWidget(scheme_box);
  also_converter_ = new QCheckBox(QStringLiteral("Configure to converter"), scheme_box);
  scheme_layout->addWidget(scheme_list_);
  scheme_layout->addWidget(also_converter_);
  layout->addWidget(scheme_box);
  auto* chars = new QGroupBox(QStringLiteral("Characters"), page);
  auto* form = new QFormLayout(chars);
  illegal_ = new QCheckBox(QStringLiteral("Replace illegal characters with"), chars);
  illegal_replace_ = new QLineEdit(chars);
  illegal_replace_->setMaxLength(1);
  illegal_replace_->setMaximumWidth(40);
  space_ = new QCheckBox(QStringLiteral("Replace blanks with"), chars);
  space_replace_ = new QLineEdit(chars);
  space_replace_->setMaxLength(1);
  space_replace_->setMaximumWidth(40);
  form->addRow(illegal_, illegal_replace_);
  form->addRow(space_, space_replace_);
  layout->addWidget(chars);
  file_texts_.AddControl(1401, scheme_box);
  file_texts_.AddControl(1402, also_converter_);
  file_texts_.AddControl(1403, chars);
  file_texts_.AddControl(1404, illegal_);
  file_texts_.AddControl(1405, space_);
  return page;
}

void PreferencesDialog::Load() {
  const config::SettingsStore& store = Store();
  max_processes_->setValue(config::ReadIntSetting("max_processes", store));
  // Kept so that a refused warning in Apply can put back the last applied value.
  loaded_max_running_ = config::ReadIntSetting("max_running_processes", store);
  max_running_->setValue(loaded_max_running_);
  overwrite_->setChecked(config::ReadIntSetting("output_file_overwrite", store) == 1);
  play_sound_->setChecked(config::ReadIntSetting("playsound", store) == 1);
  sound_path_->setText(ToQt(config::ReadTextSetting("last_wavopenpath", store)));
  // Stored values outside the five entries are clamped: 7 selects Nothing (index 4) and -1 selects
  // Shut Down.
  after_convert_->setCurrentIndex(std::clamp(config::ReadIntSetting("afterconvert", store), 0, 4));
  {
    // Blocked so that a store with both boxes off does not raise the one-box message while
    // loading; that state is shown as stored.
    const QSignalBlocker block_slowdown(slowdown_);
    const QSignalBlocker block_idle(idle_);
    slowdown_->setChecked(config::ReadIntSetting("slowdown", store) == 1);
    idle_->setChecked(config::ReadIntSetting("idle", store) == 1);
  }
  not_auto_decoder_->setChecked(config::ReadIntSetting("notautoselectdecoder", store) == 1);

  // One item per comma-separated scheme, spelled for display, with the raw letters kept as item
  // data. An empty setting still gives one empty item, since splitting an empty string yields one
  // part.
  const QStringList schemes = ToQt(config::ReadTextSetting("allscheme", store)).split(',');
  scheme_list_->clear();
  for (const QString& scheme : schemes) {
    auto* item = new QListWidgetItem(SpellScheme(scheme.trimmed()), scheme_list_);
    item->setData(Qt::UserRole, scheme.trimmed());
  }
  // An index beyond the list means its last entry.
  const int scheme = config::ReadIntSetting("scheme", store);
  // With three schemes, a stored 9 selects row 2 and a negative index selects row 0.
  scheme_list_->setCurrentRow(std::clamp(scheme, 0, static_cast<int>(schemes.size()) - 1));
  illegal_->setChecked(config::ReadIntSetting("illegal", store) == 1);
  illegal_replace_->setText(ToQt(config::ReadTextSetting("illegalreplace", store)).left(1));
  space_->setChecked(config::ReadIntSetting("spacereplace", store) == 1);
  space_replace_->setText(ToQt(config::ReadTextSetting("replace", store)).left(1));
  also_converter_->setChecked(config::ReadIntSetting("alsoconverter", store) == 1);
}

void PreferencesDialog::KeepOnePriorityBox(QCheckBox* changed, QCheckBox* other) {
  // Acts only when both boxes end up off: with idle off, unchecking slow down shows the message
  // and checks slow down again, with the signal blocked so this does not run twice.
  if (changed->isChecked() || other->isChecked()) return;
  prompt_.ShowMessage(FromQt(Text(kMsgSelectOne)), config::MessageKind::kPlain);
  const QSignalBlocker block(changed);
  changed->setChecked(true);
}

bool PreferencesDialog::Apply() {
  const int max_processes = max_processes_->value();
  const int max_running = max_running_->value();
  // All checks come before any write, so a refusal leaves the store untouched; 2 processes with 3
  // running is refused and the General tab is shown.
  if (max_processes < max_running) {
    tabs_->setCurrentIndex(0);
    prompt_.ShowMessage(FromQt(Text(kMsgRunningAboveLimit)), config::MessageKind::kPlain);
    return false;
  }
  // More than four running processes asks first: 5 asks, 4 does not. Answering No restores the
  // loaded or last applied value and focuses the box.
  if (max_running > kRunningWarnAbove &&
      !prompt_.AskYesNo(FromQt(Text(kMsgTooManyRunning)), config::MessageKind::kWarning)) {
    tabs_->setCurrentIndex(0);
    max_running_->setValue(loaded_max_running_);
    max_running_->setFocus();
    return false;
  }
  const config::SettingsStore& store = Store();
  store.WriteInt("max_processes", max_processes);
  store.WriteInt("max_running_processes", max_running);
  // This becomes the value a later refused warning restores.
  loaded_max_running_ = max_running;
  store.WriteInt("output_file_overwrite", overwrite_->isChecked() ? 1 : 0);
  store.WriteInt("playsound", play_sound_->isChecked() ? 1 : 0);
  store.WriteString("last_wavopenpath", FromQt(sound_path_->text()));
  store.WriteInt("afterconvert", after_convert_->currentIndex());
  store.WriteInt("slowdown", slowdown_->isChecked() ? 1 : 0);
  store.WriteInt("idle", idle_->isChecked() ? 1 : 0);
  store.WriteInt("notautoselectdecoder", not_auto_decoder_->isChecked() ? 1 : 0);

  // currentRow is -1 when no row is current, and that is stored as 0.
  store.WriteInt("scheme", std::max(0, scheme_list_->currentRow()));
  store.WriteInt("illegal", illegal_->isChecked() ? 1 : 0);
  store.WriteString("illegalreplace", FromQt(illegal_replace_->text().left(1)));
  store.WriteInt("spacereplace", space_->isChecked() ? 1 : 0);
  store.WriteString("replace", FromQt(space_replace_->text().left(1)));
  store.WriteInt("alsoconverter", also_converter_->isChecked() ? 1 : 0);
  // The CD pages write their own settings after the General and File ones, and Applied is emitted
  // only after all of them.
  cddb_page_->Apply();
  cd_rip_page_->Apply();
  cd_burn_page_->Apply();
  emit Applied();
  return true;
}

void PreferencesDialog::accept() {
  // OK closes only when Apply accepted the values; Cancel goes to reject without passing through
  // Apply.
  if (Apply()) QDialog::accept();
}

}  // namespace tonecast::ui
