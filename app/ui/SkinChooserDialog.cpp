#include "app/ui/SkinChooserDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/config/SkinFile.h"
#include "app/ui/SkinImages.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {

// Lists the manager's chooser entries, each item carrying its folder name under Qt::UserRole.
// Every selection change reloads the preview and re-evaluates Apply. Apply asks the manager to
// load the selected skin, then runs the same check again, so Apply turns off once the manager
// reports that skin as current.
SkinChooserDialog::SkinChooserDialog(config::SkinManager& skins, QWidget* parent) : QDialog(parent), skins_(skins) {
  setWindowTitle(Text(34503));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  list_ = new QListWidget(this);
  list_->setMinimumWidth(160);
  preview_ = new QLabel(this);
  preview_->setMinimumSize(200, 150);
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setFrameShape(QFrame::StyledPanel);
  row->addWidget(list_);
  row->addWidget(preview_, 1);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(this);
  apply_ = buttons->addButton(Text(34504), QDialogButtonBox::ApplyRole);
  QPushButton* close = buttons->addButton(Text(34505), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);

  for (const config::SkinManager::ChooserEntry& entry : skins_.ChooserEntries()) {
    auto* item = new QListWidgetItem(QString::fromStdString(entry.display_name), list_);
    item->setData(Qt::UserRole, QString::fromStdString(entry.folder_name));
    // The match ignores case. When no entry matches, the list has no current item, so the preview
    // stays empty and Apply stays disabled.
    if (QString::fromStdString(entry.folder_name).compare(QString::fromStdString(skins_.CurrentSkinName()),
                                                          Qt::CaseInsensitive) == 0) {
      list_->setCurrentItem(item);
    }
  }
  // Connected after the fill loop, so the setCurrentItem above does not trigger updates; the
  // direct call below does the first update once.
  connect(list_, &QListWidget::currentItemChanged, this, [this] { SelectionChanged(); });
  connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  SelectionChanged();
}

QString SkinChooserDialog::SelectedFolder() const {
  const QListWidgetItem* item = list_->currentItem();
  // With no current item this gives an empty string, which the other methods treat as no
  // selection.
  return item == nullptr ? QString() : item->data(Qt::UserRole).toString();
}

void SkinChooserDialog::SelectionChanged() {
  const QString folder = SelectedFolder();
  apply_->setEnabled(!folder.isEmpty() &&
                     folder.compare(QString::fromStdString(skins_.CurrentSkinName()), Qt::CaseInsensitive) != 0);
  preview_->clear();
  if (folder.isEmpty()) return;
  // A separate SkinFile pointed at the folder reads the preview image without loading the skin
  // into the manager.
  config::SkinFile skin;
  skin.SetFolder(skins_.SkinFolderOf(folder.toStdString()));
  const QPixmap picture = SkinPixmap(skin, QStringLiteral("preview.gif"), devicePixelRatioF());
  // A skin without a preview image leaves the label cleared.
  if (!picture.isNull()) preview_->setPixmap(picture);
}

void SkinChooserDialog::Apply() {
  const QString folder = SelectedFolder();
  if (!folder.isEmpty()) skins_.LoadSkin(folder.toStdString());
  SelectionChanged();
}

}  // namespace tonecast::ui
