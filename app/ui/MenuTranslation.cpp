/*
 * Lets the config layer's menu translation walk Qt menus. QtMenuLevel presents one menu's
 * non-separator actions as a TranslatableMenu, so config::TranslateMenu can read their command
 * ids, descend into submenus and set their texts from the shared language manager. Command ids are
 * kept in each QAction's data.
 */
#include "app/ui/MenuTranslation.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <memory>
#include <vector>

#include "app/config/LanguageManager.h"
#include "app/config/LanguageTranslation.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {
namespace {

// One level of a Qt menu; separators are not items.
class QtMenuLevel : public config::TranslatableMenu {
 public:
  explicit QtMenuLevel(const QList<QAction*>& actions) {
    for (QAction* action : actions) {
      if (!action->isSeparator()) actions_.push_back(action);
    }
  }
  int ItemCount() const override { return static_cast<int>(actions_.size()); }
  // Each call builds a new child level that belongs to this level. The returned pointer stays
  // valid only as long as this level lives. An item without a submenu gives null.
  TranslatableMenu* Submenu(int index) override {
    QMenu* menu = actions_[static_cast<std::size_t>(index)]->menu();
    if (menu == nullptr) return nullptr;
    children_.push_back(std::make_unique<QtMenuLevel>(menu->actions()));
    return children_.back().get();
  }
  uint32_t CommandId(int index) const override { return CommandIdOf(actions_[static_cast<std::size_t>(index)]); }
  void SetItemText(int index, const std::string& text) override {
    actions_[static_cast<std::size_t>(index)]->setText(ToQt(text));
  }

 private:
  std::vector<QAction*> actions_;
  std::vector<std::unique_ptr<QtMenuLevel>> children_;
};

}  // namespace

// Data that holds no number reads as 0.
uint32_t CommandIdOf(const QAction* action) { return action->data().toUInt(); }

void SetCommandId(QAction* action, uint32_t command) { action->setData(command); }

void TranslateMenuBar(QMenuBar& bar, uint32_t menu_id) {
  QtMenuLevel level(bar.actions());
  // The menu bar's popups are numbered from the first number config::FirstPopupNumber derives from
  // menu_id.
  uint32_t popup_number = config::FirstPopupNumber(menu_id);
  config::TranslateMenu(config::LanguageManager::Shared(), level, popup_number);
}

// The counter is passed on by reference, so any change TranslateMenu makes to it reaches the
// caller for the next menu.
void TranslateContextMenu(QMenu& menu, uint32_t& popup_number) {
  QtMenuLevel level(menu.actions());
  config::TranslateMenu(config::LanguageManager::Shared(), level, popup_number);
}

}  // namespace tonecast::ui
