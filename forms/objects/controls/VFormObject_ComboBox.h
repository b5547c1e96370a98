#pragma once
// The combo box: a one-line entry whose list suggests values. Bound to an array, the text typed
// or chosen goes to element 0 and the selection to 0, the list being elements 1 to n; the Up
// and Down keys choose the next or previous one without showing the list. A typed text the
// required list lacks is refused as in any entry; with automatic insertion a text the array
// lacks is appended to it.
#include "forms/objects/controls/VFormObject_TextEdit.h"

class VFormObject_ComboBox : public VFormObject_TextEdit {
 public:
  using VFormObject_TextEdit::VFormObject_TextEdit;

  // The typed text as the value (no check here: leaving the object checks it).
  void StoreTypedText(const nexa::VString& text);
  // Element position (from 1) copied into element 0 and shown; false when it cannot be read.
  bool ChooseListItem(nexa::sLONG position);
  // Whether a typed text the array lacks joins it.
  bool IsAutomaticInsertion() const;
  void SetAutomaticInsertion(bool flag);

  nexa::sLONG GetObjectType() const override { return 11; }
  void GetDisplayText(nexa::VString& outText, nexa::sLONG* outJustification) const override;
  bool FormatValue(nexa::VString& outText) const override;
  bool CanLoseFocus(bool validate) override;
  bool KeyDown(const VFormKeyEvent& event) override;
  // The arrow at the right end opens the list of the elements; the one chosen goes into element
  // 0 (the click event, then event 45). A press elsewhere goes to the text.
  bool HitsArrow(const VFormPoint& point) const;
  bool OpenList(nexa::sLONG code);
  void MouseDown(const VFormMouseEvent& event) override;
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;

 private:
  bool IsBoundToArray() const;
};
