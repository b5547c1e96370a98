#pragma once
// A process's menu bar: a menu list of the compatibility layer (one installed at a time, what the
// user sees) with a hand-counted reference count and the menus it owns. Operations on a bar that
// is not installed install its list for the call and put the installed one back, so callers never
// see the switch.
#include <string>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/vuzorere/LegacyMenus.h"

class VQzMenuBar : public nexa::VObject {
 public:
  enum Kind : nexa::sLONG { kEmpty = 0, kCopyOfInstalled = 1, kInstalledList = 2 };
  explicit VQzMenuBar(nexa::sLONG kind = kEmpty);
  VQzMenuBar(const VQzMenuBar&) = delete;
  VQzMenuBar& operator=(const VQzMenuBar&) = delete;

  // Null-safe: 0 for null. Release destroys the bar when the count falls to 0 or below and
  // answers the decremented count.
  static nexa::sLONG Retain(VQzMenuBar* bar);
  static nexa::sLONG Release(VQzMenuBar* bar);

  vuzorere::Handle GetMenuList() const { return fList; }
  bool IsInstalled() const;
  // Its list becomes the installed one; the menus of the old list leave the screen but stay with
  // the bar that owns them. The caller draws the bar.
  void Install();
  // The bar of the process in front: installed, no menu highlighted, drawn.
  void Install(nexa::sLONG processNumber);
  static VQzMenuBar* GetInstalled();
  static nexa::sLONG GetInstalledProcess();

  vuzorere::MenuHandle GetMenuAt(nexa::sLONG n) const;
  vuzorere::MenuHandle GetMenuById(nexa::sWORD menuID) const;
  nexa::sLONG CountMenus() const;
  void DeleteMenuById(nexa::sWORD menuID);
  void DisposeMenu(vuzorere::MenuHandle menu);
  void Clear();
  // Before id -1: as a submenu; 0: at the end; else before that menu.
  void AddMenu(vuzorere::MenuHandle menu, nexa::sWORD beforeID, bool owned);
  // Every menu but the one of that id disabled (the application menu, id 1: only its item 1).
  void DisableMenusExcept(nexa::sWORD menuID);
  void EnableMenus();

 protected:
  ~VQzMenuBar() override;

 private:
  template <class F>
  auto WithInstalled(F&& f) const;
  vuzorere::Handle fList = nullptr;
  nexa::sLONG fRefCount = 1;
  bool fSharesInstalled = false;
  std::vector<vuzorere::MenuHandle> fOwned;
};

void RetainMenuBar(VQzMenuBar* bar);   // null allowed
void ReleaseMenuBar(VQzMenuBar* bar);  // null allowed

// A menu command: the legacy menu id in the high 16 bits, the item from 1 in the low 16 bits;
// below 65536 names none.
using MenuCommand = nexa::sLONG;
inline MenuCommand MakeMenuCommand(nexa::sWORD menuID, nexa::sLONG item) { return MenuCommand(nexa::uLONG(uint16_t(menuID)) << 16 | nexa::uLONG(item & 0xFFFF)); }

// The bar of the current process (set by the scheduler's callers), made current with the layer.
VQzMenuBar* UpdateMenuBarIfCurrent();
// That bar, left as it is; null for none.
VQzMenuBar* GetCurrentProcessMenuBar();
void SetCurrentProcessMenuBarProvider(VQzMenuBar* (*provider)());
void HiliteCurrentMenu(nexa::sWORD menuID);
vuzorere::MenuHandle GetCurrentProcessMenu(nexa::sWORD menuID);
void InsertCurrentProcessMenu(vuzorere::MenuHandle menu, nexa::sWORD beforeID);

// Items of the layer's menus.
vuzorere::MenuHandle NewLegacyMenu(nexa::sWORD menuID, const nexa::VString& title);
void AppendLegacyMenuItems(vuzorere::MenuHandle menu, const nexa::VString& items);
// The text shows literally: an "&" is doubled for the layer.
void InsertLegacyMenuItem(vuzorere::MenuHandle menu, const nexa::VString& text, nexa::sLONG afterItem);
void SetLegacyMenuItemText(vuzorere::MenuHandle menu, nexa::sLONG item, const nexa::VString& text);
nexa::VString GetLegacyMenuItemText(vuzorere::MenuHandle menu, nexa::sLONG item);
// An empty key clears it; one character is the key and always a command-key shortcut; a longer
// text is a key name ("F1".."F12", "up arrow"...). Shift sets bit 0x40, alt 0x20; 0x80 is set
// when the command flag is not. The control flag is not used.
void SetLegacyItemShortcut(vuzorere::MenuHandle menu, nexa::sLONG item, bool shift, bool alt, bool control,
                           bool command, const nexa::VString& key);
// The key code of a key name; 0 when unknown.
nexa::uBYTE MenuKeyCodeFromName(const nexa::VString& name);
