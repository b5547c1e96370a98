#include "forms/input/VFormObject_Subform_list.h"

#include "forms/objects/FormObjectPasses.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "forms/sousrec.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRect.h"

using namespace nexa;

VFormObject_Subform_list::VFormObject_Subform_list(VFormContext* context, VObjectRecord* record, sLONG page)
    : VFormObject_Subform(context, record, page, nullptr) {
  fWantsIdle = true;
}

VFormObject_Subform_list::~VFormObject_Subform_list() = default;

void VFormObject_Subform_list::DestroySubformContext() {
  if (saisierec* controller = GetInputController(); controller && fList) {
    if (controller->GetListContext() == fList.get()) controller->SetSubformListContext(nullptr);
    controller->ForgetObjectsOf(fList.get());
  }
  fList.reset();
  fTried = false;
}

sousrec* VFormObject_Subform_list::GetSubformContext() {
  // A printed form lists its records too, without a controller.
  saisierec* controller = GetInputController();
  if (!fList && !fTried && (controller || (GetFormContext() && GetFormContext()->IsPrinting()))) {
    fTried = true;
    fList.reset(CreateSubformListContext(controller, GetFormContext(), dynamic_cast<VSubformRecord*>(GetRecord())));
    if (fList) PrepareFormObjects(*fList);
    // The standard actions of the list (add, modify, delete a subrecord) act on it.
    if (fList && controller && !controller->GetListContext()) controller->SetSubformListContext(fList.get());
  }
  return fList.get();
}

sousrec* VFormObject_Subform_list::PlaceList() {
  sousrec* list = GetSubformContext();
  if (!list) return nullptr;
  VRect bounds;
  GetWindowBounds(bounds);
  list->SetOrigin(bounds.GetX(), bounds.GetY());
  list->SetFrameSize(bounds.GetWidth(), bounds.GetHeight());
  list->FollowParentRecord(false);
  list->SyncWithSelection();
  return list;
}

void VFormObject_Subform_list::Draw(VGraphicContext* gc, sLONG mode) {
  if (!gc || IsHidden()) return;
  VRect bounds;
  GetWindowBounds(bounds);
  if (sousrec* list = PlaceList()) list->DrawList(gc, bounds, mode != 0, gc->IsPrintingContext());
  gc->SaveContext();
  DrawPlainFrame(gc, bounds);
  gc->RestoreContext();
}

void VFormObject_Subform_list::MouseDown(const VFormMouseEvent& event) {
  sousrec* list = PlaceList();
  if (!list) return;
  if (saisierec* controller = GetInputController()) controller->SetSubformListContext(list);
  VListMouse press;
  press.where = VPoint(event.where.h, event.where.v);
  press.clicks = event.clickCount;
  press.shift = event.shiftKey;
  press.control = event.native && event.native->IsControlKeyDown();
  // The objects of the row entered in place take their own clicks.
  VFormObject* target = nullptr;
  sLONG row = -1;
  if (list->HasPendingEntry() && list->PointQuery(press.where, &row) == 1 && row == list->GetEnteredRow()) {
    const sLONG drawing = list->GetCurrentRowIndex();
    list->SetCurrentRowIndex(row);
    for (VObjectRecord* r = list->GetCurrentObjects(); r; r = list->GetNextRecord(r, false)) {
      VFormObject* object = GetRecordFormObject(r);
      VRect place;
      if (object && !object->IsHidden() && object->IsActiveKind() && list->GetBandOf(*r) == VFormListContext::kDetailBand)
        list->ConvertRect(place, r->bounds);
      if (place.HitTest(press.where)) target = object;
    }
    list->SetCurrentRowIndex(drawing);
  }
  if (!target) {
    list->MouseDown(press);
    return;
  }
  // The row's object takes the focus as it would in its own list.
  saisierec* controller = GetInputController();
  if (controller && controller->GetCurrentObject() != target->GetRecord() && !controller->SetFocusTo(target->GetRecord(), 1))
    return;
  target->MouseDownWithDrag(event, false);
}

void VFormObject_Subform_list::AppendEnteredRow(std::vector<VObjectRecord*>& outOrder) const {
  if (!fList || !fList->HasPendingEntry()) return;
  for (VObjectRecord* r = fList->GetCurrentObjects(); r; r = fList->GetNextRecord(r, false))
    if (fList->GetBandOf(*r) == VFormListContext::kDetailBand) outOrder.push_back(r);
}

