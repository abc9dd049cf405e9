#pragma once
// The status bar: overall progress, the status text and the coloured per-job log
// with its toggle. It is the converter's status and log sink: reader threads hand
// over copies of their texts, which reach the widgets through queued signals.
#include <QWidget>

#include "app/conversion/ConverterSinks.h"
#include "app/ui/DialogTexts.h"

class QLabel;
class QProgressBar;
class QTextEdit;
class QToolButton;

namespace tonecast::ui {

class StatusPanel : public QWidget, public conversion::StatusSink, public conversion::LogSink {
  Q_OBJECT
 public:
  explicit StatusPanel(QWidget* parent = nullptr);
  // Takes the skin's font and button image from the look in use.
  void ApplyLook();

  // Sinks: any thread; they only queue.
  void ShowStatus(std::string text) override;
  void ClearLog() override;
  void AppendLogLine(std::string text, conversion::LogLineKind kind) override;

  void SetOverallProgress(int percent);
  void SetLogVisible(bool visible);
  void Retranslate();

  QProgressBar* OverallBar() const { return overall_bar_; }
  QLabel* StatusLabel() const { return status_label_; }
  QTextEdit* LogView() const { return log_view_; }

 signals:
  void StatusQueued(const QString& text);
  void ClearQueued();
  void LogLineQueued(const QString& text, int kind);

 private:
  void AppendOnGuiThread(const QString& text, conversion::LogLineKind kind);

  QProgressBar* overall_bar_;
  QLabel* status_label_;
  QToolButton* log_toggle_;
  DialogTexts texts_;
  QTextEdit* log_view_;
};

}  // namespace tonecast::ui
