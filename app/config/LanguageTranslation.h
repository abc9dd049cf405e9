#pragma once
// The rules by which language entries reach dialogs and menus, behind two small
// interfaces that the GUI implements over its widgets. Numeric ids of dialogs,
// controls, menu commands and popups are the GUI's resource ids.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tonecast::config {

class LanguageManager;

// A dialog's caption has the key dialog id x 65536; a control with id 100 or
// above has dialog id x 65536 + control id. Controls 1 to 99 (OK, Cancel, ...)
// take the string entry of their id.
inline constexpr uint32_t DialogCaptionKey(uint32_t dialog_id) { return dialog_id * 65536u; }
inline constexpr uint32_t DialogControlKey(uint32_t dialog_id, uint32_t control_id) {
  return dialog_id * 65536u + control_id;
}

enum class ControlKind { kOther, kComboBox, kEdit, kListView, kSpin };

struct DialogControl {
  int id = 0;
  ControlKind kind = ControlKind::kOther;
};

class TranslatableDialog {
 public:
  virtual ~TranslatableDialog() = default;
  virtual void SetCaption(const std::string& text) = 0;
  virtual std::vector<DialogControl> Controls() const = 0;
  virtual void SetControlText(int control_id, const std::string& text) = 0;
  // Empties the combo box and fills it with `items`.
  virtual void SetComboItems(int control_id, const std::vector<std::string>& items) = 0;
};

// One level of a menu. Items keep their enabled state and check mark.
class TranslatableMenu {
 public:
  virtual ~TranslatableMenu() = default;
  virtual int ItemCount() const = 0;
  // The submenu of a popup item, or null for a command item.
  virtual TranslatableMenu* Submenu(int index) = 0;
  virtual uint32_t CommandId(int index) const = 0;
  virtual void SetItemText(int index, const std::string& text) = 0;
};

// The parts of a combo-box text: split at each LF, the part after the last
// LF included.
std::vector<std::string> SplitComboItems(std::string_view text);

void TranslateDialog(const LanguageManager& language, TranslatableDialog& dialog, uint32_t dialog_id);

// Popup items take the running popup number as their key. Translating a main
// menu bar starts the count at menu id x 65536; other menus pass the number
// where the last translation left it.
void TranslateMenu(const LanguageManager& language, TranslatableMenu& menu, uint32_t& popup_number);
inline uint32_t FirstPopupNumber(uint32_t menu_id) { return menu_id * 65536u; }

}  // namespace tonecast::config
