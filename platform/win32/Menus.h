#pragma once
// The Windows menu services on Linux: menu handles holding items (text, separator, owner-drawn,
// sub-menu), their identifiers, states and data; the menu of a window; and pop-up tracking,
// which hands the menu to the tracker the program installs (the toolkit's menu tracker on a
// display, a scripted one in tests). The tracker measures and draws owner-drawn items through
// the owner's callbacks and tells it of every idle round, as the system's menu loop does.
#include <cstdint>
#include <string>
#include <vector>

namespace win32 {

struct MenuRecord;
using HMENU = MenuRecord*;
using UINT = unsigned int;

enum : UINT {
  MIIM_STATE = 0x1,
  MIIM_ID = 0x2,
  MIIM_SUBMENU = 0x4,
  MIIM_CHECKMARKS = 0x8,
  MIIM_TYPE = 0x10,
  MIIM_DATA = 0x20,
};
enum : UINT {
  MFT_STRING = 0x0,
  MFT_MENUBARBREAK = 0x20,
  MFT_OWNERDRAW = 0x100,
  MFT_SEPARATOR = 0x800,
};
enum : UINT {
  MFS_ENABLED = 0x0,
  MFS_GRAYED = 0x3,
  MFS_CHECKED = 0x8,
};
enum : UINT { TPM_RIGHTBUTTON = 0x2, TPM_NONOTIFY = 0x80, TPM_RETURNCMD = 0x100 };
enum : int { SM_CYMENU = 15, SM_CXMENUCHECK = 71 };

struct MENUITEMINFOA {
  UINT cbSize = 48;
  UINT fMask = 0;
  UINT fType = 0;
  UINT fState = 0;
  UINT wID = 0;
  HMENU hSubMenu = nullptr;
  void* hbmpChecked = nullptr;
  void* hbmpUnchecked = nullptr;
  uintptr_t dwItemData = 0;
  const char* dwTypeData = nullptr;
  UINT cch = 0;
};

HMENU CreateMenu();
HMENU CreatePopupMenu();
// The sub-menus stay: each belongs to whoever made it.
bool DestroyMenu(HMENU menu);
bool IsMenu(HMENU menu);
bool IsPopupMenu(HMENU menu);
int GetMenuItemCount(HMENU menu);
// By position: at that position (past the end appends); by command: before the item with that
// identifier.
bool InsertMenuItemA(HMENU menu, UINT item, bool byPosition, const MENUITEMINFOA* info);
// The text comes back in dwTypeData, valid while the item is unchanged.
bool GetMenuItemInfoA(HMENU menu, UINT item, bool byPosition, MENUITEMINFOA* info);
bool SetMenuItemInfoA(HMENU menu, UINT item, bool byPosition, const MENUITEMINFOA* info);
// The item's text, empty when there is no such item.
std::string GetMenuItemText(HMENU menu, UINT position);

// A window's menu bar, by the window's handle.
HMENU GetMenu(const void* window);
bool SetMenu(const void* window, HMENU menu);

// Menu metrics: the row height of a menu and the width of its check mark column.
int GetSystemMetrics(int index);

// What a tracker asks of the owner while a pop-up is open.
class IMenuOwner {
 public:
  virtual ~IMenuOwner() = default;
  // Width and height of an owner-drawn item (its item data).
  virtual void MeasureItem(uintptr_t itemData, int& width, int& height) = 0;
  // Draws the item on a device context of the pop-up's surface (a win32::HDC) in its rectangle.
  virtual void DrawItem(uintptr_t itemData, void* dc, int left, int top, int right, int bottom, bool selected) = 0;
  // Once a round while the menu is open: the pop-up shown (its device context, which may be null,
  // and size) and the pointer in its client coordinates (inside is false when it lies outside).
  virtual void EnterIdle(HMENU popup, void* dc, int width, int height, int x, int y, bool inside) = 0;
};

class IMenuTracker {
 public:
  virtual ~IMenuTracker() = default;
  // Shows the menu at the screen point and answers the identifier chosen, 0 for none.
  virtual UINT Track(HMENU menu, UINT flags, int x, int y, IMenuOwner* owner) = 0;
};

// Null puts the standard tracker back (none: a pop-up then chooses nothing). The caller keeps
// ownership.
void SetMenuTracker(IMenuTracker* tracker);
IMenuTracker* GetMenuTracker();
// Answers the identifier chosen (0 when nothing was, or no tracker can show the menu).
UINT TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, IMenuOwner* owner);

}  // namespace win32
