#pragma once
// The countdown before an after-converting action: heading, label, the time left
// in a large font, OK and Cancel. It ticks the core's Countdown every 100 ms and
// closes as with OK when the time has run out.
#include <QDialog>
#include <QTimer>

#include "app/conversion/AfterConversion.h"

class QLabel;

namespace tonecast::ui {

inline constexpr uint32_t kCountdownDialogId = 10003;

class CountdownDialog : public QDialog {
  Q_OBJECT
 public:
  CountdownDialog(const conversion::CountdownTexts& texts, conversion::Countdown& countdown,
                  QWidget* parent = nullptr);

  QLabel* TimeLabel() const { return time_label_; }

 private:
  void Tick();

  conversion::Countdown& countdown_;
  QLabel* time_label_;
  QTimer timer_;
};

}  // namespace tonecast::ui
