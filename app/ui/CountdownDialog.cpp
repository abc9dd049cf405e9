/*
 * Builds the countdown dialog from the given texts and the current look, then drives the shared
 * Countdown with a QTimer. Each tick advances the countdown and redraws the time left. When the
 * countdown reports it has finished, the timer stops and the dialog accepts, so the caller gets
 * the same result as from OK.
 */
#include "app/ui/CountdownDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/DialogTexts.h"
#include "app/ui/UiLook.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {

CountdownDialog::CountdownDialog(const conversion::CountdownTexts& texts, conversion::Countdown& countdown,
                                 QWidget* parent)
    : QDialog(parent), countdown_(countdown) {
  const CountdownLook& look = CurrentLook().countdown;
  setWindowTitle(ToQt(texts.caption));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // Without auto-fill the palette's Window colour set below would not be painted behind the
  // widgets.
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, look.background);
  setPalette(colours);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  auto* heading = new QLabel(ToQt(texts.heading), this);
  heading->setWordWrap(true);
  auto* label = new QLabel(ToQt(texts.label), this);
  time_label_ = new QLabel(ToQt(countdown_.Display()), this);
  time_label_->setFont(look.time_font);
  time_label_->setAlignment(Qt::AlignCenter);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // The caption, heading and label come with the action; OK and Cancel are the dialog's.
  DialogTexts button_texts(kCountdownDialogId);
  // The dialog's own text entries 1 and 2 are bound to the OK and Cancel buttons; Apply sets their
  // texts in the current language.
  button_texts.AddControl(1, buttons->button(QDialogButtonBox::Ok));
  button_texts.AddControl(2, buttons->button(QDialogButtonBox::Cancel));
  button_texts.Apply();
  layout->addWidget(heading);
  layout->addSpacing(8);
  layout->addWidget(label);
  layout->addWidget(time_label_);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  timer_.setInterval(conversion::Countdown::kTickMilliseconds);
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  timer_.start();
  setMinimumWidth(380);
}

void CountdownDialog::Tick() {
  // The countdown advances before the label is redrawn, so the last tick's display is shown before
  // the dialog closes.
  const bool done = countdown_.Tick();
  time_label_->setText(ToQt(countdown_.Display()));
  if (done) {
    // Stopping first keeps a pending timeout from ticking the countdown again once the dialog has
    // accepted.
    timer_.stop();
    accept();
  }
}

}  // namespace tonecast::ui
