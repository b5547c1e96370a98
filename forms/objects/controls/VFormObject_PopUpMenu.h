#pragma once
// The hierarchical pop-up menu (kind 24): the box of a hierarchical list's current item, whose
// click shows the list as a menu with its sub-lists as sub-menus. It is the drop-down of a list
// with its own answers: its object type, no button style of its own, nothing drawn under the
// display format "!", and a choice that raises the click, then the edit's end (45), then the
// data change when the current item moved.
#include "forms/objects/controls/VFormObject_DropDown.h"

class VFormObject_PopUpMenu : public VFormObject_DropDown {
 public:
  using VFormObject_DropDown::VFormObject_DropDown;

  nexa::sLONG GetObjectType() const override { return 13; }
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  void SetButtonStyle(nexa::sLONG style) override;
  VFormObject* Duplicate(VDuplicateFromObjectParam& parameters) override;
  void RaiseChoiceEvents(nexa::sLONG code, bool changed) override;
};
