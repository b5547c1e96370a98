#pragma once
// A toolbox menu of a list: items with children become sub-menus (depth limit -1: none), "-" a
// separator, the others commands whose identifier is the prefix and the item's number in a depth
// first count from 1 (sub-menus and separators take a number too, so without a depth limit the
// number is the item's position among all items). With a font, an item with its own font, style
// or size gets a font derived from it; without one every item keeps the menu's font. An item's
// icon picture shows before its title.
#include "platform/fundus/VString.h"

class VTree;
namespace nexa {
class IMenuDelegate;
class VFont;
class VMenu;
}  // namespace nexa

nexa::VMenu* NewMenuFromTree(const VTree* list, const nexa::VFont* font, const nexa::VString& prefix,
                             nexa::IMenuDelegate* delegate, nexa::sLONG depthLimit = -1);

// The menus of hierarchical pop-up menus: an item that is not enterable shows disabled.
constexpr nexa::sLONG kTreeMenuDisableNotEnterable = 1;
nexa::VMenu* NewMenuFromTree(const VTree* list, const nexa::VFont* font, const nexa::VString& prefix,
                             nexa::IMenuDelegate* delegate, nexa::sLONG depthLimit, nexa::sLONG options);

// The font an item of the list shows in, derived from the given one; null when the item has no
// font attribute of its own.
nexa::VFont* RetainTreeItemMenuFont(const class VTreeItem* item, const nexa::VFont* font);
