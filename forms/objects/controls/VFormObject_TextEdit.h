#pragma once
// An entry area that shows its value as text and edits it: the value formatted for display
// while the object is not focused; while it is, the edit text that the user types into through
// the object's entry filter, committed when the object is left.
#include "forms/objects/controls/VFormObject_Control.h"

class VFormObject_TextEdit : public VFormObject_Control {
 public:
  VFormObject_TextEdit(VFormContext* context, VObjectRecord* record, nexa::sLONG page, VDataSource* source);
  ~VFormObject_TextEdit() override;

  // The user types (an empty text deletes the selection): through the entry filter, which may
  // refuse characters. Answers whether the text changed.
  bool TypeText(const nexa::VString& typed);
  bool IsEditing() const { return fEditing; }
  void GetSelection(nexa::sLONG* outStart, nexa::sLONG* outEnd) const;
  // The text shown while the object is not edited: the value through the display format.
  virtual void GetDisplayText(nexa::VString& outText, nexa::sLONG* outJustification) const;

  nexa::sLONG GetObjectType() const override { return 0; }
  bool GetText(nexa::VString& outText, bool styled) const override;
  void SetText(const nexa::VString& text, bool styled, bool withoutRedraw) override;
  void SetSelection(nexa::sLONG first, nexa::sLONG last) override;
  bool IsModified(bool, nexa::sLONG) const override { return fEditing && fStamp != fSavedStamp; }
  void SetModified(bool modified) override;
  void SetSecondListName(nexa::sLONG reference, nexa::sLONG = 0) override { fSecondList = reference; }
  nexa::sLONG GetSecondList(nexa::sLONG = 0) const override { return fSecondList; }
  void SetThirdListName(nexa::sLONG reference, nexa::sLONG = 0) override { fThirdList = reference; }
  nexa::sLONG GetThirdList(nexa::sLONG = 0) const override { return fThirdList; }
  bool CanLoseFocus(bool validate) override;
  bool CanTakeFocus(nexa::sLONG cause) const override;
  nexa::sLONG GotFocus(nexa::sLONG cause) override;
  bool LostFocus(bool raiseEvent) override;
  bool KeyDown(const VFormKeyEvent& event) override;
  // The edit commands on the text being edited, through the public clipboard; on the value
  // while it is not edited.
  bool Copy() override;
  bool Paste() override;
  bool Clear() override;
  bool SelectAll() override;
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  VFormObject* Duplicate(VDuplicateFromObjectParam& parameters) override;

 private:
  nexa::VString fEditText;
  nexa::sLONG fStart = 0, fEnd = 0;
  nexa::uLONG fStamp = 0, fSavedStamp = 0;
  bool fEditing = false;
  nexa::sLONG fSecondList = 0;  // required list
  nexa::sLONG fThirdList = 0;   // excluded list
};
