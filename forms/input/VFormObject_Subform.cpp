#include "forms/input/VFormObject_Subform.h"

#include "database/VQzDatabase.h"
#include "forms/FormEvents.h"
#include "forms/VFormContext.h"
#include "forms/VScriptRef.h"
#include "forms/input/VFormObject_Subform_list.h"
#include "forms/records/VFormList.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/ValueCell.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

namespace {

constexpr uWORD kFlagTakesFocus = 0x800;
constexpr uWORD kFlagVerticalBar = 0x200;
constexpr uWORD kFlagHorizontalBar = 0x400;
constexpr sLONG kBarThickness = 16;

// The variable the subform object shows: its name's (process or interprocess), else one of its
// own of the record's type.
VDataSource* NewSubformSource(VFormContext* context, const VSubformRecord* record) {
  VString name = record ? record->variableName : VString();
  if (name.IsEmpty() || !context)
    return VFormObject::NewDynamicVariableSource(context, record && record->valueType ? record->valueType : uint8_t(VT_LONGINT),
                                                 false);
  bool interprocess = false;
  if (name.GetLength() >= 2 && name[0] == u'<' && name[1] == u'>') {
    name = name.GetSubString(3, name.GetLength() - 2);
    interprocess = true;
  }
  return new VDataSource_variable(context->GetLanguageContext(), uint8_t(interprocess ? 2 : 1), name,
                                  kDataSourceConvert);
}

}  // namespace

VFormObject_Subform::VFormObject_Subform(VFormContext* context, VObjectRecord* record, sLONG page, VDataSource* source)
    : VFormObject(context, record, page) {
  VDataSource* bound = source;
  if (bound)
    bound->Retain();
  else
    bound = NewSubformSource(context, dynamic_cast<VSubformRecord*>(record));
  if (bound) {
    SetDataSource(bound, 0);
    bound->Release();
  }
}

VFormObject_Subform::~VFormObject_Subform() = default;

VSubformRecord* VFormObject_Subform::GetSubformRecord() const { return dynamic_cast<VSubformRecord*>(GetRecord()); }

VScriptRef* VFormObject_Subform::GetScriptRef() {
  VSubformRecord* record = GetSubformRecord();
  if (!fScriptRef && record && record->methodID != 0)
    fScriptRef = std::make_unique<VScriptRef>(GetContextDatabase(), record->variableName, record->methodID,
                                              uLONG(record->eventMask), uLONG(record->eventMask >> 32));
  return fScriptRef.get();
}

bool VFormObject_Subform::GetEventMask(uint64_t* outMask, sLONG) const {
  VSubformRecord* record = GetSubformRecord();
  if (outMask) *outMask = record ? record->eventMask : 0;
  return record && record->methodID != 0;
}

bool VFormObject_Subform::SetEventMask(uint64_t mask, sLONG) {
  VSubformRecord* record = GetSubformRecord();
  if (!record || record->methodID == 0) return false;
  record->eventMask = mask;
  if (VScriptRef* ref = GetScriptRef()) ref->SetEventMask(uLONG(mask), uLONG(mask >> 32));
  return true;
}

sLONG VFormObject_Subform::GetVScrollBarWidth() const {
  VSubformRecord* record = GetSubformRecord();
  return record && (record->subformFlags & kFlagVerticalBar) ? kBarThickness : 0;
}

sLONG VFormObject_Subform::GetHScrollBarHeight() const {
  VSubformRecord* record = GetSubformRecord();
  return record && (record->subformFlags & kFlagHorizontalBar) ? kBarThickness : 0;
}

bool VFormObject_Subform::CanTakeFocus(sLONG) const {
  VSubformRecord* record = GetSubformRecord();
  return record && (record->subformFlags & kFlagTakesFocus) &&
         const_cast<VFormObject_Subform*>(this)->GetSubformContext() != nullptr;
}

// --- the forms shown ---------------------------------------------------------------------------------

