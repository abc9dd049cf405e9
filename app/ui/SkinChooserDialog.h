#pragma once
// "Choose skin": every skin with a display name, the current one selected, the
// selected skin's preview picture, and Apply, enabled while the selection differs
// from the skin in use.
#include <QDialog>

#include "app/config/SkinManager.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace tonecast::ui {

class SkinChooserDialog : public QDialog {
  Q_OBJECT
 public:
  SkinChooserDialog(config::SkinManager& skins, QWidget* parent);

  QListWidget* List() const { return list_; }
  QPushButton* ApplyButton() const { return apply_; }
  const QLabel* Preview() const { return preview_; }

 private:
  void SelectionChanged();
  void Apply();
  QString SelectedFolder() const;

  config::SkinManager& skins_;
  QListWidget* list_ = nullptr;
  QLabel* preview_ = nullptr;
  QPushButton* apply_ = nullptr;
};

}  // namespace tonecast::ui
