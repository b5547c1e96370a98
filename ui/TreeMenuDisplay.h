#pragma once
// The toolkit's menus that show tree menus: one nexa::VMenu per tree menu, each item with the
// tree item's text, state, mark and shortcut (the command key is control here), a submenu as a
// submenu. The shown item's command ID names the tree item ("qzmenu:" and its reference
// number), so that a choice finds the tree item it stands for.
#include "platform/fenestra/VMenu.h"
#include "ui/VTreeMenu.h"

namespace nexa {
class VMenuBar;
}

// Retained.
nexa::VMenu* BuildDisplayedMenu(const VTreeMenu& menu);
// The tree item within the menu (its submenus searched too) that a shown item stands for; null
// when none.
VTreeMenuItem* FindTreeMenuItem(const VTreeMenu& menu, const nexa::VMenuItem& shown);
// A window's menu bar shows a process's bars: each item of the main bar, then of the second, as
// a title with its submenu.
void FillMenuBar(nexa::VMenuBar& bar, const VTreeMenu* main, const VTreeMenu* second);
