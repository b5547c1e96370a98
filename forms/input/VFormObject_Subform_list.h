#pragma once
// A list subform on a form: the records of a related table listed inside the parent form (its
// list context, sousrec). The object draws the list in its rectangle and hands it the clicks;
// the list is made when the object first shows in a form shown for entry.
#include <memory>
#include <vector>

#include "forms/input/VFormObject_Subform.h"
#include "forms/sousrec.h"

class VFormObject_Subform_list : public VFormObject_Subform {
 public:
  VFormObject_Subform_list(VFormContext* context, VObjectRecord* record, nexa::sLONG page);
  ~VFormObject_Subform_list() override;

  // Made on first use; null when the object cannot list anything.
  sousrec* GetSubformContext() override;
  void DestroySubformContext() override;
  nexa::sLONG GetObjectType() const override { return 11; }
  void Draw(nexa::VGraphicContext* gc, nexa::sLONG mode) override;
  void MouseDown(const VFormMouseEvent& event) override;
  bool KeyDown(const VFormKeyEvent& event) override;
  // A click kept to see whether a second one follows becomes a click once the time has passed.
  void Idle() override;
  // Tabbing into a list that takes entry and has rows enters its first row; otherwise the list
  // form's first object that takes the focus gets it.
  nexa::sLONG GotFocus(nexa::sLONG cause) override;
  // Select All chooses every row; Clear deletes the chosen rows (after the confirmation) when the
  // definition allows deleting (flag bit 8), and answers true even when it does nothing.
  bool SelectAll() override;
  bool Clear() override;
  void GetEditCommandStates(uint8_t* states, bool* outUseDefaults) override;
  // The objects of the row entered in place, in the focus order of the form around the list.
  void AppendEnteredRow(std::vector<VObjectRecord*>& outOrder) const;
  // The form around is accepted: what was typed into the row entered in place is stored, and its
  // record saved (a subrecord goes with its parent's record).
  void SaveEnteredRow();
  // Rows entered in place (flag bit 12).
  void SetEntryAllowed(bool allowed, nexa::sLONG mode = 0) override;
  bool IsEntryAllowed(nexa::sLONG mode = 0) const override;

 private:
  // The list placed at the object's rectangle in the window, following the parent's record.
  sousrec* PlaceList();

  // Whether the controller's focus is an object of the row entered in place.
  bool IsFocusInEnteredRow() const;

  std::unique_ptr<sousrec> fList;
  bool fTried = false;
};

// Every list subform of the form saves its row entered in place, before an accepted entry ends.
void SaveEnteredListRows(VFormContext& context);
