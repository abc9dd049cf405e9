#pragma once
// The core's questions and messages as message boxes, captioned with the program's
// title. Worker threads (the scheduler) ask through a blocking queued call into
// the GUI thread; the GUI thread asks directly. A question from the GUI thread
// never goes through the queue, so it cannot wait on itself.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "app/config/UserPrompt.h"

namespace tonecast::ui {

class QtUserPrompt : public QObject, public config::UserPrompt {
  Q_OBJECT
 public:
  explicit QtUserPrompt(QWidget* owner);

  bool AskYesNo(std::string_view text, config::MessageKind kind) override;
  void ShowMessage(std::string_view text, config::MessageKind kind) override;
  // The CDDB match chooser.
  std::size_t ChooseOne(std::string_view caption, std::span<const std::string> items) override;

 private:
  bool AskOnGuiThread(const QString& text, config::MessageKind kind);
  void ShowOnGuiThread(const QString& text, config::MessageKind kind);
  std::size_t ChooseOnGuiThread(const QString& caption, const QStringList& items);

  QPointer<QWidget> owner_;
};

}  // namespace tonecast::ui
