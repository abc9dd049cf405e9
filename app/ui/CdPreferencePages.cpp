/*
 * Builds three preference pages as Qt widgets. Each constructor reads the current values through
 * the config helpers, and each Apply writes the edited values back to the default SettingsStore
 * under the same keys. Nothing is saved until Apply is called, so closing a page without it leaves
 * the settings unchanged. Folder fields share one helper that adds a browse button. The CDDB page
 * refills its server list from the known entries whenever a server is chosen in the server dialog.
 */
#include "app/ui/CdPreferencePages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/cdaudio/CddbLookup.h"
#include "app/config/SettingsCatalogue.h"
#include "app/config/SettingsStore.h"
#include "app/ui/CdFunctionIds.h"
#include "app/ui/CddbServerDialog.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {
namespace {

// Every Apply writes to the process-wide default store rather than to a store passed in.
config::SettingsStore& Store() { return config::SettingsStore::Default(); }

// A folder field with its browse button.
QWidget* FolderField(QLineEdit* field, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(field, 1);
  auto* browse = new QPushButton(Text(rip_text::kBrowse), row);
  layout->addWidget(browse);
  // Because the row is the connection's context, the handler is disconnected when the row is
  // destroyed; the dialog opens at the field's current folder.
  QObject::connect(browse, &QPushButton::clicked, row, [field, row] {
    const QString folder = QFileDialog::getExistingDirectory(row, QString(), field->text());
    // A cancelled dialog returns an empty string, which leaves the field as it was.
    if (!folder.isEmpty()) field->setText(folder);
  });
  return row;
}

}  // namespace

CddbPage::CddbPage(QWidget* parent) : QWidget(parent) {
  using namespace rip_text;
  auto* form = new QFormLayout(this);
  local_folder_ = new QLineEdit(ToQt(config::ReadTextSetting("localcddb")), this);
  form->addRow(Text(kLocalCddbPath), FolderField(local_folder_, this));
  winamp_path_ = new QLineEdit(ToQt(config::ReadTextSetting("winampdb")), this);
  form->addRow(Text(kWinampDbPath), winamp_path_);
  auto* server_row = new QWidget(this);
  auto* server_layout = new QHBoxLayout(server_row);
  server_layout->setContentsMargins(0, 0, 0, 0);
  server_ = new QComboBox(server_row);
  // The box is editable so a server not in the list can be typed, and so FillServers can show a
  // saved server that is not in the list.
  server_->setEditable(true);
  server_layout->addWidget(server_, 1);
  auto* servers = new QPushButton(Text(kServersButton), server_row);
  server_layout->addWidget(servers);
  form->addRow(Text(kRemoteCddb), server_row);
  FillServers(ToQt(config::ReadTextSetting("remotecddb")));
  connect(servers, &QPushButton::clicked, this, [this] {
    CCDDBAddr dialog(this);
    // Only an accepted dialog changes the choice; the list is then rebuilt, and the chosen entry
    // is either selected or shown as edit text.
    if (dialog.exec() == QDialog::Accepted) FillServers(dialog.ChosenEntry());
  });
  timeout_ = new QSpinBox(this);
  // The spin box keeps values between 1 and 600; QSpinBox clamps a stored value outside that range
  // when it is set.
  timeout_->setRange(1, 600);
  timeout_->setValue(config::ReadIntSetting("timeout"));
  form->addRow(Text(kTimeoutSeconds), timeout_);
  format_ = new QComboBox(this);
  format_->addItems({Text(kWindowsFormat), Text(kUnixFormat)});
  // Any stored format other than 1 shows as the first entry, so Apply writes back only 0 or 1.
  format_->setCurrentIndex(config::ReadIntSetting("format") == 1 ? 1 : 0);
  form->addRow(Text(kLocalCddbFormat), format_);
  // The six orders of local CDDB (205), remote CDDB (206) and CD-Text (207).
  order_ = new QComboBox(this);
  constexpr uint32_t kOrders[6][3] = {{205, 206, 207}, {205, 207, 206}, {206, 205, 207},
                                      {206, 207, 205}, {207, 205, 206}, {207, 206, 205}};
  for (const auto& order : kOrders) {
    order_->addItem(Text(order[0]) + "->" + Text(order[1]) + "->" + Text(order[2]));
  }
  // The order index picks a row of kOrders: a stored 9 shows as 5, and a negative value shows as
  // 0.
  order_->setCurrentIndex(std::clamp(config::ReadIntSetting("cddborder"), 0, 5));
  form->addRow(Text(kCddbOrder), order_);
}

void CddbPage::FillServers(const QString& chosen) {
  server_->clear();
  for (const std::string& entry : cdaudio::CddbServerEntries()) server_->addItem(ToQt(entry));
  const int found = server_->findText(chosen);
  if (found >= 0) {
    server_->setCurrentIndex(found);
  } else {
    // An entry not in the list, such as a hand-typed server, is kept as edit text rather than
    // dropped.
    server_->setEditText(chosen);
  }
}

void CddbPage::Apply() const {
  config::SettingsStore& store = Store();
  // Fields are trimmed before saving, so "  /music " is stored as "/music".
  store.WriteString("localcddb", FromQt(local_folder_->text().trimmed()));
  store.WriteString("winampdb", FromQt(winamp_path_->text().trimmed()));
  store.WriteString("remotecddb", FromQt(server_->currentText().trimmed()));
  store.WriteInt("timeout", timeout_->value());
  // The stored format is the combo's index: 0 for the first text, 1 for the second.
  store.WriteInt("format", format_->currentIndex());
  store.WriteInt("cddborder", order_->currentIndex());
}

CdRipPage::CdRipPage(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  eject_ = new QCheckBox(Text(rip_text::kEjectAfterRip), this);
  eject_->setChecked(config::ReadIntSetting("ejectcd") == 1);
  lock_ = new QCheckBox(Text(rip_text::kLockWhileRipping), this);
  lock_->setChecked(config::ReadIntSetting("lockcd") == 1);
  layout->addWidget(eject_);
  layout->addWidget(lock_);
  layout->addStretch();
}

void CdRipPage::Apply() const {
  // Check boxes are stored as 1 or 0, which matches the == 1 test the constructor uses to read
  // them.
  Store().WriteInt("ejectcd", eject_->isChecked() ? 1 : 0);
  Store().WriteInt("lockcd", lock_->isChecked() ? 1 : 0);
}

CdBurnPage::CdBurnPage(QWidget* parent) : QWidget(parent) {
  auto* form = new QFormLayout(this);
  temp_folder_ = new QLineEdit(ToQt(config::ReadTextSetting("burntemp")), this);
  form->addRow(Text(rip_text::kBurnTempFolder), FolderField(temp_folder_, this));
}

void CdBurnPage::Apply() const { Store().WriteString("burntemp", FromQt(temp_folder_->text().trimmed())); }

}  // namespace tonecast::ui
