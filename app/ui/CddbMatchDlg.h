#pragma once
// "Select Genre": the raw match lines of a CDDB query in a list; OK takes the
// chosen line (the first when none is chosen), Cancel the first.
#include <QDialog>
#include <QStringList>

class QListWidget;

namespace tonecast::ui {

class CddbMatchDlg : public QDialog {
  Q_OBJECT
 public:
  CddbMatchDlg(const QString& caption, const QStringList& lines, QWidget* parent = nullptr);

  // The index the dialog's outcome stands for.
  int ChosenIndex() const;
  QListWidget* List() const { return list_; }

 private:
  QListWidget* list_;
};

}  // namespace tonecast::ui