VFormInfo* VFormObject_Subform::FindSubformForm(sLONG table, const VString& name, sLONG* outError) const {
  return FindSubformFormInfo(GetContextDatabase(), table, name, GetFormContext(), outError);
}

sLONG VFormObject_Subform::SetPendingSubform(sLONG table, const VString& detail, const VString& list) {
  for (const VString* name : {&detail, &list}) {
    if (name->IsEmpty()) continue;
    sLONG error = 0;
    VFormInfo* info = FindSubformForm(table, *name, &error);
    if (info) info->Release();
    if (error != 0) return error;
  }
  fHasPendingForms = true;
  fPendingTable = sWORD(table);
  fPendingDetail = detail;
  fPendingList = list;
  return 0;
}

bool VFormObject_Subform::ApplyPendingChanges() {
  bool changed = ApplyPendingForms();
  if (fPendingPage > 0) {
    const sLONG page = fPendingPage;
    fPendingPage = -1;
    VFormContext* inner = GetSubformContext();
    if (inner && page != inner->GetCurrentPage() && GoToPage(page)) changed = true;
  }
  return changed;
}

bool VFormObject_Subform::ApplyPendingForms() {
  VSubformRecord* record = GetSubformRecord();
  if (!fHasPendingForms || !record) return false;
  fHasPendingForms = false;
  const sLONG table = fPendingTable;
  const VString detail = fPendingDetail, list = fPendingList;
  fPendingDetail.Clear();
  fPendingList.Clear();
  const sLONG current = record->tableReference < 0 ? -record->tableReference : 0;
  if (table == current && (detail.IsEmpty() || detail == record->detailFormName) &&
      (list.IsEmpty() || list == record->listFormName))
    return false;
  ChangeSubform(table, detail, list);
  return true;
}

void VFormObject_Subform::ChangeSubform(sLONG table, const VString& detail, const VString& list) {
  VSubformRecord* record = GetSubformRecord();
  saisierec* controller = GetInputController();
  LeaveSubformFocus();
  const bool wasLoaded = IsLoaded();
  Unload(0);
  if (controller && controller->GetTrackingObject() == this) controller->SetTrackingObject(nullptr);
  DestroySubformContext();
  record->tableReference = sWORD(-table);
  if (!detail.IsEmpty()) record->detailFormName = detail;
  if (!list.IsEmpty()) record->listFormName = list;
  if (wasLoaded) Load(GetPage());
  Invalidate(true, false);
}

bool ApplyAllPendingSubformChanges(VFormContext& context) {
  bool changed = false;
  for (VObjectRecord* r = context.GetCurrentObjects(); r; r = context.GetNextRecord(r, false)) {
    auto* subform = dynamic_cast<VFormObject_Subform*>(GetRecordFormObject(r));
    if (!subform) continue;
    if (subform->ApplyPendingChanges()) changed = true;
    if (VFormContext* inner = subform->GetSubformContext(); inner && inner->GetContainerObject() == subform)
      changed = ApplyAllPendingSubformChanges(*inner) || changed;
  }
  return changed;
}

// --- focus, placing and drawing -----------------------------------------------------------------------

void VFormObject_Subform::LeaveSubformFocus() {
  saisierec* controller = GetInputController();
  VFormContext* inner = GetSubformContext();
  VFormObject* current = controller ? GetRecordFormObject(controller->GetCurrentObject()) : nullptr;
  if (!current || !inner) return;
  for (VFormContext* c = current->GetFormContext(); c; c = c->GetContainerContext())
    if (c == inner) {
      current->TakeFocusAway(true, false);
      // Refused: the object keeps its entry, but it no longer shows.
      if (controller->GetCurrentObject() == current->GetRecord()) controller->SetCurrentObject(nullptr);
      return;
    }
}

void VFormObject_Subform::PlaceSubformContext() {
  VFormContext* inner = GetSubformContext();
  if (!inner) return;
  VRect bounds;
  GetWindowBounds(bounds);
  inner->SetOrigin(bounds.GetX(), bounds.GetY());
  inner->SetFrameSize(bounds.GetWidth(), bounds.GetHeight());
}

