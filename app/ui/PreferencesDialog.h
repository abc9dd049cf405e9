#pragma once
// Tools > Preferences: the General page (process limits, overwrite, sound, action
// after converting, the two priority boxes) and the File page (naming scheme,
// character replacements). Pages read their settings when the dialog opens and
// write them on apply; the General page refuses limits that do not fit together.
#include <QDialog>
#include <functional>

#include "app/config/UserPrompt.h"
#include "app/ui/DialogTexts.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTabWidget;

namespace tonecast::ui {
class CddbPage;
class CdRipPage;
class CdBurnPage;
}  // namespace tonecast::ui

namespace tonecast::ui {

inline constexpr uint32_t kPreferencesDialogId = 10010;
inline constexpr uint32_t kGeneralPageId = 10011;
inline constexpr uint32_t kFilePageId = 10012;

// The scheme "AEB" spelled with the string-table texts 175 to 182, joined by "-":
// "<Index>-<FileName>-<Artist>". Letters outside A..H are left out.
QString SpellScheme(const QString& letters);

class PreferencesDialog : public QDialog {
  Q_OBJECT
 public:
  PreferencesDialog(config::UserPrompt& prompt, QWidget* parent = nullptr);

  // Checks and writes both pages; false (after the page's message) when a value is
  // refused and the dialog is to stay open.
  bool Apply();

  QSpinBox* MaxProcessesBox() const { return max_processes_; }
  QSpinBox* MaxRunningBox() const { return max_running_; }
  QCheckBox* SlowdownBox() const { return slowdown_; }
  QCheckBox* IdleBox() const { return idle_; }
  QListWidget* SchemeList() const { return scheme_list_; }
  QLineEdit* IllegalReplaceBox() const { return illegal_replace_; }
  QComboBox* AfterConvertBox() const { return after_convert_; }
  CddbPage* CddbSettingsPage() const { return cddb_page_; }
  QTabWidget* Pages() const { return tabs_; }

 signals:
  // The limits and the action were written; the main window takes them over.
  void Applied();

 protected:
  void accept() override;

 private:
  QWidget* BuildGeneralPage();
  QWidget* BuildFilePage();
  void Load();
  // The 247 rule: one of the two priority boxes stays on.
  void KeepOnePriorityBox(QCheckBox* changed, QCheckBox* other);

  config::UserPrompt& prompt_;
  DialogTexts texts_;
  DialogTexts general_texts_;
  DialogTexts file_texts_;
  QTabWidget* tabs_;
  QSpinBox* max_processes_;
  QSpinBox* max_running_;
  int loaded_max_running_ = 1;
  QCheckBox* overwrite_;
  QCheckBox* play_sound_;
  QLineEdit* sound_path_;
  QComboBox* after_convert_;
  QCheckBox* slowdown_;
  QCheckBox* idle_;
  QCheckBox* not_auto_decoder_;
  QListWidget* scheme_list_;
  QCheckBox* illegal_;
  QLineEdit* illegal_replace_;
  QCheckBox* space_;
  QLineEdit* space_replace_;
  QCheckBox* also_converter_;
  CddbPage* cddb_page_;
  CdRipPage* cd_rip_page_;
  CdBurnPage* cd_burn_page_;
};

}  // namespace tonecast::ui
