/*
 * Shows the given lines in a list and reports which row was picked; double-clicking a row accepts
 * the dialog just as the OK button does.
 */
#include "app/ui/CddbMatchDlg.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/UiText.h"

namespace tonecast::ui {

CddbMatchDlg::CddbMatchDlg(const QString& caption, const QStringList& lines, QWidget* parent) : QDialog(parent) {
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  list_->addItems(lines);
  list_->setMinimumWidth(420);
  layout->addWidget(list_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(Text(1));
  buttons->button(QDialogButtonBox::Cancel)->setText(Text(2));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  list_->setFocus();
}

int CddbMatchDlg::ChosenIndex() const {
  // Every outcome other than accepted, and an accepted dialog with no current row, gives index 0.
  if (result() != QDialog::Accepted) return 0;
  const int row = list_->currentRow();
  return row < 0 ? 0 : row;
}

}  // namespace tonecast::ui