void VFormObject_Subform::DrawSubformFrame(VGraphicContext* gc) {
  if (!gc || GetBorderStyle() == 0) return;
  VRect frame;
  GetWindowBounds(frame);
  frame.Inset(0.5, 0.5);
  gc->SaveContext();
  gc->SetLineColor(VColor(128, 128, 128));
  gc->SetLineWidth(1);
  gc->FrameRect(frame);
  gc->RestoreContext();
}

void VFormObject_Subform::FinishSubformAttach() {
  VFormContext* inner = GetSubformContext();
  if (inner) {
    saisierec* controller = GetInputController();
    if (controller) ++controller->deliveryDepth;
    fPendingContainerEvent = 0;
    const sWORD status = inner->BroadcastEvent(kFormEventLoad);
    if (controller) --controller->deliveryDepth;
    // What the form posted to its container while it loaded reaches it once, now.
    const sLONG pending = fPendingContainerEvent;
    fPendingContainerEvent = 0;
    if (status == 0 && pending != 0 && IsEventEnabled(pending, nullptr)) CallObjectMethod(pending, nullptr);
  }
  ReloadBoundToken(true);
}

// --- container events ------------------------------------------------------------------------------

VFormObject_Subform* VFormObject_Subform::OfContext(const VFormContext* context) {
  return context ? dynamic_cast<VFormObject_Subform*>(context->GetContainerObject()) : nullptr;
}

void VFormObject_Subform::RecordBoundObject() {
  VDataSource* source = GetDataSource();
  fBoundBeforeCall = source ? int64_t(source->GetStamp()) : 0;
}

sLONG VFormObject_Subform::DeliverContainerEvents(bool* outRaised) {
  bool raised = false;
  sLONG status = 0;
  VDataSource* source = GetDataSource();
  const int64_t now = source ? int64_t(source->GetStamp()) : 0;
  const bool changed = fBoundBeforeCall >= 0 && now != fBoundBeforeCall;
  fBoundBeforeCall = now;
  ReloadBoundToken(true);
  sLONG delivered = 0;
  if (changed && IsEventEnabled(kFormEventDataChange, &delivered)) {
    status = CallObjectMethod(delivered, nullptr);
    raised = true;
  }
  const sLONG pending = fPendingContainerEvent;
  fPendingContainerEvent = 0;
  if (status == 0 && pending != 0 && !(pending == kFormEventDataChange && raised) &&
      IsEventEnabled(pending, &delivered)) {
    status = CallObjectMethod(delivered, nullptr);
    raised = true;
  }
  if (outRaised) *outRaised = raised;
  return status;
}

void VFormObject_Subform::AppendFocusOrder(VFormContext* context, std::vector<VObjectRecord*>& outOrder) {
  if (!context) return;
  for (VObjectRecord* r = context->GetCurrentObjects(); r; r = context->GetNextRecord(r, false)) {
    outOrder.push_back(r);
    auto* subform = dynamic_cast<VFormObject_Subform*>(GetRecordFormObject(r));
    VFormContext* inner = subform && !subform->IsHidden() ? subform->GetSubformContext() : nullptr;
    if (inner && inner->GetContainerObject() == subform) AppendFocusOrder(inner, outOrder);
    if (auto* list = dynamic_cast<VFormObject_Subform_list*>(subform); list && !list->IsHidden())
      list->AppendEnteredRow(outOrder);
  }
}

void SubformCallAround(VFormContext* context, bool after) {
  for (VFormObject_Subform* subform = VFormObject_Subform::OfContext(context); subform;
       subform = VFormObject_Subform::OfContext(subform->GetFormContext())) {
    if (!after) {
      subform->RecordBoundObject();
      continue;
    }
    bool raised = false;
    if (subform->DeliverContainerEvents(&raised) != 0 || !raised) return;
  }
}
