#include "platform/win32/Menus.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace win32 {

struct MenuItemRecord {
  UINT type = MFT_STRING;
  UINT state = MFS_ENABLED;
  UINT id = 0;
  HMENU subMenu = nullptr;
  void* checked = nullptr;
  void* unchecked = nullptr;
  uintptr_t data = 0;
  std::string text;
};

struct MenuRecord {
  bool popup = false;
  std::vector<MenuItemRecord> items;
};

namespace {

// The live handles: a handle that was destroyed is refused rather than read.
std::set<HMENU>& LiveMenus() {
  static std::set<HMENU> menus;
  return menus;
}

std::map<const void*, HMENU>& WindowMenus() {
  static std::map<const void*, HMENU> menus;
  return menus;
}

IMenuTracker*& CurrentTracker() {
  static IMenuTracker* tracker = nullptr;
  return tracker;
}

HMENU NewMenu(bool popup) {
  auto* menu = new MenuRecord;
  menu->popup = popup;
  LiveMenus().insert(menu);
  return menu;
}

MenuItemRecord* FindItem(HMENU menu, UINT item, bool byPosition, size_t* outPosition = nullptr) {
  if (!IsMenu(menu)) return nullptr;
  if (byPosition) {
    if (item >= menu->items.size()) return nullptr;
    if (outPosition) *outPosition = item;
    return &menu->items[item];
  }
  for (size_t i = 0; i < menu->items.size(); ++i)
    if (menu->items[i].id == item && !(menu->items[i].type & MFT_SEPARATOR)) {
      if (outPosition) *outPosition = i;
      return &menu->items[i];
    }
  return nullptr;
}

void Apply(MenuItemRecord& record, const MENUITEMINFOA& info) {
  if (info.fMask & MIIM_TYPE) {
    record.type = info.fType;
    record.text = (info.fType & (MFT_SEPARATOR | MFT_OWNERDRAW)) || !info.dwTypeData ? std::string() : std::string(info.dwTypeData);
  }
  if (info.fMask & MIIM_STATE) record.state = info.fState;
  if (info.fMask & MIIM_ID) record.id = info.wID & 0xFFFF;
  if (info.fMask & MIIM_SUBMENU) record.subMenu = info.hSubMenu;
  if (info.fMask & MIIM_CHECKMARKS) {
    record.checked = info.hbmpChecked;
    record.unchecked = info.hbmpUnchecked;
  }
  if (info.fMask & MIIM_DATA) record.data = info.dwItemData;
}

}  // namespace

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

bool IsMenu(HMENU menu) { return menu && LiveMenus().count(menu) != 0; }
bool IsPopupMenu(HMENU menu) { return IsMenu(menu) && menu->popup; }

bool DestroyMenu(HMENU menu) {
  if (!IsMenu(menu)) return false;
  LiveMenus().erase(menu);
  for (auto it = WindowMenus().begin(); it != WindowMenus().end();)
    it = it->second == menu ? WindowMenus().erase(it) : std::next(it);
  delete menu;
  return true;
}

int GetMenuItemCount(HMENU menu) { return IsMenu(menu) ? int(menu->items.size()) : -1; }

bool InsertMenuItemA(HMENU menu, UINT item, bool byPosition, const MENUITEMINFOA* info) {
  if (!IsMenu(menu) || !info) return false;
  size_t at = menu->items.size();
  if (byPosition)
    at = std::min<size_t>(item, menu->items.size());
  else if (!FindItem(menu, item, false, &at))
    at = menu->items.size();
  MenuItemRecord record;
  Apply(record, *info);
  menu->items.insert(menu->items.begin() + std::ptrdiff_t(at), record);
  return true;
}

bool GetMenuItemInfoA(HMENU menu, UINT item, bool byPosition, MENUITEMINFOA* info) {
  MenuItemRecord* record = FindItem(menu, item, byPosition);
  if (!record || !info) return false;
  if (info->fMask & MIIM_TYPE) {
    info->fType = record->type;
    info->dwTypeData = record->text.c_str();
    info->cch = UINT(record->text.size());
  }
  if (info->fMask & MIIM_STATE) info->fState = record->state;
  if (info->fMask & MIIM_ID) info->wID = record->id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = record->subMenu;
  if (info->fMask & MIIM_CHECKMARKS) {
    info->hbmpChecked = record->checked;
    info->hbmpUnchecked = record->unchecked;
  }
  if (info->fMask & MIIM_DATA) info->dwItemData = record->data;
  return true;
}

bool SetMenuItemInfoA(HMENU menu, UINT item, bool byPosition, const MENUITEMINFOA* info) {
  MenuItemRecord* record = FindItem(menu, item, byPosition);
  if (!record || !info) return false;
  Apply(*record, *info);
  return true;
}

std::string GetMenuItemText(HMENU menu, UINT position) {
  MenuItemRecord* record = FindItem(menu, position, true);
  return record ? record->text : std::string();
}

HMENU GetMenu(const void* window) {
  auto it = WindowMenus().find(window);
  return it == WindowMenus().end() ? nullptr : it->second;
}

bool SetMenu(const void* window, HMENU menu) {
  if (!window || (menu && !IsMenu(menu))) return false;
  if (menu)
    WindowMenus()[window] = menu;
  else
    WindowMenus().erase(window);
  return true;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CYMENU: return 20;
    case SM_CXMENUCHECK: return 13;
    default: return 0;
  }
}

void SetMenuTracker(IMenuTracker* tracker) { CurrentTracker() = tracker; }
IMenuTracker* GetMenuTracker() { return CurrentTracker(); }

UINT TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, IMenuOwner* owner) {
  if (!IsMenu(menu) || !CurrentTracker()) return 0;
  return CurrentTracker()->Track(menu, flags, x, y, owner);
}

}  // namespace win32
