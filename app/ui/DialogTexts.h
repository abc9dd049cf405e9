#pragma once
// The dialog entries of the language layer on Qt widgets. A dialog or panel lists
// its controls once, by id, with the English texts they were built with; Apply()
// shows those texts and then lets the core's TranslateDialog replace them with the
// loaded language's entries, so a language without an entry (English) shows the
// built-in text again after a switch. Ids 100 and above take dialog entries
// (dialog id x 65536 + control id), ids 1 to 99 (OK, Cancel) string entries; the
// caption takes dialog id x 65536. A combo box takes one LF-separated text.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/config/LanguageTranslation.h"

class QWidget;

namespace tonecast::ui {

class DialogTexts final : public config::TranslatableDialog {
 public:
  explicit DialogTexts(uint32_t dialog_id);
  ~DialogTexts() override;
  DialogTexts(const DialogTexts&) = delete;
  DialogTexts& operator=(const DialogTexts&) = delete;

  // The caption: the title of `window`, as it stands now.
  void SetCaptionWindow(QWidget* window);
  // A caption shown elsewhere, such as a preference page's tab.
  void SetCaptionText(const QString& english, std::function<void(const QString&)> show);
  // A label, button, check box, group box (its title), tool button of an action
  // (the action's text) or combo box (its items), with its present text as English.
  void AddControl(int id, QWidget* control);
  // Any other text of the dialog: a tooltip, a tab, an input dialog's label.
  void AddText(int id, const QString& english, std::function<void(const QString&)> show);

  // The English texts, then the loaded language's entries.
  void Apply();

  // The dialog keys (caption and controls from 100 up) of every DialogTexts alive
  // on the GUI thread, each with its English text: what a language file translates.
  static std::vector<std::pair<uint32_t, std::string>> LiveEntries();

  // config::TranslatableDialog
  void SetCaption(const std::string& text) override;
  std::vector<config::DialogControl> Controls() const override;
  void SetControlText(int control_id, const std::string& text) override;
  void SetComboItems(int control_id, const std::vector<std::string>& items) override;

 private:
  struct Entry {
    int id;
    QString english;           // LF-separated items for a combo box
    bool combo;
    std::function<void(const QString&)> show;       // not for a combo box
    std::function<void(const QStringList&)> fill;   // a combo box
  };
  Entry* Find(int id);

  uint32_t dialog_id_;
  QString english_caption_;
  std::function<void(const QString&)> show_caption_;
  std::vector<Entry> entries_;
};

}  // namespace tonecast::ui
