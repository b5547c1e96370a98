#pragma once
// A menu bar drawn in a window, across the top of its content: the titles of its menus; a
// press on a title opens that menu below it (VMenuTracker), moving over another title while
// one is open opens that one, and left and right keys go from menu to menu. The application's
// menus fill it (AppendMenu); what is chosen goes to the item's delegate, else to the bar's.
#include <vector>

#include "platform/fenestra/VFrame.h"
#include "platform/fenestra/VMenu.h"

namespace nexa {

class VWindow;

class VMenuBar : public VUserFrame {
 public:
  static constexpr GReal kHeight = 22;
  // Across the top of the content at the given width.
  explicit VMenuBar(GReal width);

  // The bar of a window's content (the first found), null when it has none.
  static VMenuBar* FindInWindow(const VWindow& window);

  void AppendMenu(VMenu* menu);
  void RemoveAllMenus();
  sLONG CountMenus() const { return sLONG(fMenus.size()); }
  VMenu* GetMenu(sLONG index) const;  // from 0
  sLONG FindMenuByTitle(const VString& title) const;  // -1 when none
  // Told of a choice whose item has no delegate of its own (not owned).
  void SetDelegate(IMenuDelegate* delegate) { fDelegate = delegate; }
  // The title's rectangle in the bar.
  VRect GetTitleBounds(sLONG index) const;
  sLONG GetOpenMenu() const { return fOpen; }

  // Opens the menu (the press that asks is held when mouseHeld) and runs it to its end; then
  // tells the delegate of the item chosen, which it answers (null when none).
  VRefPtr<VMenuItem> OpenMenu(sLONG index, bool mouseHeld);
  // A key with a command modifier that an enabled item of the bar's menus has as its shortcut:
  // chooses it.
  bool DoShortcut(VKeyEvent* event);

  void DoDraw(VGraphicContext* gc, const VRect& updateRect) override;
  bool DoMouseDown(const VPoint& pos, VMouseEvent* event) override;

 protected:
  ~VMenuBar() override;

 private:
  void Deliver(VMenuItem* item);
  void LayoutTitles() const;
  std::vector<VRefPtr<VMenu>> fMenus;
  mutable std::vector<VRect> fTitles;
  mutable bool fTitlesDirty = true;
  IMenuDelegate* fDelegate = nullptr;
  sLONG fOpen = -1;
};

}  // namespace nexa
