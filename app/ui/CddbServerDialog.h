#pragma once
// CCDDBAddr, "CDDB Server Address": edits the CDDB server list ("addrcount",
// "addr0".."addr<n-1>", each "host & port"). OK writes the list; the entry chosen
// last is what the CDDB page takes as its server.
#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace tonecast::ui {

class CCDDBAddr : public QDialog {
  Q_OBJECT
 public:
  explicit CCDDBAddr(QWidget* parent = nullptr);

  // The chosen entry as "host & port"; empty when the list is empty.
  QString ChosenEntry() const;
  QListWidget* List() const { return list_; }
  QLineEdit* AddressBox() const { return address_; }
  QSpinBox* PortBox() const { return port_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* DeleteButton() const { return delete_; }
  // Writes the list and closes.
  void accept() override;

 private:
  void ShowEntry(int row);
  void AddEntry();

  QListWidget* list_;
  QLineEdit* address_;
  QSpinBox* port_;
  QPushButton* add_;
  QPushButton* delete_;
};

}  // namespace tonecast::ui
