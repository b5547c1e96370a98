#pragma once
// A boolean field shown as its two words side by side, each with its radio mark: the true word
// (the format's text before ";", else the platform's) on the left, the false word on the right.
// A click on a word, a space or the first letter of a word sets the field. Too narrow for both
// words with their marks (a list's column), it shows the value's word, which a click turns.
#include "forms/objects/controls/VFormObject_Control.h"

class VFormObject_BooleanField : public VFormObject_Control {
 public:
  using VFormObject_Control::VFormObject_Control;

  // The words of true and false.
  void GetWords(nexa::VString& outTrue, nexa::VString& outFalse) const;
  // Where each word lies in the window: the left half true, the right half false.
  nexa::VRect GetWordRect(bool value) const;
  // The value a point designates: 1 true, 0 false, -1 outside the object.
  nexa::sLONG FindValueAt(const VFormPoint& where) const;

  nexa::sLONG GetObjectType() const override;
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  void MouseDown(const VFormMouseEvent& event) override;
  void MouseUp(const VFormMouseEvent& event) override;
  bool KeyDown(const VFormKeyEvent& event) override;
  bool CanTakeFocus(nexa::sLONG cause) const override;

 private:
  bool IsQueryBoolean() const;
  // The state shown: 1 true, 0 false; in a query, 0 for no criterion.
  nexa::sLONG GetState() const;
  void SetState(bool value, nexa::sLONG event);
  nexa::sLONG fPressedValue = -1;
  bool fOneWord = false;  // as last drawn
};
