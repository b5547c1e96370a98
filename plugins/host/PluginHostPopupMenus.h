#pragma once
// Pop-up menus for plug-ins (host selectors QZ_HOST_POPUP_MENU and QZ_HOST_DRAWN_POPUP_MENU): the
// plug-in's items, with their marks, enabled states and sub-menus, shown as the toolkit's pop-up
// menu over the front window; a menu the plug-in draws (a palette) shows its content instead.
#include "plugins/sdk/QzPluginInterface.h"

#include <vector>

namespace nexa {
template <class T>
class VRefPtr;
class VMenu;
class IMenuDelegate;
}  // namespace nexa

// True when the selector is this service (the block then holds the answer).
bool DispatchPopupSelector(int16_t selector, QzHostCallBlock* block);
// The menus of the block, sub-menus attached, each item's command "menu:item" (both from 1) and
// its delegate the one given; false for a block that does not describe menus.
bool BuildPluginMenus(const QzPopupMenu& p, std::vector<nexa::VRefPtr<nexa::VMenu>>& menus,
                      nexa::IMenuDelegate* delegate = nullptr);

// 48 and 49: a menu of the fields of table param1, or of every table with its fields, at the
// screen point (long1, long2) over the window there; long4 911 shows the names and order of the
// virtual structure. The choice comes back in param1 (49) and param2 (0: none) with its name
// (48) or reference text "[Table]field" (49) in the string: Unicode on the Unicode path, else
// Pascal in the Mac character set.
class calcblock;
bool DispatchStructureMenuSelector(int16_t selector, QzHostCallBlock* block, QzHostCallBlockUni* unicode,
                                   calcblock* calc);
