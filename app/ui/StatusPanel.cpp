/*
 * Builds the status bar widgets and serves as the converter's status and log sink. The sink
 * methods may run on reader threads, so each only converts its text and emits a signal. Queued
 * connections made in the constructor carry the value to the GUI thread, where the label is set,
 * the log is cleared or a coloured line is appended. The log view starts hidden and follows the
 * checkable toggle. The constructor reads the current look only for the log font; the skin's font
 * and icon arrive when ApplyLook is called.
 */
#include "app/ui/StatusPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/LanguageTranslation.h"
#include "app/ui/UiLook.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {
namespace {

constexpr uint32_t kStatusPanelId = 10021;
constexpr uint32_t kLogToggleId = 1201;
// The log keeps this many lines; a flooding converter is stopped long before.
constexpr int kMaxLogLines = 5000;

}  // namespace

StatusPanel::StatusPanel(QWidget* parent) : QWidget(parent), texts_(kStatusPanelId) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 2, 6, 4);
  layout->setSpacing(4);
  auto* row = new QHBoxLayout;
  overall_bar_ = new QProgressBar(this);
  overall_bar_->setObjectName(QStringLiteral("OverallProgress"));  // the skin's progress images name it
  overall_bar_->setRange(0, 100);
  overall_bar_->setValue(0);
  overall_bar_->setMaximumWidth(220);
  status_label_ = new QLabel(this);
  status_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  status_label_->setMinimumWidth(100);
  log_toggle_ = new QToolButton(this);
  log_toggle_->setCheckable(true);
  log_toggle_->setAutoRaise(true);
  log_toggle_->setToolTip(QStringLiteral("Show log"));
  // Registers the tool tip with texts_ under its id, together with a setter, so Retranslate can
  // replace it. The constructor's closing Retranslate call makes the first pass.
  texts_.AddText(kLogToggleId, log_toggle_->toolTip(), [this](const QString& text) { log_toggle_->setToolTip(text); });
  // The theme icon wins, with the style's detailed-view icon when the theme has none. ApplyLook
  // later swaps in the skin's image if there is one.
  log_toggle_->setIcon(QIcon::fromTheme(QStringLiteral("text-x-generic"), style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
  row->addWidget(overall_bar_);
  row->addWidget(status_label_, 1);
  row->addWidget(log_toggle_);
  layout->addLayout(row);
  log_view_ = new QTextEdit(this);
  log_view_->setReadOnly(true);
  log_view_->setFont(CurrentLook().log.font);
  // Once 5000 lines exist, each new line makes the document drop its oldest one.
  log_view_->document()->setMaximumBlockCount(kMaxLogLines);
  log_view_->setMinimumHeight(80);
  log_view_->setMaximumHeight(150);
  layout->addWidget(log_view_);
  log_view_->hide();

  // Visibility follows toggled, so both clicks and SetLogVisible's setChecked show or hide the
  // view.
  connect(log_toggle_, &QToolButton::toggled, this, [this](bool on) { log_view_->setVisible(on); });
  // Queued: the sinks are called on converter reader threads.
  connect(this, &StatusPanel::StatusQueued, status_label_, &QLabel::setText, Qt::QueuedConnection);
  // Queued on the same event loop as the lines, a clear that a thread emits after some lines is
  // handled after them.
  connect(this, &StatusPanel::ClearQueued, log_view_, &QTextEdit::clear, Qt::QueuedConnection);
  // The kind crosses the queue as a plain int and is cast back here, so the queued signal carries
  // only int and QString.
  connect(this, &StatusPanel::LogLineQueued, this,
          [this](const QString& text, int kind) { AppendOnGuiThread(text, static_cast<conversion::LogLineKind>(kind)); },
          Qt::QueuedConnection);
  Retranslate();
}

void StatusPanel::Retranslate() { texts_.Apply(); }

// ToQt runs on the calling thread and only the finished QString is queued, so the caller's string
// may go away after the call.
void StatusPanel::ShowStatus(std::string text) { emit StatusQueued(ToQt(text)); }

void StatusPanel::ClearLog() { emit ClearQueued(); }

void StatusPanel::AppendLogLine(std::string text, conversion::LogLineKind kind) {
  emit LogLineQueued(ToQt(text), static_cast<int>(kind));
}

// Only errors and warnings take the look's colours; any other kind uses the palette's text colour.
// Setting the colour before append colours the new line.
void StatusPanel::AppendOnGuiThread(const QString& text, conversion::LogLineKind kind) {
  const LogLook& look = CurrentLook().log;
  QColor colour = palette().color(QPalette::Text);
  if (kind == conversion::LogLineKind::kError) colour = look.error_text;
  if (kind == conversion::LogLineKind::kWarning) colour = look.warning_text;
  log_view_->setTextColor(colour);
  log_view_->append(text);
}

// Clamped to the bar's 0..100 range, so -5 shows 0 and 130 shows 100.
void StatusPanel::SetOverallProgress(int percent) { overall_bar_->setValue(std::clamp(percent, 0, 100)); }

void StatusPanel::SetLogVisible(bool visible) { log_toggle_->setChecked(visible); }

void StatusPanel::ApplyLook() {
  const ShellLook& look = CurrentLook().shell;
  // A null skin icon keeps the icon in place. Without a skin the font is left as it is.
  if (!look.show_log.isNull()) log_toggle_->setIcon(look.show_log);
  if (look.from_skin) setFont(look.status_font);
}

}  // namespace tonecast::ui
