#pragma once
// The form editor's small modal dialogs, forms of the program's dialogs: "DuplicateMany" (the
// copies, offsets and numbering of a duplicate-many, left in its parameters), "ChooseAnotherSize"
// (a font size) and "ChooseLineSize" (a line width).
#include "design/formeditor/LayoutEditorArrange.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class DuplicateManyDelegate : public IQzDialogDelegate {
 public:
  // Numbering is offered only when a selected object is a variable.
  explicit DuplicateManyDelegate(bool numberingAllowed);
  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  void ObjectDataChanged(VQzDialog* dialog, VFormObject* object) override;
  bool CanAccept(VQzDialog* dialog) override;

 private:
  void EnableAccept(VQzDialog& dialog);

  nexa::uBYTE fDirection;
  bool fNumbering;
  bool fAllowed;
};

// Runs the dialog; when accepted, GetDuplicateManyParameters holds what was chosen.
bool RunDuplicateManyDialog(bool numberingAllowed);
// The size chosen, or -1000 when cancelled; a current size outside 1 to 127 shows 12.
nexa::sLONG ChooseFontSize(nexa::sLONG current);
// The width chosen, or -1000 when cancelled; a current width outside 1 to 33 shows 1.
nexa::sLONG ChooseLineWidth(nexa::sLONG current);
