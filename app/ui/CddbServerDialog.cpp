/*
 * Edits the list of CDDB servers. The constructor fills the list from CddbServerEntries and
 * selects the row that matches the "remotecddb" setting, or else the first row. Choosing a row
 * parses it into the address and port fields. Add builds a "host & port" entry from those fields
 * and selects it, and delete removes the current row. Nothing is stored until accept writes the
 * count and each row under numbered keys.
 */
#include "app/ui/CddbServerDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "app/cdaudio/CdAudioTexts.h"
#include "app/cdaudio/CddbClient.h"
#include "app/cdaudio/CddbLookup.h"
#include "app/config/SettingsCatalogue.h"
#include "app/config/SettingsStore.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {

CCDDBAddr::CCDDBAddr(QWidget* parent) : QDialog(parent) {
  using namespace cdaudio::text_id;
  setWindowTitle(Text(kServerDialogCaption));
  auto* grid = new QGridLayout(this);
  auto* list_label = new QLabel(Text(kServerListLabel), this);
  list_ = new QListWidget(this);
  list_label->setBuddy(list_);
  grid->addWidget(list_label, 0, 0, 1, 2);
  grid->addWidget(list_, 1, 0, 1, 2);
  auto* address_label = new QLabel(Text(kServerAddressLabel), this);
  address_ = new QLineEdit(this);
  address_label->setBuddy(address_);
  grid->addWidget(address_label, 2, 0);
  grid->addWidget(address_, 2, 1);
  auto* port_label = new QLabel(Text(kServerPortLabel), this);
  port_ = new QSpinBox(this);
  // Ports run from 1 to 65535; 80 is shown until a parsed entry replaces it.
  port_->setRange(1, 65535);
  port_->setValue(80);
  port_label->setBuddy(port_);
  grid->addWidget(port_label, 3, 0);
  grid->addWidget(port_, 3, 1);
  auto* row_buttons = new QHBoxLayout;
  add_ = new QPushButton(Text(kServerAdd), this);
  delete_ = new QPushButton(Text(kServerDelete), this);
  row_buttons->addStretch();
  row_buttons->addWidget(add_);
  row_buttons->addWidget(delete_);
  grid->addLayout(row_buttons, 4, 0, 1, 2);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(Text(1));
  buttons->button(QDialogButtonBox::Cancel)->setText(Text(2));
  grid->addWidget(buttons, 5, 0, 1, 2);
  setTabOrder(list_, address_);
  setTabOrder(address_, port_);
  setTabOrder(port_, add_);
  setTabOrder(add_, delete_);

  for (const std::string& entry : cdaudio::CddbServerEntries()) list_->addItem(ToQt(entry));
  const QString current = ToQt(config::ReadTextSetting("remotecddb"));
  const auto found = list_->findItems(current, Qt::MatchExactly);
  list_->setCurrentRow(found.isEmpty() ? 0 : list_->row(found.first()));
  // Called directly because the row-change handler is connected only below; on an empty list no
  // row is current, so ShowEntry(-1) disables delete.
  ShowEntry(list_->currentRow());

  connect(list_, &QListWidget::currentRowChanged, this, &CCDDBAddr::ShowEntry);
  connect(add_, &QPushButton::clicked, this, &CCDDBAddr::AddEntry);
  connect(delete_, &QPushButton::clicked, this, [this] {
    // takeItem hands the removed item back to the caller, so deleting it frees it; with no current
    // row it removes nothing. The change of current row then refreshes the fields through
    // ShowEntry.
    delete list_->takeItem(list_->currentRow());
    delete_->setEnabled(list_->count() > 0);
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &CCDDBAddr::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CCDDBAddr::ShowEntry(int row) {
  delete_->setEnabled(row >= 0);
  if (row < 0) return;
  const std::optional<cdaudio::CddbSite> site = cdaudio::ParseServerSetting(FromQt(list_->item(row)->text()));
  // A row that ParseServerSetting rejects leaves the address and port fields as they were.
  if (!site) return;
  address_->setText(ToQt(site->host));
  port_->setValue(site->port);
}

void CCDDBAddr::AddEntry() {
  const QString host = address_->text().trimmed();
  // A host is one word: blanks and the separator would not read back.
  if (host.isEmpty() || host.contains(' ') || host.contains('&')) {
    address_->setFocus();
    return;
  }
  // For example, address "srv" with port 8880 gives "srv & 8880", the form the rows are parsed
  // from.
  const QString entry = host + QStringLiteral(" & ") + QString::number(port_->value());
  const auto found = list_->findItems(entry, Qt::MatchExactly);
  if (found.isEmpty()) list_->addItem(entry);
  // An existing identical entry is selected instead of added again; a new entry is the last row,
  // at count - 1.
  list_->setCurrentRow(found.isEmpty() ? list_->count() - 1 : list_->row(found.first()));
}

QString CCDDBAddr::ChosenEntry() const {
  // A negative current row counts as row 0, so the first entry is returned when nothing is chosen.
  const int row = list_->currentRow() < 0 ? 0 : list_->currentRow();
  return row < list_->count() ? list_->item(row)->text() : QString();
}

// Connected to the OK button. It writes "addrcount" and then "addr0" onward in list order, before
// the dialog closes.
void CCDDBAddr::accept() {
  config::SettingsStore& store = config::SettingsStore::Default();
  store.WriteInt("addrcount", list_->count());
  for (int i = 0; i < list_->count(); ++i) {
    store.WriteString("addr" + std::to_string(i), FromQt(list_->item(i)->text()));
  }
  QDialog::accept();
}

}  // namespace tonecast::ui
