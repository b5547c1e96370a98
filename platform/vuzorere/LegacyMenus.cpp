#include "platform/vuzorere/LegacyMenus.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace vuzorere {

struct MenuItemRecord {
  std::string text;
  bool enabled = true;
  bool separator = false;
  uint8_t mark = 0, cmd = 0, style = 0, modifiers = 0;
  int16_t submenu = 0;  // the whole id of the submenu; its low byte is the mark
};

struct MenuRecord {
  uint32_t token = 0;
  int16_t id = 0;
  std::string title;
  bool enabled = true;
  std::vector<MenuItemRecord> items;
};

namespace {

constexpr size_t kMaxText = 255;

// Lists hold tokens, not addresses: a list block keeps 32-bit entries on a 64-bit machine, and a
// token of a disposed menu is simply skipped.
std::map<uint32_t, std::unique_ptr<MenuRecord>>& Menus() {
  static std::map<uint32_t, std::unique_ptr<MenuRecord>> menus;
  return menus;
}
uint32_t gNextToken = 1;
Handle gInstalled = nullptr;
Handle gAdopted = nullptr;
uint32_t gDrawCount = 0;
int16_t gHilited = 0;

MenuRecord* FromToken(uint32_t token) {
  auto it = Menus().find(token);
  return it == Menus().end() ? nullptr : it->second.get();
}

struct ListEntries {
  std::vector<uint32_t> bar, hier;
};

uint16_t Get16(const char* p) { return uint16_t(uint8_t(p[0]) << 8 | uint8_t(p[1])); }
uint32_t Get32(const char* p) { return uint32_t(Get16(p)) << 16 | Get16(p + 2); }
void Put16(char* p, uint16_t v) {
  p[0] = char(v >> 8);
  p[1] = char(v);
}
void Put32(char* p, uint32_t v) {
  Put16(p, uint16_t(v >> 16));
  Put16(p + 2, uint16_t(v));
}

ListEntries Read(Handle list) {
  ListEntries e;
  const Size size = list ? GetHandleSize(list) : 0;
  if (size < 12) return e;
  const char* p = *list;
  const Size lastMenu = Get16(p);
  for (Size off = 6; off + 6 <= size && off <= lastMenu; off += 6) e.bar.push_back(Get32(p + off));
  const Size hierHeader = 6 + Size(e.bar.size()) * 6;
  if (hierHeader + 6 > size) return e;
  const Size lastH = Get16(p + hierHeader);
  for (Size off = 6; hierHeader + off + 6 <= size && off <= lastH; off += 6) e.hier.push_back(Get32(p + hierHeader + off));
  return e;
}

void Write(Handle list, const ListEntries& e) {
  if (!list) return;
  const Size need = 12 + Size(e.bar.size() + e.hier.size()) * 6;
  SetHandleSize(list, std::max(need, kEmptyMenuListSize));
  if (MemError() != noErr) return;
  char* p = *list;
  std::memset(p, 0, size_t(GetHandleSize(list)));
  Put16(p, uint16_t(e.bar.size() * 6));
  Size off = 6;
  for (uint32_t t : e.bar) {
    Put32(p + off, t);
    off += 6;
  }
  Put16(p + off, uint16_t(e.hier.size() * 6));
  off += 6;
  for (uint32_t t : e.hier) {
    Put32(p + off, t);
    off += 6;
  }
}

MenuItemRecord* Item(MenuHandle menu, int32_t item) {
  if (!IsLiveMenu(menu) || item < 1 || item > int32_t(menu->items.size())) return nullptr;
  return &menu->items[size_t(item - 1)];
}

std::string Cut(const std::string& text) { return text.size() > kMaxText ? text.substr(0, kMaxText) : text; }

// One item from the item syntax.
MenuItemRecord ParseItem(const std::string& spec) {
  MenuItemRecord item;
  if (spec == "-" || spec == "(-") {
    item.separator = true;
    item.enabled = false;
    item.text.assign(1, '-');  // not = "-": GCC 12 sees a false overlap (-Wrestrict) in that
    return item;
  }
  std::string text;
  for (size_t i = 0; i < spec.size(); ++i) {
    const char c = spec[i];
    const bool hasNext = i + 1 < spec.size();
    if (c == '(') {
      item.enabled = false;
    } else if (c == '!' && hasNext) {
      item.mark = uint8_t(spec[++i]);
    } else if (c == '/' && hasNext) {
      item.cmd = uint8_t(spec[++i]);
    } else if (c == '<' && hasNext) {
      static const char kStyles[] = "BIUOS";
      const char* s = std::strchr(kStyles, spec[i + 1]);
      if (s && *s) {
        item.style |= uint8_t(1 << (s - kStyles));
        ++i;
      } else {
        text += c;
      }
    } else {
      text += c;
    }
  }
  item.text = Cut(text);
  return item;
}

}  // namespace

