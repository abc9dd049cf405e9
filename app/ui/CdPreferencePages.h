#pragma once
// The CD pages of the preferences: CDDB (local folder, WinampDB path, server,
// time-out, cache format, look-up order), CD rip (eject and lock) and CD burn
// (temporary folder). Each reads its settings when built and writes them on Apply.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace tonecast::ui {

class CddbPage : public QWidget {
  Q_OBJECT
 public:
  explicit CddbPage(QWidget* parent = nullptr);
  void Apply() const;

  QComboBox* ServerBox() const { return server_; }
  QComboBox* OrderBox() const { return order_; }
  QSpinBox* TimeoutBox() const { return timeout_; }

 private:
  void FillServers(const QString& chosen);

  QLineEdit* local_folder_;
  QLineEdit* winamp_path_;
  QComboBox* server_;
  QSpinBox* timeout_;
  QComboBox* format_;
  QComboBox* order_;
};

class CdRipPage : public QWidget {
  Q_OBJECT
 public:
  explicit CdRipPage(QWidget* parent = nullptr);
  void Apply() const;

 private:
  QCheckBox* eject_;
  QCheckBox* lock_;
};

class CdBurnPage : public QWidget {
  Q_OBJECT
 public:
  explicit CdBurnPage(QWidget* parent = nullptr);
  void Apply() const;

 private:
  QLineEdit* temp_folder_;
};

}  // namespace tonecast::ui
