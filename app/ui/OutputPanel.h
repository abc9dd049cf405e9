#pragma once
// The output panel: the output folder box, Browse and Open folder. The folder box's
// text is what the scheduler uses when a job starts. GUI thread only, except
// Folder(), which other threads may call (it reads a copy under a lock).
#include <QWidget>
#include <mutex>
#include <string>

#include "app/config/UserPrompt.h"
#include "app/ui/DialogTexts.h"

class QLineEdit;
class QPushButton;
class QLabel;

namespace tonecast::ui {

class OutputPanel : public QWidget {
  Q_OBJECT
 public:
  explicit OutputPanel(QWidget* parent = nullptr);
  // Takes the skin's font and button image from the look in use.
  void ApplyLook();

  // Fills the box from "OutputDir" (falling back to the music folder and storing
  // it when empty) and creates the folder.
  void LoadFromSettings();
  // The box's text as it stands now, typing not yet finished included (a job
  // starting takes it then); safe from any thread.
  std::string Folder() const;
  // What an edit of the box does: trims trailing separators, stores, creates.
  void SetFolder(const QString& text);
  // Finishes an edit still under way, as leaving the box would (Encode from the
  // tool bar or the menu leaves the focus in the box).
  void CommitTypedFolder();
  // Opens the box's folder in the file manager; false (after a message through
  // the prompt) when it cannot.
  bool OpenFolder();
  void SetPrompt(config::UserPrompt* prompt) { prompt_ = prompt; }
  void Retranslate();

  QLineEdit* FolderBox() const { return folder_box_; }

 private:
  QLabel* label_;
  QLineEdit* folder_box_;
  QPushButton* browse_button_;
  QPushButton* open_button_;
  config::UserPrompt* prompt_ = nullptr;
  DialogTexts texts_;
  mutable std::mutex folder_lock_;  // guards folder_
  std::string folder_;
};

// The folder text as stored: trailing "/" (and "\") removed while the text is
// longer than one character, so "/" stays.
QString TrimOutputFolder(QString text);

}  // namespace tonecast::ui
