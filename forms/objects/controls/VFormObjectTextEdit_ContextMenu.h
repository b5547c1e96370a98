#pragma once
// The context menu of a text entry: spelling guesses, Cut, Copy and Paste and, for styled text,
// the style, size, text colour and background colour of the selection and the font panel. Built
// again at each right click, so that it shows the text as it is then. Items answer "TAG:VALUE":
// the menu's tag (6 the root, 5 styles, 4 sizes, 7 text colours, 9 background colours) and the
// item's value.
#include "forms/objects/VFormObject_ContextMenu.h"

namespace nexa {
class VMenu;
class VStyledTextEditView;
}  // namespace nexa

// What the styled text menu works on: a text entry, or the editor of a list box cell.
class IStyledTextMenuTarget {
 public:
  virtual ~IStyledTextMenuTarget() = default;
  virtual nexa::VStyledTextEditView* GetMenuTextView() const = 0;
  // The text has the entry focus: spelling, Cut, Copy and Paste are offered.
  virtual bool IsMenuTextCurrent() const = 0;
  // Its styles may be changed: the style, size, colour and font items are offered.
  virtual bool IsMenuTextStyled() const = 0;
  virtual bool CutMenuText() = 0;
  virtual bool CopyMenuText() = 0;
  virtual bool PasteMenuText() = 0;
  virtual void ShowMenuFontPanel() = 0;
  // An item changed the text.
  virtual void MenuTextChanged() = 0;
};

// The menu over a target (retained; null without a text view) and the item chosen done.
nexa::VMenu* NewStyledTextMenu(const IStyledTextMenuTarget& target, bool readOnly, VFormPoint& ioPoint);
bool DispatchStyledTextMenu(IStyledTextMenuTarget& target, const nexa::VString& chosen);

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
