#pragma once
// Drop-down lists and pop-up menus on arrays (kinds 5, 21 and 26): a closed box showing the
// selected element with an arrow at its right end. A click opens the elements in a menu under
// the box ("-" a separator line); the element chosen becomes the array's selected element, the
// click event follows, then the data change when the selection moved. The Up and Down keys step
// the selection over the elements that can be chosen, as does the wheel over a pop-up menu.
#include "forms/objects/controls/VFormObject_Control.h"

class VFormObject_DropDown : public VFormObject_Control {
 public:
  using VFormObject_Control::VFormObject_Control;

  // Opens the menu of the elements; true when one was chosen.
  bool OpenList(nexa::sLONG code);
  // The element at the position (from 1) becomes the selected one; true when it changed.
  bool SetValueFromListIndex(nexa::sLONG position);
  // What a choice raises: the click (through the button's action), then the data change when
  // the selection moved.
  void RaiseChoiceEvents(nexa::sLONG code, bool changed);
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

 private:
  // Steps the selection (forward or back) and reports a change.
  bool StepSelection(bool forward);
};
