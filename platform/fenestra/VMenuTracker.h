#pragma once
// The modal loop of an open menu: the menu and the sub-menus opened from it show as pop-up
// windows; the mouse (captured) highlights, opens sub-menus and chooses; keys move the
// highlight, open and close levels, choose (Return) and dismiss (Escape); a press outside the
// menus dismisses them. While it runs it sees every event first (IEventDispatcher).
#include <functional>
#include <memory>
#include <vector>

#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VRect.h"

namespace nexa {

class VMenuItemsView;

class VMenuTracker : public IEventDispatcher {
 public:
  VMenuTracker(VMenu* menu, WindowID owner, bool mouseHeld);
  ~VMenuTracker() override;

  // Opens the menu with its top-left corner at the point (kept on the screen) and runs until a
  // choice (answered) or a dismissal (null).
  VRefPtr<VMenuItem> Run(const VPoint& global);
  // Asked at each move of the mouse outside the menus: true ends the tracking without a choice
  // (a menu bar then opens the menu under the mouse).
  void SetLeaveTest(std::function<bool(const VPoint& global)> test) { fLeaveTest = std::move(test); }
  bool EndedByLeaveTest() const { return fLeft; }
  // Left or right pressed where no level could take it, with a leave test set: -1 or 1 (a menu
  // bar opens the next menu).
  sLONG GetSidewaysKey() const { return fSideways; }
  // The item to highlight when the menu opens (from 0; -1 none): the first that can be chosen
  // from there on.
  void SetInitialHighlight(sLONG index) { fInitialHighlight = index; }
  void Cancel();
  bool DispatchEvent(VEvent* event) override;

  // The tracking going on, the latest when menus open from within others or in several
  // processes; null when none.
  static VMenuTracker* GetCurrent();
  sLONG CountLevels() const { return sLONG(fLevels.size()); }
  VMenu* GetMenu(sLONG level) const;
  VWindow GetWindow(sLONG level) const;
  sLONG GetHighlighted(sLONG level) const;
  // The item's rectangle in its level's window content; empty when it does not show.
  VRect GetItemBounds(sLONG level, sLONG index) const;

  static constexpr GReal kItemHeight = 20;
  static constexpr GReal kSeparatorHeight = 9;

 private:
  friend class VMenuItemsView;
  struct Level;
  void OpenLevel(VMenu* menu, const VPoint& global, GReal avoidLeft);
  void CloseLevelsFrom(sLONG level);
  // The idle round of owner-drawn items: where the pointer is over each.
  void TellOwnerDrawnItems();
  bool FindAt(const VPoint& global, sLONG& level, sLONG& index) const;
  void Highlight(sLONG level, sLONG index);
  void OpenSubMenu(sLONG level, bool highlightFirst);
  void Choose(sLONG level, sLONG index);
  void MoveHighlight(sLONG delta);
  void JumpToLetter(const VString& text);
  bool HandleMouse(VMouseEvent* event);
  bool HandleKey(VKeyEvent* event);

  VRefPtr<VMenu> fMenu;
  WindowID fOwner;
  bool fFirstRelease;  // the release of the press that opened it is still to come
  std::vector<std::unique_ptr<Level>> fLevels;
  VRefPtr<VMenuItem> fChosen;
  bool fDone = false, fLeft = false;
  sLONG fSideways = 0;
  sLONG fInitialHighlight = -1;
  std::function<bool(const VPoint&)> fLeaveTest;
};

}  // namespace nexa
