#include "forms/objects/controls/VControlListLink.h"

#include "forms/objects/controls/ArrayControls.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "language/values/VDataSource.h"
#include "lists/VTree.h"
#include "lists/VTreeCommands.h"

using nexa::sLONG;

bool VControlListLink::LinkToVariableList() {
  VDataSource* source = fControl->GetDataSource();
  sLONG number = 0;
  // An array's long value is its selected element, which is no list number.
  if (source && !IsArrayControlType(fControl)) {
    switch (fControl->GetValueType()) {
      case VT_LONGINT: case VT_INTEGER: case VT_REAL: case VT_LONG8: source->GetLong(&number); break;
      default: break;
    }
  }
  if (number == fLinkedNumber && (GetList() || number == 0)) return ShowsList();
  fLinkedNumber = number;
  SetList(number > 0 ? GetTreeCommands()->FindList(number) : nullptr);
  return ShowsList();
}

void VControlListLink::ListChanged(VTree* list, VTreeItem*, sLONG code, sLONG) {
  switch (code) {
    case kTreeNotifyRemoved:
    case kTreeNotifyCleared:
    case kTreeNotifyUnlinked: ForgetRemovedItems(code == kTreeNotifyUnlinked ? nullptr : list); break;
    case kTreeNotifyDataChanged:
    case kTreeNotifyLinked:
      if (list) ApplyPendingSelection(list);
      break;
    case kTreeNotifyInserted: break;
    default: return;  // notices before a change
  }
  fControl->Invalidate(false, false);
}

nexa::VString VControlListLink::GetObjectName() const {
  nexa::VString name;
  fControl->GetName(name);
  return name;
}

VFormContext* VControlListLink::GetDisplayFormContext() const { return fControl->GetFormContext(); }
bool VControlListLink::IsDisplayLoaded() const { return fControl->IsLoaded(); }
bool VControlListLink::IsDisplayHidden() const { return fControl->IsHidden(); }
bool VControlListLink::IsDisplayCurrentObject() const { return fControl->IsControllerCurrentObject(); }
