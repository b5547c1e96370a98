#pragma once
// The context menu of a text entry: spelling guesses, Cut, Copy and Paste and, for styled text,
// the style, size, text colour and background colour of the selection and the font panel. Built
// again at each right click, so that it shows the text as it is then. Items answer "TAG:VALUE":
// the menu's tag (6 the root, 5 styles, 4 sizes, 7 text colours, 9 background colours) and the
// item's value.
#include "forms/objects/VFormObject_ContextMenu.h"

namespace nexa {
class VMenu;
}

class VFormObjectTextEdit_ContextMenu : public VFormObject_ContextMenu {
 public:
  using VFormObject_ContextMenu::VFormObject_ContextMenu;

  // mode: non-zero when the entry may not be changed (read-only or not enterable).
  void Show(const VFormPoint& point, nexa::sLONG mode) override;
  // The menu that Show would pop up at that point (retained), and where: for tests and scripts.
  nexa::VMenu* NewMenu(bool readOnly, VFormPoint& ioPoint) const;
  // Does what the item chosen stands for; false for none.
  bool Dispatch(const nexa::VString& chosen);

  // The colours of the colour menus, item by item; the last one (1) opens the colour panel.
  static nexa::uLONG TextColorValue(nexa::sLONG item);
  static nexa::uLONG BackColorValue(nexa::sLONG item);
};
