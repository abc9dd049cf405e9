#include "app/ui/QtUserPrompt.h"

#include <QMessageBox>
#include <QThread>

#include "app/ui/CddbMatchDlg.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {
namespace {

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
  QMetaObject::invokeMethod(
      this, [&] { answer = AskOnGuiThread(copy, kind); }, Qt::BlockingQueuedConnection);
  return answer;
}

void QtUserPrompt::ShowMessage(std::string_view text, config::MessageKind kind) {
  const QString copy = ToQt(text);
  if (QThread::currentThread() == thread()) return ShowOnGuiThread(copy, kind);
  // Queued, not waited for: the GUI thread may be joining the caller right now.
  QMetaObject::invokeMethod(
      this, [this, copy, kind] { ShowOnGuiThread(copy, kind); }, Qt::QueuedConnection);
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
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void QtUserPrompt::ShowOnGuiThread(const QString& text, config::MessageKind kind) {
  QMessageBox box(IconOf(kind), ProgramTitle(), text, QMessageBox::Ok, owner_);
  box.exec();
}

}  // namespace tonecast::ui