bool VFormObject_Subform_list::IsFocusInEnteredRow() const {
  saisierec* controller = GetInputController();
  VObjectRecord* current = controller ? controller->GetCurrentObject() : nullptr;
  if (!fList || !fList->HasPendingEntry() || !current) return false;
  for (VObjectRecord* r = fList->GetCurrentObjects(); r; r = fList->GetNextRecord(r, false))
    if (r == current) return true;
  return false;
}

void VFormObject_Subform_list::SaveEnteredRow() {
  if (!fList || !fList->HasPendingEntry()) return;
  // The object typed into stores its text first (accepted by a button, it was not asked yet).
  if (IsFocusInEnteredRow()) GetInputController()->ValidateFocusChain(true);
  fList->SaveEnteredRecord();
}

void SaveEnteredListRows(VFormContext& context) {
  for (VObjectRecord* r = context.GetCurrentObjects(); r; r = context.GetNextRecord(r, false))
    if (auto* list = dynamic_cast<VFormObject_Subform_list*>(GetRecordFormObject(r))) list->SaveEnteredRow();
}

bool VFormObject_Subform_list::KeyDown(const VFormKeyEvent& event) {
  sousrec* list = PlaceList();
  return list && list->KeyDown(uLONG(event.keyCode), event.character, event.shiftKey, VSystem::GetCurrentTicks());
}

void VFormObject_Subform_list::Idle() {
  if (fList) {
    fList->CheckPendingClick(VSystem::GetMilliseconds());
    // The focus went from the row entered in place to an object outside the list: what was typed
    // there is saved (the row stays entered until the list leaves it).
    if (fList->HasPendingEntry() && !IsFocusInEnteredRow()) fList->SaveEnteredRecord();
    // The objects of the row entered in place (the focus moving in it, the typing) are drawn
    // again as they change: the form's own pass does not reach into the list.
    if (fList->HasPendingEntry()) UpdateFormObjects(*fList);
  }
  VFormObject_Subform::Idle();
}

sLONG VFormObject_Subform_list::GotFocus(sLONG cause) {
  sousrec* list = PlaceList();
  if (!list) return 0;
  const sLONG answer = VFormObject_Subform::GotFocus(cause);
  saisierec* controller = GetInputController();
  if (cause != 2 || !controller || controller->GetCurrentObject() != GetRecord()) return answer;
  VObjectRecord* first = nullptr;
  for (VObjectRecord* r = list->GetCurrentObjects(); r && !first; r = list->GetNextRecord(r, false))
    if (VFormObject* object = GetRecordFormObject(r); object && object->CanTakeFocusAt(2, 0)) first = r;
  if (first && IsEntryAllowed() && list->GetRecordCount() > 0 && list->GetBandOf(*first) == VFormListContext::kDetailBand) {
    list->EnterRowForEditing(0);
    return answer;
  }
  if (first) controller->SetFocusTo(first, 2);
  return answer;
}

// --- edit commands ----------------------------------------------------------------------------------

namespace {
constexpr uWORD kFlagDeletes = 0x100;
constexpr uWORD kFlagEntry = 0x1000;
}  // namespace

bool VFormObject_Subform_list::SelectAll() {
  sousrec* list = PlaceList();
  if (!list) return false;
  list->SelectAll();
  Invalidate(true, false);
  return true;
}

bool VFormObject_Subform_list::Clear() {
  sousrec* list = PlaceList();
  if (!list) return false;
  VSubformRecord* record = GetSubformRecord();
  if (record && (record->subformFlags & kFlagDeletes) && !list->IsSelectionEmpty()) {
    list->DeleteSelection(true);
    Invalidate(true, false);
  }
  return true;
}

void VFormObject_Subform_list::GetEditCommandStates(uint8_t* states, bool* outUseDefaults) {
  if (outUseDefaults) *outUseDefaults = true;
  sousrec* list = PlaceList();
  if (!list || !states) return;
  VSubformRecord* record = GetSubformRecord();
  states[7] = 1;
  states[6] = record && (record->subformFlags & kFlagDeletes) && !list->IsSelectionEmpty() ? 1 : 0;
}

void VFormObject_Subform_list::SetEntryAllowed(bool allowed, sLONG) {
  if (VSubformRecord* record = GetSubformRecord())
    record->subformFlags = uWORD(allowed ? record->subformFlags | kFlagEntry : record->subformFlags & ~kFlagEntry);
  if (fList) fList->enterableInList = allowed;
}

bool VFormObject_Subform_list::IsEntryAllowed(sLONG) const {
  VSubformRecord* record = GetSubformRecord();
  return record && (record->subformFlags & kFlagEntry);
}
