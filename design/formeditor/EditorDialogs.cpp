#include "design/formeditor/EditorDialogs.h"

#include "forms/objects/VFormObject.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

const VString kHCopies("HCopies"), kVCopies("VCopies"), kHOffset("HOffset"), kVOffset("VOffset"), kNumber("chkNum"),
    kRow("N1"), kColumn("N2"), kAccept("bOK");

// The dialogs asking one size: "Size" preset, its value when accepted.
class SizeDelegate : public IQzDialogDelegate {
 public:
  explicit SizeDelegate(sLONG shown) : size(shown) {}
  void DialogOpened(VQzDialog* dialog) override { dialog->SetLongVariable(VString("Size"), size); }
  bool CanAccept(VQzDialog* dialog) override {
    size = dialog->GetLongVariable(VString("Size"));
    return true;
  }
  sLONG size;
};

sLONG ChooseSize(const char* form, const char* title, sLONG shown) {
  SizeDelegate delegate(shown);
  return RunProgramDialogForm(VString(form), VString(title), delegate) == 1 ? delegate.size : -1000;
}

}  // namespace

DuplicateManyDelegate::DuplicateManyDelegate(bool numberingAllowed)
    : fDirection(uBYTE(GetDuplicateManyParameters().numbering)),
      fNumbering(numberingAllowed && GetDuplicateManyParameters().numbering != 0),
      fAllowed(numberingAllowed) {}

void DuplicateManyDelegate::DialogCreated(VQzDialog* dialog) {
  const DuplicateManyParameters& p = GetDuplicateManyParameters();
  dialog->SetLongVariable(kHCopies, p.hCopies);
  dialog->SetLongVariable(kVCopies, p.vCopies);
  dialog->SetLongVariable(kHOffset, p.hOffset);
  dialog->SetLongVariable(kVOffset, p.vOffset);
  dialog->SetLongVariable(kNumber, 0);
  dialog->SetLongVariable(kRow, 1);
  dialog->SetLongVariable(kColumn, 0);
}

void DuplicateManyDelegate::DialogOpened(VQzDialog* dialog) {
  DialogCreated(dialog);
  if (!fAllowed || fDirection == 0) {
    dialog->SetLongVariable(kNumber, 0);
    if (!fAllowed) dialog->SetObjectEnabled(kNumber, true, false);
    dialog->SetObjectEnabled(kRow, true, false);
    dialog->SetObjectEnabled(kColumn, true, false);
  } else {
    dialog->SetLongVariable(kNumber, 1);
    dialog->SetLongVariable(kRow, fDirection == 1 ? 1 : 0);
    dialog->SetLongVariable(kColumn, fDirection == 2 ? 1 : 0);
  }
  EnableAccept(*dialog);
}

void DuplicateManyDelegate::EnableAccept(VQzDialog& dialog) {
  // At least one copy: 1 across and 1 down is the selection itself.
  dialog.SetObjectEnabled(kAccept, true, dialog.GetLongVariable(kHCopies) + dialog.GetLongVariable(kVCopies) > 2);
}

void DuplicateManyDelegate::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  if (name == kNumber) {
    fNumbering = dialog->GetLongVariable(kNumber) == 1;
    dialog->SetObjectEnabled(kRow, true, fNumbering);
    dialog->SetObjectEnabled(kColumn, true, fNumbering);
  } else if (name == kRow || name == kColumn) {
    fDirection = name == kRow ? 1 : 2;
  } else if (name == kHCopies || name == kVCopies) {
    EnableAccept(*dialog);
  }
}

void DuplicateManyDelegate::ObjectDataChanged(VQzDialog* dialog, VFormObject* object) {
  if (!object) return;
  VString name;
  object->GetName(name);
  ObjectClicked(dialog, 0, name);
}

bool DuplicateManyDelegate::CanAccept(VQzDialog* dialog) {
  DuplicateManyParameters& p = GetDuplicateManyParameters();
  p.hCopies = sWORD(dialog->GetLongVariable(kHCopies));
  p.vCopies = sWORD(dialog->GetLongVariable(kVCopies));
  p.hOffset = sWORD(dialog->GetLongVariable(kHOffset));
  p.vOffset = sWORD(dialog->GetLongVariable(kVOffset));
  if (fAllowed) p.numbering = fNumbering ? fDirection : 0;
  return true;
}

bool RunDuplicateManyDialog(bool numberingAllowed) {
  DuplicateManyDelegate delegate(numberingAllowed);
  return RunProgramDialogForm(VString("DuplicateMany"), VString("Duplicate Many"), delegate) == 1;
}

sLONG ChooseFontSize(sLONG current) {
  return ChooseSize("ChooseAnotherSize", "Font Size", current >= 1 && current <= 127 ? current : 12);
}

sLONG ChooseLineWidth(sLONG current) {
  return ChooseSize("ChooseLineSize", "Line Width", current >= 1 && current <= 33 ? current : 1);
}
