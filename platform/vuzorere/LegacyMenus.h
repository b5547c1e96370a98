#pragma once
// Menus of the compatibility layer: menus with a 16-bit id and items numbered from 1, and menu
// lists that say which menus a bar shows. Exactly one list is installed at a time; the list
// operations (insert, delete, find by id) act on it. A list is a relocatable block: a 6-byte
// header (offset of the last bar entry, right edge, resource id), the bar entries of 6 bytes
// (menu token, left edge), then the hierarchical part (offset of its last entry, 4 reserved bytes)
// and its entries. A new list is 518 zero bytes: no menus. Texts are the layer's 8-bit text, at
// most 255 bytes.
#include <cstdint>
#include <string>

#include "platform/vuzorere/MacMemory.h"

namespace vuzorere {

struct MenuRecord;
using MenuHandle = MenuRecord*;

constexpr Size kEmptyMenuListSize = 518;
constexpr uint8_t kHierMenuCmd = 27;     // item command of an item that opens a submenu
constexpr uint8_t kMenuShiftBit = 0x40;  // item modifier bits
constexpr uint8_t kMenuOptionBit = 0x20;
constexpr uint8_t kMenuNoCommandBit = 0x80;

MenuHandle NewMenu(int16_t menuID, const std::string& title);
// The menu goes out of every list that holds it.
void DisposeMenu(MenuHandle menu);
bool IsLiveMenu(MenuHandle menu);
int16_t GetMenuID(MenuHandle menu);
std::string GetMenuTitle(MenuHandle menu);

// Lists.
Handle NewMenuList();
// A new list with the same menus (the menus are shared, not copied).
Handle DuplicateMenuList(Handle list);
Handle GetInstalledMenuList();
// The list becomes the installed one (the list itself, not a copy); null installs none. A list
// the layer adopted goes when another one is installed.
void InstallMenuList(Handle list);
// For the span of one operation on a list that is not shown: the installed list is swapped and
// put back, and nothing goes.
void SwapInstalledMenuList(Handle list);
// The installed list becomes the layer's: its owner goes, what the user sees stays.
void AdoptInstalledMenuList();
// Empties the installed list (518 zero bytes).
void ClearMenuBar();
// The installed list: before id 0 appends to the bar, -1 adds a hierarchical menu, another id
// inserts before that menu (appends when the bar has none of that id).
void InsertMenu(MenuHandle menu, int16_t beforeID);
void DeleteMenu(int16_t menuID);
// In the installed list, bar menus first, then hierarchical ones; null when none.
MenuHandle GetMenuHandle(int16_t menuID);
// The n-th menu (from 1) of a list: its bar menus, then its hierarchical ones; null past the end.
MenuHandle GetNthMenu(Handle list, int32_t n);
int32_t CountMenus(Handle list);
int32_t CountBarMenus(Handle list);
// Draws the installed bar: the count lets a display (and tests) see that it was asked.
void DrawMenuBar();
uint32_t GetMenuBarDrawCount();
void HiliteMenu(int16_t menuID);
int16_t GetHilitedMenu();

// Items. The item syntax of AppendMenu: items separated by ";" or a return; in each, "(" greys
// the item, "!c" marks it with c, "/c" gives it the key c, "<B", "<I", "<U", "<O", "<S" set
// styles; "-" or "(-" alone is a separator line.
void AppendMenu(MenuHandle menu, const std::string& items);
// One item, after the given item (0: first), text taken with the same syntax.
void InsertMenuItem(MenuHandle menu, const std::string& text, int32_t afterItem);
void DeleteMenuItem(MenuHandle menu, int32_t item);
int32_t CountMenuItems(MenuHandle menu);
void SetMenuItemText(MenuHandle menu, int32_t item, const std::string& text);
std::string GetMenuItemText(MenuHandle menu, int32_t item);
// Item 0 is the whole menu.
void EnableMenuItem(MenuHandle menu, int32_t item);
void DisableMenuItem(MenuHandle menu, int32_t item);
bool IsMenuItemEnabled(MenuHandle menu, int32_t item);
void CheckMenuItem(MenuHandle menu, int32_t item, bool checked);
void SetItemMark(MenuHandle menu, int32_t item, uint8_t mark);
uint8_t GetItemMark(MenuHandle menu, int32_t item);
void SetItemCmd(MenuHandle menu, int32_t item, uint8_t cmd);
uint8_t GetItemCmd(MenuHandle menu, int32_t item);
void SetItemStyle(MenuHandle menu, int32_t item, uint8_t style);
uint8_t GetItemStyle(MenuHandle menu, int32_t item);
void SetMenuItemModifiers(MenuHandle menu, int32_t item, uint8_t modifiers);
uint8_t GetMenuItemModifiers(MenuHandle menu, int32_t item);
bool IsSeparatorItem(MenuHandle menu, int32_t item);
// Submenus: the item's command becomes kHierMenuCmd and the item names the submenu's whole id
// (its mark, 8 bits, holds the low byte, as it did alone); 0 opens none (command and mark 0).
void SetItemSubmenuID(MenuHandle menu, int32_t item, int16_t submenuID);
// 0 when the item opens no submenu.
int16_t GetItemSubmenuID(MenuHandle menu, int32_t item);
// The submenu inserted as a hierarchical menu and opened by the item; null: the item opens none.
void SetItemHierMenu(MenuHandle menu, int32_t item, MenuHandle submenu);

}  // namespace vuzorere
