#pragma once
// Drop-down lists and pop-up menus on arrays (kinds 5, 21 and 26): a closed box showing the
// selected element with an arrow at its right end. A click opens the elements in a menu under
// the box ("-" a separator line); the element chosen becomes the array's selected element, the
// click event follows, then the data change when the selection moved. The Up and Down keys step
// the selection over the elements that can be chosen, as does the wheel over a pop-up menu.
// Bound to the number of a hierarchical list instead (and always for hierarchical pop-up menus,
// kind 24), the menu is the list's items with their sub-lists as sub-menus, and the item chosen
// becomes the control's current item, which the list commands read and set.
#include "forms/objects/controls/VControlListLink.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VObject.h"

namespace nexa {
class VFont;
class VMenu;
class VMenuItem;
}  // namespace nexa

class VFormObject_DropDown : public VFormObject_Control, public VControlListLink {
 public:
  VFormObject_DropDown(VFormContext* context, VObjectRecord* record, nexa::sLONG page, VDataSource* source);
  ~VFormObject_DropDown() override;

  // Opens the menu of the elements; true when one was chosen.
  bool OpenList(nexa::sLONG code);
  // The element at the position (from 1) becomes the selected one; true when it changed.
  bool SetValueFromListIndex(nexa::sLONG position);
  // What a choice raises: the click (through the button's action), then the data change when
  // the selection moved.
  virtual void RaiseChoiceEvents(nexa::sLONG code, bool changed);
  // The text the box shows: the selected element's through the display format.
  void GetCurrentText(nexa::VString& outText) const;

  nexa::sLONG GetObjectType() const override { return 12; }
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  void SetButtonStyle(nexa::sLONG style) override;
  void MouseDown(const VFormMouseEvent& event) override;
  void MouseUp(const VFormMouseEvent&) override {}
  bool KeyDown(const VFormKeyEvent& event) override;
  bool MouseWheel(const VFormWheelEvent& event) override;
  VFormObject* Duplicate(VDuplicateFromObjectParam& parameters) override;
  bool Update(bool force) override;
  void Attach(nexa::sLONG mode) override;

  // --- a view of a list ---
  ETreeDisplayKind GetDisplayKind() const override { return ETreeDisplayKind::kPopUpMenu; }
  VTreeItem* RetainCurrentDisplayItem() const override;
  // The item (none: no current item) and its position among all items; redraws.
  void SetCurrentDisplayItem(VTreeItem* item, nexa::sLONG position) override;
  nexa::sLONG GetCurrentPosition() const { return fCurrentPosition; }

 protected:
  void ApplyPendingSelection(VTree* list) override;
  void ForgetRemovedItems(VTree* list) override;
  // How a list shows on a click: as a menu with its sub-lists as sub-menus.
  virtual bool OpenListOfTree(nexa::sLONG code) { return OpenTreeMenu(code); }
  // The box drawn pushed in (while its list is open).
  virtual bool IsShownPressed() const { return false; }
  bool OpenTreeMenu(nexa::sLONG code);
  // The window of the form; null without one.
  nexa::VWindow GetFormWindow() const;
  // The object's font for its open list.
  nexa::VRefPtr<nexa::VFont> RetainListFont() const;

 private:
  // Shows the menu under the closed box; the item chosen, none when dismissed or windowless.
  nexa::VRefPtr<nexa::VMenuItem> TrackMenuUnderBox(nexa::VMenu* menu);
  bool StepTreeItem(bool forward);
  nexa::VRefPtr<VTreeItem> fCurrentItem;
  nexa::sLONG fCurrentPosition = 0;

  // Steps the selection (forward or back) and reports a change.
  bool StepSelection(bool forward);
};
