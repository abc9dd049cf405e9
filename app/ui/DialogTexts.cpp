/*
 * Keeps, for one dialog, the English text of each registered control together with a setter that
 * writes a text back into that control. The constructor adds the instance to a static list of live
 * instances and the destructor removes it, which is what LiveEntries walks. Apply writes the
 * English texts first and then hands the object to TranslateDialog, which reads Controls() and
 * calls back SetCaption, SetControlText and SetComboItems. Every setter holds a QPointer, so a
 * widget destroyed before a later Apply or language switch is skipped.
 */
#include "app/ui/DialogTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <algorithm>

#include "app/config/LanguageManager.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {
namespace {

// The live instances; touched on the GUI thread only.
std::vector<const DialogTexts*>& Live() {
  // A function-local static, built on first use, so it exists before any DialogTexts registers
  // itself.
  static std::vector<const DialogTexts*> live;
  return live;
}

// Keeps the index and item data when the count stays, as it does for a translation.
void FillCombo(QComboBox* box, const QStringList& items) {
  // Example: three English items replaced by three translated ones are rewritten in place, so the
  // current index and any item data stay.
  if (box->count() == items.size()) {
    for (int i = 0; i < items.size(); ++i) box->setItemText(i, items[i]);
    return;
  }
  // When the count differs, the list is rebuilt and the old index is clamped to the new last item:
  // index 4 with 3 new items gives 2. An index of -1, or an empty list, gives -1.
  const int chosen = box->currentIndex();
  box->clear();
  box->addItems(items);
  box->setCurrentIndex(std::min(chosen, static_cast<int>(items.size()) - 1));
}

}  // namespace

DialogTexts::DialogTexts(uint32_t dialog_id) : dialog_id_(dialog_id) { Live().push_back(this); }

// Removes every occurrence of this pointer, so a destroyed instance never shows up in LiveEntries.
DialogTexts::~DialogTexts() { std::erase(Live(), this); }

void DialogTexts::SetCaptionWindow(QWidget* window) {
  QPointer<QWidget> guarded(window);
  // The caption's English text is the title at the moment of this call; a later change to the
  // title is not picked up.
  SetCaptionText(window->windowTitle(), [guarded](const QString& text) {
    if (guarded) guarded->setWindowTitle(text);
  });
}

void DialogTexts::SetCaptionText(const QString& english, std::function<void(const QString&)> show) {
  english_caption_ = english;
  show_caption_ = std::move(show);
}

void DialogTexts::AddControl(int id, QWidget* control) {
  // The order of the casts matters: a QToolButton is also a QAbstractButton, so the tool-button
  // case has to come before the general button case.
  if (auto* box = qobject_cast<QComboBox*>(control)) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    QPointer<QComboBox> guarded(box);
    // The items are stored as one LF-joined text, which is the combo box's single entry; Apply
    // splits it again.
    entries_.push_back({id, items.join('\n'), true, {}, [guarded](const QStringList& parts) {
                          if (guarded) FillCombo(guarded, parts);
                        }});
    return;
  }
  if (auto* group = qobject_cast<QGroupBox*>(control)) {
    QPointer<QGroupBox> guarded(group);
    AddText(id, group->title(), [guarded](const QString& text) {
      if (guarded) guarded->setTitle(text);
    });
    return;
  }
  // A tool button with no default action falls through to the button case and uses its own text.
  if (auto* tool = qobject_cast<QToolButton*>(control); tool != nullptr && tool->defaultAction() != nullptr) {
    QPointer<QAction> guarded(tool->defaultAction());
    AddText(id, guarded->text(), [guarded](const QString& text) {
      if (guarded) guarded->setText(text);
    });
    return;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    QPointer<QAbstractButton> guarded(button);
    AddText(id, button->text(), [guarded](const QString& text) {
      if (guarded) guarded->setText(text);
    });
    return;
  }
  if (auto* label = qobject_cast<QLabel*>(control)) {
    QPointer<QLabel> guarded(label);
    AddText(id, label->text(), [guarded](const QString& text) {
      if (guarded) guarded->setText(text);
    });
    return;
  }
  // Any other widget gets no entry, so it is never translated and its id is missing from
  // Controls().
  qWarning("DialogTexts: control %d of dialog %u has no text to translate", id, dialog_id_);
}

void DialogTexts::AddText(int id, const QString& english, std::function<void(const QString&)> show) {
  entries_.push_back({id, english, false, std::move(show), {}});
}

void DialogTexts::Apply() {
  // English goes in first so that a language without an entry for a control leaves the built-in
  // text, not the previous language's text.
  if (show_caption_) show_caption_(english_caption_);
  for (const Entry& entry : entries_) {
    if (entry.combo) {
      entry.fill(entry.english.split('\n'));
    } else {
      entry.show(entry.english);
    }
  }
  config::TranslateDialog(config::LanguageManager::Shared(), *this, dialog_id_);
}

std::vector<std::pair<uint32_t, std::string>> DialogTexts::LiveEntries() {
  std::vector<std::pair<uint32_t, std::string>> entries;
  for (const DialogTexts* texts : Live()) {
    if (texts->show_caption_) entries.emplace_back(config::DialogCaptionKey(texts->dialog_id_), FromQt(texts->english_caption_));
    for (const Entry& entry : texts->entries_) {
      // The caption is included only when one was set.
      if (entry.id < 100) continue;  // string entries
      entries.emplace_back(config::DialogControlKey(texts->dialog_id_, static_cast<uint32_t>(entry.id)),
                           FromQt(entry.english));
    }
  }
  return entries;
}

void DialogTexts::SetCaption(const std::string& text) {
  if (show_caption_) show_caption_(ToQt(text));
}

std::vector<config::DialogControl> DialogTexts::Controls() const {
  std::vector<config::DialogControl> controls;
  for (const Entry& entry : entries_) {
    controls.push_back({entry.id, entry.combo ? config::ControlKind::kComboBox : config::ControlKind::kOther});
  }
  return controls;
}

DialogTexts::Entry* DialogTexts::Find(int id) {
  // Only the first entry with a given id is found, so a duplicate id is never reached by
  // SetControlText or SetComboItems.
  const auto found = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& entry) { return entry.id == id; });
  return found == entries_.end() ? nullptr : &*found;
}

void DialogTexts::SetControlText(int control_id, const std::string& text) {
  // An unknown id, or one that belongs to a combo box, is ignored.
  if (Entry* entry = Find(control_id); entry != nullptr && !entry->combo) entry->show(ToQt(text));
}

void DialogTexts::SetComboItems(int control_id, const std::vector<std::string>& items) {
  Entry* entry = Find(control_id);
  if (entry == nullptr || !entry->combo) return;
  QStringList parts;
  for (const std::string& item : items) parts << ToQt(item);
  entry->fill(parts);
}

}  // namespace tonecast::ui
