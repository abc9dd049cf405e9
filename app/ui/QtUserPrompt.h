#pragma once
// The core's questions and messages as message boxes, captioned with the program's
// title. A worker thread's message is queued to the GUI thread and not waited
// for; a worker's question waits for its answer through a blocking queued call,
// so no thread that the GUI thread may join asks one. The GUI thread asks directly.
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
  void ShowCaptionedMessage(std::string_view caption, std::string_view text, config::MessageKind kind) override;
  // The CDDB match chooser.
  std::size_t ChooseOne(std::string_view caption, std::span<const std::string> items) override;

 private:
  bool AskOnGuiThread(const QString& text, config::MessageKind kind);
  void ShowOnGuiThread(const QString& caption, const QString& text, config::MessageKind kind);
  std::size_t ChooseOnGuiThread(const QString& caption, const QStringList& items);

  QPointer<QWidget> owner_;
};

}  // namespace tonecast::ui
