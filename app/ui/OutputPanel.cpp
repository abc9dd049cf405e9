/*
 * Holds the output folder in a row made of a label, a text box and Browse and Open buttons. Every
 * change to the box's text is trimmed and copied into folder_ under folder_lock_, and Folder()
 * reads that copy, so other threads never have to touch the widget. SetFolder commits a folder: it
 * normalises the box, writes the OutputDir setting and creates the directory. Finishing an edit,
 * Browse and OpenFolder all lead there. LoadFromSettings writes the setting itself and fills the
 * box. Label and button texts come from the language layer through texts_.
 */
#include "app/ui/OutputPanel.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

#include "app/config/LanguageTranslation.h"
#include "app/config/SettingsCatalogue.h"
#include "app/config/SettingsStore.h"
#include "app/conversion/AfterConversion.h"
#include "app/ui/UiLook.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {
namespace {

constexpr uint32_t kSelectFolderTitle = 129;
// Dialog and control ids of the panel.
constexpr uint32_t kOutputPanelId = 10020;
constexpr uint32_t kFolderLabelId = 1101;
constexpr uint32_t kBrowseId = 1102;
constexpr uint32_t kOpenFolderId = 1103;

}  // namespace

// Trailing slashes and backslashes are removed, but one character is always kept. For example,
// "/music//" becomes "/music" while "/" stays "/".
QString TrimOutputFolder(QString text) {
  while (text.size() > 1 && (text.endsWith('/') || text.endsWith('\\'))) text.chop(1);
  return text;
}

OutputPanel::OutputPanel(QWidget* parent) : QWidget(parent), texts_(kOutputPanelId) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 4);
  label_ = new QLabel(QStringLiteral("Output folder:"), this);
  folder_box_ = new QLineEdit(this);
  folder_box_->setClearButtonEnabled(false);
  browse_button_ = new QPushButton(QStringLiteral("Browse..."), this);
  browse_button_->setIcon(QIcon::fromTheme(QStringLiteral("folder"), style()->standardIcon(QStyle::SP_DirIcon)));
  open_button_ = new QPushButton(QStringLiteral("Open folder"), this);
  open_button_->setIcon(QIcon::fromTheme(QStringLiteral("folder-open"), style()->standardIcon(QStyle::SP_DirOpenIcon)));
  layout->addWidget(label_);
  layout->addWidget(folder_box_, 1);
  layout->addWidget(browse_button_);
  layout->addWidget(open_button_);
  label_->setBuddy(folder_box_);
  texts_.AddControl(kFolderLabelId, label_);
  texts_.AddControl(kBrowseId, browse_button_);
  texts_.AddControl(kOpenFolderId, open_button_);

  // Every change of the text, typed or set, so that a job starting mid-edit takes
  // what the box shows.
  connect(folder_box_, &QLineEdit::textChanged, this, [this](const QString& text) {
    std::lock_guard lock(folder_lock_);
    // The lock pairs with Folder(), which may run while the text is being replaced.
    folder_ = FromQt(TrimOutputFolder(text.trimmed()));
  });
  connect(folder_box_, &QLineEdit::editingFinished, this, [this] { SetFolder(folder_box_->text()); });
  connect(browse_button_, &QPushButton::clicked, this, [this] {
    const QString chosen = QFileDialog::getExistingDirectory(this, Text(kSelectFolderTitle), folder_box_->text());
    if (!chosen.isEmpty()) SetFolder(chosen);
  });
  connect(open_button_, &QPushButton::clicked, this, [this] { OpenFolder(); });
  Retranslate();
}

void OutputPanel::Retranslate() { texts_.Apply(); }

void OutputPanel::LoadFromSettings() {
  // When the setting is empty, the text setting is used, then the home folder, and the result is
  // written back so the next start reads it directly.
  QString folder = ToQt(config::SettingsStore::Default().ReadString("OutputDir", ""));
  if (folder.isEmpty()) {
    folder = ToQt(config::ReadTextSetting("OutputDir"));
    if (folder.isEmpty()) folder = QDir::homePath();
    config::SettingsStore::Default().WriteString("OutputDir", FromQt(folder));
  }
  // The folder is created before it is shown, so an unused folder from settings exists too.
  QDir().mkpath(folder);
  folder_box_->setText(folder);  // Folder() follows through textChanged
}

std::string OutputPanel::Folder() const {
  std::lock_guard lock(folder_lock_);
  return folder_;
}

void OutputPanel::SetFolder(const QString& text) {
  const QString trimmed = TrimOutputFolder(text.trimmed());
  if (folder_box_->text() != trimmed) folder_box_->setText(trimmed);
  // Clearing the modified flag keeps CommitTypedFolder from committing the same text a second
  // time.
  folder_box_->setModified(false);
  config::SettingsStore::Default().WriteString("OutputDir", FromQt(trimmed));
  // An empty folder is still saved as the setting, but no directory is made.
  if (!trimmed.isEmpty()) QDir().mkpath(trimmed);
}

void OutputPanel::CommitTypedFolder() {
  // This commits only text typed since the last commit, so OpenFolder acts on what the box shows.
  if (folder_box_->isModified()) SetFolder(folder_box_->text());
}

bool OutputPanel::OpenFolder() {
  CommitTypedFolder();
  // With a prompt set, opening and any error message are left to conversion::OpenFolder.
  // Otherwise, an empty or missing folder, or a refused URL, produces the warning below and
  // returns false.
  if (prompt_ != nullptr) return conversion::OpenFolder(Folder(), *prompt_, conversion::LanguageTextLookup());
  const QString folder = ToQt(Folder());
  if (!folder.isEmpty() && QDir(folder).exists() && QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) return true;
  QMessageBox::warning(this, ProgramTitle(),
                       Text(conversion::end_of_run_text::kCannotOpenFolder) + QStringLiteral(" \"%1\"").arg(folder));
  return false;
}

void OutputPanel::ApplyLook() {
  const ShellLook& look = CurrentLook().shell;
  // The Browse icon is replaced only when the skin supplies one, and the font only when the look
  // comes from a skin.
  if (!look.output_button.isNull()) browse_button_->setIcon(look.output_button);
  if (look.from_skin) setFont(look.output_font);
}

}  // namespace tonecast::ui
