#pragma once
// Pop-up menus for plug-ins (host selectors QZ_HOST_POPUP_MENU and QZ_HOST_DRAWN_POPUP_MENU): the
// plug-in's items, with their marks, enabled states and sub-menus, shown as the toolkit's pop-up
// menu over the front window; a menu the plug-in draws (a palette) shows its content instead.
#include "plugins/sdk/QzPluginInterface.h"

#include <memory>
#include <vector>

namespace nexa {
template <class T>
class VRefPtr;
class VMenu;
class VMenuItem;
class IMenuDelegate;
}  // namespace nexa

// True when the selector is this service (the block then holds the answer).
bool DispatchPopupSelector(int16_t selector, QzHostCallBlock* block);
// The menus of the block, sub-menus attached, each item's command "menu:item" (both from 1) and
// its delegate the one given; false for a block that does not describe menus.
bool BuildPluginMenus(const QzPopupMenu& p, std::vector<nexa::VRefPtr<nexa::VMenu>>& menus,
                      nexa::IMenuDelegate* delegate = nullptr);

// The contents of the menus a plug-in draws, each the one item of its menu (command "menu:0"),
// drawn by the plug-in with the cell under the pointer hilited.
class PluginDrawnContent;
class PluginDrawnMenus {
 public:
  PluginDrawnMenus();
  ~PluginDrawnMenus();
  PluginDrawnMenus(const PluginDrawnMenus&) = delete;
  PluginDrawnMenus& operator=(const PluginDrawnMenus&) = delete;
  // The drawn menus (drawn: one per menu, null for a menu of items) put in place of their items;
  // false for a size out of 1..1024.
  bool Attach(std::vector<nexa::VRefPtr<nexa::VMenu>>& menus, const QzDrawnMenu* const* drawn,
              nexa::IMenuDelegate* delegate);
  // The same menus' functions and contexts given again (sizes unchanged).
  void Renew(const QzDrawnMenu* const* drawn);
  // Menus from 1: whether it is drawn, and the cell under the pointer now (0 none).
  bool IsDrawn(int menu) const;
  int32_t CellUnderPointer(int menu) const;

 private:
  void Forget();

  std::vector<std::unique_ptr<PluginDrawnContent>> fContents;
  // Their items, which may outlive them (a menu still open): they forget the contents first.
  std::vector<nexa::VRefPtr<nexa::VMenuItem>> fItems;
};

// 48 and 49: a menu of the fields of table param1, or of every table with its fields, at the
// screen point (long1, long2) over the window there; long4 911 shows the names and order of the
// virtual structure. The choice comes back in param1 (49) and param2 (0: none) with its name
// (48) or reference text "[Table]field" (49) in the string: Unicode on the Unicode path, else
// Pascal in the Mac character set.
class calcblock;
bool DispatchStructureMenuSelector(int16_t selector, QzHostCallBlock* block, QzHostCallBlockUni* unicode,
                                   calcblock* calc);
