#pragma once
// The Window menu (legacy menu 1601): five fixed items (Minimize, Minimize All, a line, Bring All
// to Front, Arrange in Front), then one item per window that the user may bring to the front,
// grouped by the kind of window and sorted by title, the front window checked. A table turns an
// item back into its window: entry k stands for item k + 7, a line inside the list for 0.
#include <functional>
#include <vector>

#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/vuzorere/LegacyMenus.h"

constexpr nexa::sWORD kWindowMenuID = 1601;
constexpr nexa::sLONG kWindowMenuFixedItems = 5;

class VWindowMenuInfo : public nexa::VObject {
 public:
  VWindowMenuInfo(nexa::sLONG windowIndex, const nexa::VString& title, nexa::uLONG tag)
      : fWindowIndex(windowIndex), fTitle(title), fTag(tag) {}
  // By the rank of the window's kind, then by title.
  bool IsBefore(const VWindowMenuInfo& other) const;
  nexa::sLONG GetWindowIndex() const { return fWindowIndex; }
  const nexa::VString& GetTitle() const { return fTitle; }
  nexa::uLONG GetTag() const { return fTag; }

 private:
  nexa::sLONG fWindowIndex;
  nexa::VString fTitle;
  nexa::uLONG fTag;
};

// 'NSTR' 1, 'EXPL' 2, 'TlKt' 3, 'CmpW' 4, 'RtEx' 5, 'USER' 6, 'CLIP' 7, 'ABOU' 8, 'FORM' 9,
// 'PROC' 10, 'ObjL' 11, 'SRCH' 12, any other 13.
nexa::sLONG WindowMenuKindRank(nexa::uLONG tag);
// Whether a window of the tag takes part: not untagged, not the table chooser ('TABL'); a
// language dialog ('DLQZ') only when its state says it is listed.
bool IsWindowMenuCandidate(nexa::uLONG tag, bool visible, bool listedDialog);

// The Window menu of the program and its item table.
class VWindowMenu {
 public:
  // A new menu 1601 with its five fixed items.
  VWindowMenu();
  // Over the menu 1601 kept elsewhere (the design menus' own), which stays its keeper's.
  explicit VWindowMenu(vuzorere::MenuHandle kept) : fMenu(kept), fOwned(false) {}
  ~VWindowMenu();
  VWindowMenu(const VWindowMenu&) = delete;
  VWindowMenu& operator=(const VWindowMenu&) = delete;

  vuzorere::MenuHandle GetMenu() const { return fMenu; }
  const std::vector<nexa::sLONG>& GetItemTable() const { return fTable; }
  // Items after the fifth made again from the entries (sorted here); the fixed items 1, 2, 4, 5
  // enabled when there is an entry and a database is open.
  void Rebuild(std::vector<VWindowMenuInfo> entries, bool databaseOpen);
  // The window index of an item; 0 for a fixed item, a line or an item past the list.
  nexa::sLONG GetWindowIndexOfItem(nexa::sLONG item) const;
  nexa::sLONG GetItemOfWindow(nexa::sLONG windowIndex) const;  // 0 when not listed
  void CheckWindowItem(nexa::sLONG windowIndex, bool checked);
  void UpdateWindowItemTitle(nexa::sLONG windowIndex, const nexa::VString& title);
  // Rebuilds when the windows or the front window changed since the last call (the change count
  // of the window list and the front window's index), then checks the front window.
  bool Update(nexa::sLONG changeCount, nexa::sLONG frontIndex, std::vector<VWindowMenuInfo> entries, bool databaseOpen);

 private:
  vuzorere::MenuHandle fMenu;
  bool fOwned = true;
  std::vector<nexa::sLONG> fTable;
  nexa::sLONG fChangeCount = -1, fFront = -1;
};

// The windows a Window menu lists, and what its items do with them. Minimize hides a window that
// stays listed: choosing it, or Bring All to Front, shows it again.
class VWindowMenuWindows {
 public:
  // The kind of a window as the menu groups it ('FORM'...); 0 for a window it leaves out.
  using TagOf = std::function<nexa::uLONG(const nexa::VWindow&)>;
  explicit VWindowMenuWindows(TagOf tagOf) : fTagOf(std::move(tagOf)) {}

  // The visible windows it lists, front first, then those it minimized.
  std::vector<nexa::VWindow> GetListedWindows();
  // The menu made again from the windows, the front one checked; the front window's tag (0 when
  // no listed window is visible).
  nexa::uLONG Rebuild(VWindowMenu& menu, bool databaseOpen);
  // Item 1 minimizes the front window, 2 all of them; 4 and 5 bring them all to the front, the
  // front one staying in front; a window's item brings that one to the front, where it takes the
  // keys. A line or an item past the list does nothing.
  void Choose(const VWindowMenu& menu, nexa::sLONG item);

 private:
  nexa::uLONG ListedTag(const nexa::VWindow& window) const;
  void BringToFront(nexa::VWindow window);

  TagOf fTagOf;
  std::vector<nexa::WindowID> fMinimized;
};

// The four-character code of a tag text ("FORM").
constexpr nexa::uLONG WindowTag(const char (&t)[5]) {
  return nexa::uLONG(uint8_t(t[0])) << 24 | nexa::uLONG(uint8_t(t[1])) << 16 | nexa::uLONG(uint8_t(t[2])) << 8 |
         uint8_t(t[3]);
}
