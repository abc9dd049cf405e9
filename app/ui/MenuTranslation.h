#pragma once
// Menus through the language layer: an adapter that lets the core's translation
// rules walk a Qt menu bar or menu, and the command ids the window's actions carry
// (QAction::data) so that language files find them.
#include <QList>
#include <cstdint>

class QAction;
class QMenu;
class QMenuBar;

namespace tonecast::ui {

// The command id an action carries, 0 for none.
uint32_t CommandIdOf(const QAction* action);
void SetCommandId(QAction* action, uint32_t command);

// Applies the loaded language's menu entries. Popups are numbered from
// menu_id x 65536 for a menu bar; a context menu continues from `popup_number`.
void TranslateMenuBar(QMenuBar& bar, uint32_t menu_id);
void TranslateContextMenu(QMenu& menu, uint32_t& popup_number);

}  // namespace tonecast::ui
