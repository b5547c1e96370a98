#pragma once
// What the user chose from a tree menu shown as a pop-up (VTreeMenu::ShowContextual): the item's
// place in the menu that holds it (from 1), that menu's number, and the item and the menu,
// retained. Nothing chosen: -1, -1 and neither.
#include "platform/fundus/VObject.h"
#include "ui/VTreeMenu.h"

class VTreeMenuContextualResults : public nexa::VObject {
 public:
  VTreeMenuContextualResults() = default;
  VTreeMenuContextualResults(nexa::sLONG itemNumber, nexa::sLONG menuId, VTreeMenuItem* item, VTreeMenu* menu)
      : fItemNumber(itemNumber), fMenuId(menuId), fItem(item), fMenu(menu) {}

  nexa::sLONG GetItemNumber() const { return fItemNumber; }
  // The root menu is kFirstMenuId, its submenus the next numbers in the order they are met.
  nexa::sLONG GetMenuId() const { return fMenuId; }
  enum : nexa::sLONG { kFirstMenuId = 2048 };
  // Retained; null when nothing was chosen.
  VTreeMenuItem* RetainItem() const { return Retained(fItem.Get()); }
  VTreeMenu* RetainMenu() const { return Retained(fMenu.Get()); }
  bool HasChoice() const { return bool(fItem); }

 private:
  template <class T>
  static T* Retained(T* object) {
    if (object) object->Retain();
    return object;
  }
  nexa::sLONG fItemNumber = -1, fMenuId = -1;
  nexa::VRefPtr<VTreeMenuItem> fItem;
  nexa::VRefPtr<VTreeMenu> fMenu;
};
