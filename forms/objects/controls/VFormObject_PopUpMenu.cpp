#include "forms/objects/controls/VFormObject_PopUpMenu.h"

#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/records/VFormRecords.h"
#include "lists/VTree.h"

using nexa::sLONG;

namespace {

constexpr sLONG kHierarchicalPopUp = 24;
constexpr sLONG kBevelStyle = 15;

}  // namespace

void VFormObject_PopUpMenu::Draw(nexa::VGraphicContext* context, sLONG mode) {
  // "!": the object only holds the list for the program; it shows nothing.
  nexa::VString format;
  GetFormat(format, 0);
  if (format.GetLength() == 1 && format[0] == u'!') return;
  VFormObject_DropDown::Draw(context, mode);
}

void VFormObject_PopUpMenu::SetButtonStyle(sLONG style) {
  VActiveObjectRecord* r = GetActiveRecord();
  if (!r) return;
  r->actionCode = nexa::uBYTE(style == kBevelStyle && GetControlKind() != kHierarchicalPopUp ? kBevelStyle : 0);
}

VFormObject* VFormObject_PopUpMenu::Duplicate(VDuplicateFromObjectParam& parameters) {
  VDataSource* source = parameters.GetDataSource();
  VObjectRecord* record = DuplicateRecord(parameters);
  if (!record) return nullptr;
  auto* copy = new VFormObject_PopUpMenu(GetFormContext(), record, GetPage(), source);
  record->object = copy;
  copy->CopyStateFrom(*this);
  nexa::VRefPtr<VTreeItem> current = nexa::VRefPtr<VTreeItem>::Adopt(RetainCurrentDisplayItem());
  copy->SetCurrentDisplayItem(current.Get(), GetCurrentPosition());
  if (!source) copy->ApplyJSONProperties(0);
  return copy;
}

void VFormObject_PopUpMenu::RaiseChoiceEvents(sLONG code, bool changed) {
  ReloadBoundToken(true);
  Invalidate(false, false);
  RaiseClick(code);
  RaiseEvent(kFormEventAfterEdit, 0, true, true);
  if (changed) RaiseEvent(kFormEventDataChange, 0, true, true);
}