MenuHandle NewMenu(int16_t menuID, const std::string& title) {
  auto record = std::make_unique<MenuRecord>();
  record->token = gNextToken++;
  record->id = menuID;
  record->title = Cut(title);
  MenuHandle menu = record.get();
  Menus()[menu->token] = std::move(record);
  return menu;
}

bool IsLiveMenu(MenuHandle menu) {
  if (!menu) return false;
  for (const auto& [token, record] : Menus())
    if (record.get() == menu) return true;
  return false;
}

void DisposeMenu(MenuHandle menu) {
  if (!IsLiveMenu(menu)) return;
  if (gInstalled) {
    ListEntries e = Read(gInstalled);
    std::erase(e.bar, menu->token);
    std::erase(e.hier, menu->token);
    Write(gInstalled, e);
  }
  Menus().erase(menu->token);
}

int16_t GetMenuID(MenuHandle menu) { return IsLiveMenu(menu) ? menu->id : 0; }
std::string GetMenuTitle(MenuHandle menu) { return IsLiveMenu(menu) ? menu->title : std::string(); }

Handle NewMenuList() { return NewHandleClear(kEmptyMenuListSize); }

Handle DuplicateMenuList(Handle list) {
  Handle copy = NewMenuList();
  if (copy && list) Write(copy, Read(list));
  return copy;
}

Handle GetInstalledMenuList() { return gInstalled; }
void InstallMenuList(Handle list) {
  if (gAdopted && gAdopted != list && gAdopted == gInstalled) {
    DisposeHandle(gAdopted);
    gAdopted = nullptr;
  }
  gInstalled = list;
}

void SwapInstalledMenuList(Handle list) { gInstalled = list; }
void AdoptInstalledMenuList() { gAdopted = gInstalled; }

void ClearMenuBar() {
  if (!gInstalled) return;
  SetHandleSize(gInstalled, kEmptyMenuListSize);
  if (MemError() == noErr) std::memset(*gInstalled, 0, size_t(kEmptyMenuListSize));
}

void InsertMenu(MenuHandle menu, int16_t beforeID) {
  if (!gInstalled || !IsLiveMenu(menu)) return;
  ListEntries e = Read(gInstalled);
  // A menu is in a list once; inserting it again moves it.
  std::erase(e.bar, menu->token);
  std::erase(e.hier, menu->token);
  if (beforeID == -1) {
    e.hier.push_back(menu->token);
  } else {
    auto at = e.bar.end();
    if (beforeID != 0)
      at = std::find_if(e.bar.begin(), e.bar.end(), [&](uint32_t t) {
        const MenuRecord* m = FromToken(t);
        return m && m->id == beforeID;
      });
    e.bar.insert(at, menu->token);
  }
  Write(gInstalled, e);
}

void DeleteMenu(int16_t menuID) {
  if (!gInstalled) return;
  ListEntries e = Read(gInstalled);
  auto hasId = [&](uint32_t t) {
    const MenuRecord* m = FromToken(t);
    return m && m->id == menuID;
  };
  std::erase_if(e.bar, hasId);
  std::erase_if(e.hier, hasId);
  Write(gInstalled, e);
}

MenuHandle GetMenuHandle(int16_t menuID) {
  // One walk of the list, in GetNthMenu's order: the first live menu of that id.
  const ListEntries e = Read(gInstalled);
  for (const auto* part : {&e.bar, &e.hier})
    for (uint32_t t : *part)
      if (MenuRecord* m = FromToken(t); m && m->id == menuID) return m;
  return nullptr;
}

MenuHandle GetNthMenu(Handle list, int32_t n) {
  const ListEntries e = Read(list);
  std::vector<MenuHandle> live;
  for (const auto* part : {&e.bar, &e.hier})
    for (uint32_t t : *part)
      if (MenuRecord* m = FromToken(t)) live.push_back(m);
  return n >= 1 && n <= int32_t(live.size()) ? live[size_t(n - 1)] : nullptr;
}

int32_t CountMenus(Handle list) {
  const ListEntries e = Read(list);
  int32_t count = 0;
  for (const auto* part : {&e.bar, &e.hier})
    for (uint32_t t : *part) count += FromToken(t) ? 1 : 0;
  return count;
}

int32_t CountBarMenus(Handle list) {
  int32_t count = 0;
  for (uint32_t t : Read(list).bar) count += FromToken(t) ? 1 : 0;
  return count;
}

void DrawMenuBar() { ++gDrawCount; }
uint32_t GetMenuBarDrawCount() { return gDrawCount; }
void HiliteMenu(int16_t menuID) { gHilited = menuID; }
int16_t GetHilitedMenu() { return gHilited; }

void AppendMenu(MenuHandle menu, const std::string& items) {
  if (!IsLiveMenu(menu)) return;
  size_t start = 0;
  while (start <= items.size()) {
    size_t end = items.find_first_of(";\r", start);
    if (end == std::string::npos) end = items.size();
    if (end > start) menu->items.push_back(ParseItem(items.substr(start, end - start)));
    start = end + 1;
  }
}

