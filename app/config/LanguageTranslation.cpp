/*
 * Applies language entries to dialogs and menus through the TranslatableDialog and
 * TranslatableMenu interfaces. TranslateDialog sets the caption and then each eligible control's
 * text, keyed per dialog. TranslateMenu walks the menu tree depth first and numbers popups from a
 * counter that the caller shares across calls. An empty entry always leaves the widget's current
 * text unchanged.
 */
#include "app/config/LanguageTranslation.h"

#include "app/config/LanguageManager.h"

namespace tonecast::config {

// A trailing LF yields a final empty item, so "a\nb\n" gives "a", "b", "". Empty text gives one
// empty item.
std::vector<std::string> SplitComboItems(std::string_view text) {
  std::vector<std::string> items;
  while (true) {
    const std::size_t line_feed = text.find('\n');
    items.emplace_back(text.substr(0, line_feed));
    if (line_feed == std::string_view::npos) break;
    text.remove_prefix(line_feed + 1);
  }
  return items;
}

void TranslateDialog(const LanguageManager& language, TranslatableDialog& dialog, uint32_t dialog_id) {
  if (std::string caption = language.GetDialogText(DialogCaptionKey(dialog_id)); !caption.empty()) {
    dialog.SetCaption(caption);
  }
  for (const DialogControl& control : dialog.Controls()) {
    // Edit, list view and spin controls, and controls with no positive id, are never given text.
    if (control.id <= 0 || control.kind == ControlKind::kEdit || control.kind == ControlKind::kListView ||
        control.kind == ControlKind::kSpin) {
      continue;
    }
    const auto id = static_cast<uint32_t>(control.id);
    // For example, control 1001 in dialog 5 reads key 5 x 65536 + 1001 = 328681, while ids 1 to 99
    // read the same string entry in every dialog.
    const std::string text =
        id >= 100 ? language.GetDialogText(DialogControlKey(dialog_id, id)) : language.GetString(id);
    if (text.empty()) continue;
    if (control.kind == ControlKind::kComboBox) {
      dialog.SetComboItems(control.id, SplitComboItems(text));
    } else {
      dialog.SetControlText(control.id, text);
    }
  }
}

void TranslateMenu(const LanguageManager& language, TranslatableMenu& menu, uint32_t& popup_number) {
  for (int index = 0; index < menu.ItemCount(); ++index) {
    if (TranslatableMenu* submenu = menu.Submenu(index); submenu != nullptr) {
      // The post-increment gives a popup its number before any nested popup gets one, so numbers
      // follow depth-first pre-order across the whole tree.
      const std::string text = language.GetMenuText(popup_number++);
      if (!text.empty()) menu.SetItemText(index, text);
      TranslateMenu(language, *submenu, popup_number);
    } else {
      const std::string text = language.GetMenuText(menu.CommandId(index));
      if (!text.empty()) menu.SetItemText(index, text);
    }
  }
}

}  // namespace tonecast::config
