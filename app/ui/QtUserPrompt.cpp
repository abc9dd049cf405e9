/*
 * Serves the core's prompt interface with message boxes and a match dialog parented to owner_.
 * Each public call first converts its text to QString. It then runs the dialog at once when called
 * on this object's thread, or has that thread run it. Questions and choices block their caller
 * until answered, while messages are queued and return at once.
 */
#include "app/ui/QtUserPrompt.h"

#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "app/ui/CddbMatchDlg.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {
namespace {

constexpr uint32_t kOkText = 1;
constexpr uint32_t kYesText = 35715;
constexpr uint32_t kNoText = 35716;

// Plain messages, and any kind not listed, show the information icon.
QMessageBox::Icon IconOf(config::MessageKind kind) {
  switch (kind) {
    case config::MessageKind::kError: return QMessageBox::Critical;
    case config::MessageKind::kQuestion: return QMessageBox::Question;
    case config::MessageKind::kWarning: return QMessageBox::Warning;
    case config::MessageKind::kPlain: break;
  }
  return QMessageBox::Information;
}

}  // namespace

QtUserPrompt::QtUserPrompt(QWidget* owner) : QObject(owner), owner_(owner) {}

bool QtUserPrompt::AskYesNo(std::string_view text, config::MessageKind kind) {
  const QString copy = ToQt(text);
  if (QThread::currentThread() == thread()) return AskOnGuiThread(copy, kind);
  bool answer = false;
  // The lambda captures locals by reference; that holds only because the blocking call returns
  // after the lambda has run.
  QMetaObject::invokeMethod(
      this, [&] { answer = AskOnGuiThread(copy, kind); }, Qt::BlockingQueuedConnection);
  return answer;
}

void QtUserPrompt::ShowMessage(std::string_view text, config::MessageKind kind) {
  // Plain messages are captioned with the program title.
  ShowCaptionedMessage(FromQt(ProgramTitle()), text, kind);
}

void QtUserPrompt::ShowCaptionedMessage(std::string_view caption, std::string_view text, config::MessageKind kind) {
  const QString caption_copy = ToQt(caption);
  const QString copy = ToQt(text);
  // The strings are copied into the lambda by value, since the caller may return before it runs.
  if (QThread::currentThread() == thread()) return ShowOnGuiThread(caption_copy, copy, kind);
  // Queued, not waited for: the GUI thread may be joining the caller right now.
  QMetaObject::invokeMethod(
      this, [this, caption_copy, copy, kind] { ShowOnGuiThread(caption_copy, copy, kind); }, Qt::QueuedConnection);
}

std::size_t QtUserPrompt::ChooseOne(std::string_view caption, std::span<const std::string> items) {
  const QString caption_copy = ToQt(caption);
  QStringList lines;
  for (const std::string& item : items) lines << ToQt(item);
  if (QThread::currentThread() == thread()) return ChooseOnGuiThread(caption_copy, lines);
  std::size_t chosen = 0;
  QMetaObject::invokeMethod(
      this, [&] { chosen = ChooseOnGuiThread(caption_copy, lines); }, Qt::BlockingQueuedConnection);
  return chosen;
}

std::size_t QtUserPrompt::ChooseOnGuiThread(const QString& caption, const QStringList& items) {
  CddbMatchDlg dialog(caption, items, owner_);
  dialog.exec();
  return static_cast<std::size_t>(dialog.ChosenIndex());
}

bool QtUserPrompt::AskOnGuiThread(const QString& text, config::MessageKind kind) {
  QMessageBox box(IconOf(kind), ProgramTitle(), text, QMessageBox::Yes | QMessageBox::No, owner_);
  // Button texts come from the program's string table rather than Qt's own catalogue.
  box.button(QMessageBox::Yes)->setText(Text(kYesText));
  box.button(QMessageBox::No)->setText(Text(kNoText));
  // No is the default button, so pressing Enter answers No.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void QtUserPrompt::ShowOnGuiThread(const QString& caption, const QString& text, config::MessageKind kind) {
  QMessageBox box(IconOf(kind), caption, text, QMessageBox::Ok, owner_);
  box.button(QMessageBox::Ok)->setText(Text(kOkText));
  box.exec();
}

}  // namespace tonecast::ui