void InsertMenuItem(MenuHandle menu, const std::string& text, int32_t afterItem) {
  if (!IsLiveMenu(menu)) return;
  const size_t at = size_t(std::clamp<int32_t>(afterItem, 0, int32_t(menu->items.size())));
  menu->items.insert(menu->items.begin() + std::ptrdiff_t(at), ParseItem(text));
}

void DeleteMenuItem(MenuHandle menu, int32_t item) {
  if (Item(menu, item)) menu->items.erase(menu->items.begin() + (item - 1));
}

int32_t CountMenuItems(MenuHandle menu) { return IsLiveMenu(menu) ? int32_t(menu->items.size()) : 0; }

void SetMenuItemText(MenuHandle menu, int32_t item, const std::string& text) {
  if (MenuItemRecord* i = Item(menu, item)) i->text = Cut(text);
}

std::string GetMenuItemText(MenuHandle menu, int32_t item) {
  const MenuItemRecord* i = Item(menu, item);
  return i ? i->text : std::string();
}

void EnableMenuItem(MenuHandle menu, int32_t item) {
  if (item == 0 && IsLiveMenu(menu)) menu->enabled = true;
  if (MenuItemRecord* i = Item(menu, item)) i->enabled = true;
}

void DisableMenuItem(MenuHandle menu, int32_t item) {
  if (item == 0 && IsLiveMenu(menu)) menu->enabled = false;
  if (MenuItemRecord* i = Item(menu, item)) i->enabled = false;
}

bool IsMenuItemEnabled(MenuHandle menu, int32_t item) {
  if (!IsLiveMenu(menu)) return false;
  if (item == 0) return menu->enabled;
  const MenuItemRecord* i = Item(menu, item);
  return i && i->enabled && menu->enabled;
}

void CheckMenuItem(MenuHandle menu, int32_t item, bool checked) { SetItemMark(menu, item, checked ? 0x12 : 0); }

namespace {

void SetField(MenuHandle menu, int32_t item, uint8_t MenuItemRecord::*field, uint8_t value) {
  if (MenuItemRecord* i = Item(menu, item)) i->*field = value;
}

uint8_t GetField(MenuHandle menu, int32_t item, uint8_t MenuItemRecord::*field) {
  const MenuItemRecord* i = Item(menu, item);
  return i ? i->*field : 0;
}

}  // namespace

void SetItemMark(MenuHandle menu, int32_t item, uint8_t mark) {
  if (MenuItemRecord* i = Item(menu, item)) {
    i->mark = mark;
    i->submenu = 0;  // a mark set alone names a submenu by itself
  }
}
uint8_t GetItemMark(MenuHandle menu, int32_t item) { return GetField(menu, item, &MenuItemRecord::mark); }
void SetItemCmd(MenuHandle menu, int32_t item, uint8_t cmd) { SetField(menu, item, &MenuItemRecord::cmd, cmd); }
uint8_t GetItemCmd(MenuHandle menu, int32_t item) { return GetField(menu, item, &MenuItemRecord::cmd); }
void SetItemStyle(MenuHandle menu, int32_t item, uint8_t style) { SetField(menu, item, &MenuItemRecord::style, style); }
uint8_t GetItemStyle(MenuHandle menu, int32_t item) { return GetField(menu, item, &MenuItemRecord::style); }
void SetMenuItemModifiers(MenuHandle menu, int32_t item, uint8_t modifiers) {
  SetField(menu, item, &MenuItemRecord::modifiers, modifiers);
}
uint8_t GetMenuItemModifiers(MenuHandle menu, int32_t item) { return GetField(menu, item, &MenuItemRecord::modifiers); }
void SetItemSubmenuID(MenuHandle menu, int32_t item, int16_t submenuID) {
  if (MenuItemRecord* i = Item(menu, item)) {
    i->cmd = submenuID ? kHierMenuCmd : 0;
    i->mark = uint8_t(submenuID);
    i->submenu = submenuID;
  }
}

int16_t GetItemSubmenuID(MenuHandle menu, int32_t item) {
  const MenuItemRecord* i = Item(menu, item);
  if (!i || i->cmd != kHierMenuCmd) return 0;
  return i->submenu ? i->submenu : int16_t(i->mark);
}

void SetItemHierMenu(MenuHandle menu, int32_t item, MenuHandle submenu) {
  if (submenu) InsertMenu(submenu, -1);
  SetItemSubmenuID(menu, item, submenu ? GetMenuID(submenu) : int16_t(0));
}

bool IsSeparatorItem(MenuHandle menu, int32_t item) {
  const MenuItemRecord* i = Item(menu, item);
  return i && i->separator;
}

}  // namespace vuzorere
