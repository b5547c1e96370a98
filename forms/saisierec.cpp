#include "forms/saisierec.h"

#include <algorithm>

#include "app/base/VWindowStack.h"
#include "app/base/taskuser.h"
#include "database/StructureProperties.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "forms/VFormContext.h"
#include "forms/SaisierecEntryHooks.h"
#include "forms/VFormListContext.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/FormObjectEvents.h"
#include "forms/records/VFormRecords.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzRuntimeErrorDialog.h"
#include "runtime/QzStringLists.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr sLONG kDefaultIdlePeriod = 5;

// The codes that tell a dialog's caller an object was hit: clicks, drops, menus, changes.
bool IsHitCode(sLONG code) {
  return code == 4 || code == 13 || code == 16 || code == 19 || code == 20 || code == 38 || code == 39;
}
constexpr sLONG kIdlePeriodWithoutForms = 6;
constexpr sLONG kMandatoryTexts = 146;

std::vector<saisierec*>& OpenControllers() {
  static std::vector<saisierec*> controllers;
  return controllers;
}

SaisierecEntryHooks& EntryHooks() {
  static SaisierecEntryHooks hooks;
  return hooks;
}

}  // namespace

void SetSaisierecEntryHooks(const SaisierecEntryHooks& hooks) { EntryHooks() = hooks; }
const SaisierecEntryHooks& GetSaisierecEntryHooks() { return EntryHooks(); }

saisierec::saisierec(VQzDatabase* database, VDBLanguageContext* context, VDBQzTableProxy* table, nexa::sLONG kind)
    : fDatabase(database), fLanguageContext(context), fTable(table), fKind(kind) {
  nexa::VTask* task = nexa::VTask::GetCurrent();
  fStartedWhileQuitting = task && task->IsDying();
}

saisierec::~saisierec() {
  UnregisterProcessController(this);
  if (fPendingFocus) fPendingFocus->Release();
  if (fPendingSelection) fPendingSelection->Release();
}

namespace {
bool gFormDefaultAction = true;
}  // namespace

void SetFormDefaultAction(bool on) { gFormDefaultAction = on; }
bool IsFormDefaultAction() { return gFormDefaultAction; }

namespace {
nexa::uLONG gApplicationChanges = 0;
}  // namespace

void RaiseApplicationChangeCount() { ++gApplicationChanges; }
nexa::uLONG GetApplicationChangeCount() { return gApplicationChanges; }

bool saisierec::SetTrackingObject(nexa::VObject* object) {
  fTrackingObject = object;
  return object != nullptr;
}

VFormContext* saisierec::GetListContext() const { return fSubformList ? fSubformList : fOwnList; }

saisierec* GetBlockFormController(const calcblock* block) {
  VFormContext* form = GetBlockFormContext(block);
  return form ? form->GetInputController() : nullptr;
}

// --- steps ---------------------------------------------------------------------------------------

void saisierec::BeginEventHandling(bool updateActions) {
  if (++stepDepth != 1) return;
  NotePrintJobAtStepStart();
  if (updateActions && needsUpdate && EntryHooks().updateMenuActionStates) EntryHooks().updateMenuActionStates(*this);
}

void saisierec::LeaveEventHandling(bool after) {
  if (--stepDepth > 0) return;
  stepDepth = 0;
  if (after && fAcceptsEvents) ShowRuntimeErrorDialog(nullptr);
  nexa::VTask* task = nexa::VTask::GetCurrent();
  bool dying = task && task->IsDying();
  // A process that ends takes its form down without running any more of its methods.
  if (dying && !fStartedWhileQuitting && fFormContext && !fFormContext->IsDialog()) {
    finished = cancelled = true;
    endType = kEndCancel;
    fFormContext->SetClosing(true);
  }
}

// --- delivery ------------------------------------------------------------------------------------

namespace {
SubformCallHook gSubformCallHook = nullptr;
}  // namespace

sWORD saisierec::CallFormEventMethods(sLONG code, const VString* methodName, VObjectRecord* object,
                                      VFormContext* subform, bool refresh, sLONG* outResult, bool formFlag) {
  VFormContext* own = fFormContext;
  if (outResult) *outResult = 0;
  if (!own || own->IsClosing()) return 0;
  if (subform == own) subform = nullptr;
  VFormContext* enclosing = subform && subform->GetContainerObject() ? subform : nullptr;
  if (enclosing && gSubformCallHook) gSubformCallHook(enclosing, false);
  sLONG formCode = code, subformCode = code, objectCode = code;
  bool formEnabled = formFlag && IsFormEventEnabled(own->GetFormDefinition(), code, &formCode);
  bool subformEnabled = subform && IsFormEventEnabled(subform->GetFormDefinition(), code, &subformCode);
  bool objectEnabled = object && own->IsObjectEventEnabled(*object, code, &objectCode);
  // No method runs for the event: nothing it could change needs drawing again (a keystroke
  // redraws its own object only).
  if (!formEnabled && !subformEnabled && !objectEnabled && !methodName && code != kFormEventTimer) {
    if (enclosing && gSubformCallHook) gSubformCallHook(enclosing, true);
    if (dialogObserver) dialogObserver->FormEventDelivered(code, object);
    return 0;
  }
  // A delivery outside any step is a step of its own for the print job its methods open.
  if (stepDepth == 0 && deliveryDepth == 0) NotePrintJobAtStepStart();
  // The methods of a list form read the records highlighted in it.
  if (own->IsList()) SaveHighlightedRecords();
  rejected = false;
  if (refresh) previousFocus = GetCurrentObject();
  if (object && IsHitCode(code)) {
    // A dialog's caller learns which object was hit by the variable it shows.
    const auto* active = object->kind == kRecordActive ? static_cast<const VActiveObjectRecord*>(object) : nullptr;
    currentObjectName = active && !active->variableName.IsEmpty() ? active->variableName : object->name;
    currentHitObject = object;
  }
  ++deliveryDepth;
  ++eventNesting;
  sWORD status = 0;
  sLONG result = 0;
  if (methodName && fDatabase) {
    // The method of a menu item or of the close box runs first, in the form's context.
    if (fLanguageContext) fLanguageContext->PushFormEvent(subform ? subform : own, nullptr, code);
    status = fDatabase->RunProjectMethodByName(fLanguageContext, *methodName, -1, nullptr);
    if (fLanguageContext) fLanguageContext->PopFormEvent();
  }
  if (status == 0 && objectEnabled && !own->IsClosing()) {
    status = own->CallObjectMethod(*object, code, &result);
  }
  if (status == 0 && subformEnabled && !own->IsClosing()) status = subform->CallFormMethod(subformCode);
  if (enclosing && gSubformCallHook && !own->IsClosing()) gSubformCallHook(enclosing, true);
  if (code == kFormEventTimer) {
    if (status == 0) {
      // Every registered context whose timer is due is taken first, then each gets the event.
      std::vector<VFormContext*> due;
      for (VFormContext* context : fTimerContexts)
        if (context->CheckTimer()) due.push_back(context);
      for (VFormContext* context : due)
        if (status == 0) status = context->CallFormMethod(kFormEventTimer);
      if (status == 0 && own->CheckTimer()) status = own->CallFormMethod(kFormEventTimer);
    }
  } else if (formEnabled && status == 0 && !own->IsClosing()) {
    status = own->CallFormMethod(formCode);
  }
  --eventNesting;
  --deliveryDepth;
  if (deliveryDepth == 0) EndEventPrintJob();
  // Windows the methods opened above the form's own close once the outermost delivery is over.
  if (deliveryDepth == 0 && windowLevel > 0 && !own->IsDialog())
    VWindowStack::OfProcess(ownerProcess).CloseWindowsAbove(windowLevel, false);
  // What the methods changed shows: the window is drawn again, unless no method was there to run.
  const bool ranMethods = methodName || objectEnabled || code == kFormEventTimer ||
                          (subformEnabled && subform->GetFormMethod()) || (formEnabled && own->GetFormMethod());
  if (refresh && deliveryDepth == 0 && ranMethods) own->InvalidateRect(nexa::VRect(0, 0, 32767, 32767));
  if (outResult) *outResult = result;
  ShowRuntimeErrorDialog(nullptr);
  if (dialogObserver && !own->IsClosing()) dialogObserver->FormEventDelivered(code, object);
  return status;
}

void SetSubformCallHook(SubformCallHook hook) { gSubformCallHook = hook; }

sLONG CallFormEventMethods(saisierec* controller, VFormContext& context, VObjectRecord* object, sLONG event) {
  // A page subform's objects are the controller's as well: their events reach the subform's form
  // method and the form's around it.
  VFormContext* top = &context;
  while (top->GetContainerObject() && top->GetContainerContext()) top = top->GetContainerContext();
  if (controller && top != &context && controller->GetFormContext() == top) {
    sLONG result = 0;
    sWORD status = controller->CallFormEventMethods(event, nullptr, object, &context, true, &result, true);
    return object ? result : status;
  }
  if (controller && controller->GetFormContext() == &context) {
    sLONG result = 0;
    sWORD status = controller->CallFormEventMethods(event, nullptr, object, nullptr, true, &result, true);
    return object ? result : status;
  }
  // A form outside an input form (printing, display): the object method, then the form method.
  if (context.IsClosing()) return 0;
  if (controller) ++controller->eventNesting;
  sLONG result = 0;
  sWORD status = object ? context.CallObjectMethod(*object, event, &result) : 0;
  sLONG delivered = event;
  if (status == 0 && !context.IsClosing() && context.GetFormMethod() &&
      IsFormEventEnabled(context.GetFormDefinition(), event, &delivered))
    status = context.CallFormMethod(delivered);
  if (controller) --controller->eventNesting;
  return object ? result : status;
}

// --- timers and idle periods ----------------------------------------------------------------------

void saisierec::AddTimerContext(VFormContext* context) {
  if (!context || context == fFormContext) return;
  if (std::find(fTimerContexts.begin(), fTimerContexts.end(), context) == fTimerContexts.end())
    fTimerContexts.push_back(context);
}

void saisierec::RemoveTimerContext(VFormContext* context) {
  fTimerContexts.erase(std::remove(fTimerContexts.begin(), fTimerContexts.end(), context), fTimerContexts.end());
}

bool saisierec::HasDueTimer() const {
  nexa::uLONG now = nexa::VSystem::GetCurrentTicks();
  if (fFormContext && fFormContext->IsTimerDue(now)) return true;
  for (VFormContext* context : fTimerContexts)
    if (context->IsTimerDue(now)) return true;
  return false;
}

sLONG GreatestCommonDivisor(sLONG a, sLONG b) {
  while (b != 0) {
    sLONG r = a % b;
    a = b;
    b = r;
  }
  return a;
}

namespace {

// Folds one timer period into an idle period: -1 wants every check, a positive period shares its
// divisor with the base.
sLONG FoldPeriod(sLONG base, sLONG period) {
  if (base == 0) return 0;
  if (period == -1) return 0;
  if (period > 0) return GreatestCommonDivisor(period, base % period);
  return base;
}

bool WantsTimer(const VFormContext* context) {
  return context && context->GetFormMethod() && context->GetFormDefinition() &&
         TestEventMaskBit(context->GetFormDefinition()->eventMask, kFormEventTimer);
}

}  // namespace

sLONG saisierec::CombineTimerPeriods(sLONG base) const {
  if (!fAcceptsEvents) return base;
  if (WantsTimer(fFormContext)) base = FoldPeriod(base, fFormContext->GetTimerPeriod());
  for (VFormContext* context : fTimerContexts)
    if (WantsTimer(context)) base = FoldPeriod(base, context->GetTimerPeriod());
  return base;
}

bool saisierec::HasTimerSet() const {
  if (!fAcceptsEvents) return false;
  if (WantsTimer(fFormContext) && fFormContext->GetTimerPeriod() != 0) return true;
  for (VFormContext* context : fTimerContexts)
    if (WantsTimer(context) && context->GetTimerPeriod() != 0) return true;
  return false;
}

sLONG saisierec::GetIdlePeriod() const {
  if (fTrackingObject) return 1;
  return CombineTimerPeriods(kDefaultIdlePeriod);
}

void RegisterProcessController(saisierec* controller) {
  auto& list = OpenControllers();
  if (std::find(list.begin(), list.end(), controller) == list.end()) list.push_back(controller);
}

void UnregisterProcessController(saisierec* controller) {
  auto& list = OpenControllers();
  list.erase(std::remove(list.begin(), list.end(), controller), list.end());
}

std::vector<saisierec*> GetProcessControllers(sLONG process) {
  std::vector<saisierec*> out;
  for (saisierec* controller : OpenControllers())
    if (controller->ownerProcess == process) out.push_back(controller);
  return out;
}

std::vector<saisierec*> GetAllOpenControllers() { return OpenControllers(); }

sLONG ComputeFormIdlePeriod() {
  std::vector<saisierec*> controllers = GetProcessControllers(CurrentProcessNumber());
  if (controllers.empty()) return kIdlePeriodWithoutForms;
  sLONG r = 0;
  for (saisierec* controller : controllers) {
    sLONG p = controller->GetIdlePeriod();
    if (p == 0) return 0;
    r = r == 0 ? p : GreatestCommonDivisor(r, p % r);
  }
  return r;
}

// --- actions -------------------------------------------------------------------------------------

void saisierec::RaiseKeyAction() {
  if (quiet) return;
  rejected = false;
  CallFormEventMethods(kFormEventClick, nullptr, nullptr, nullptr, true, nullptr, true);
  if (rejected) finished = false;
}

namespace {

VString MandatoryText(sLONG index, const char* fallback) {
  VString text;
  if (!LookupIndexedString(text, kMandatoryTexts, index)) text = VString(fallback);
  return text;
}

// Tells that the field of the table context's current record is empty; false when it is not.
bool ReportEmptyMandatoryField(VDBTableContext* context, sLONG field) {
  VDBRecord* record = context->GetCurrentRecord();
  if (!record || !record->IsFieldEmpty(field)) return false;
  VDBQzTableProxy* table = context->GetTableProxy();
  VString name, tableName;
  GetFieldName(table, field, name);
  GetTableName(table, tableName);
  VString message = MandatoryText(1, "The field \"");
  message += name;
  message += MandatoryText(2, "\" of ");
  if (table && table->GetParent()) {
    message += MandatoryText(3, "the subtable ");
    message += tableName;
  } else {
    message += MandatoryText(4, "the table ");
    message += VString("[");
    message += tableName;
    message += VString("]");
  }
  message += MandatoryText(5, " must be filled in.");
  ShowAlert(message, 0);
  return true;
}

VDBBaseContext* EntryCurrentBaseContext() {
  taskuser* process = GetCurrentTaskUser();
  return process ? process->GetBaseContext() : nullptr;
}

bool CheckMandatoryTableFields(VDBTableContext* context) {
  if (!context || !context->HasCurrentRecord()) return false;
  VDBQzTableProxy* table = context->GetTableProxy();
  if (!table) return false;
  for (sLONG field = 1; field <= table->CountSlots(); ++field) {
    if (table->IsFieldSlotEmpty(field)) continue;
    if (table->GetSlot(field)->subtable) {
      // Every subrecord of the record is checked; the one current before stays current.
      VDBBaseContext* base = context->GetBaseContext() ? context->GetBaseContext() : EntryCurrentBaseContext();
      VDBTableContext* sub = base ? base->GetTableContext(GetSubtableProxyOfField(table, field), true) : nullptr;
      if (!sub || sub == context) continue;
      const sLONG current = sub->GetSelectedRecordIndex();
      bool empty = false;
      for (sLONG i = 0, count = sub->GetSelectionCount(); i < count && !empty; ++i)
        empty = sub->GotoSelectedRecord(i, 0) && CheckMandatoryTableFields(sub);
      if (current >= 0) sub->GotoSelectedRecord(current, 0);
      if (empty) return true;
      continue;
    }
    if (IsFieldMandatory(table, field) && ReportEmptyMandatoryField(context, field)) return true;
  }
  return false;
}

// An entry the form's object marks as required: both flags of its entry attributes.
bool IsObjectEntryRequired(const VActiveObjectRecord& record) {
  return record.IsField() && record.entryAttributes && record.entryAttributes->flag271 &&
         record.entryAttributes->flag272;
}

}  // namespace

bool saisierec::CheckMandatoryFields() {
  if (!fTable || !fFormContext || fFormContext->IsList() || fEditedRecord == -1) return false;
  VDBBaseContext* base = EntryCurrentBaseContext();
  VDBTableContext* context = base ? base->GetTableContext(fTable, false) : nullptr;
  ++deliveryDepth;
  bool empty = CheckMandatoryTableFields(context) || CheckMandatoryObjectFields();
  --deliveryDepth;
  return empty;
}

bool saisierec::CheckMandatoryObjectFields() {
  VDBBaseContext* base = EntryCurrentBaseContext();
  if (!fFormContext || !base) return false;
  for (VFormObjectIterator it(fFormContext); VObjectRecord* r = it.GetCurrent(); it.Next()) {
    if (r->kind != kRecordActive) continue;
    const auto& active = static_cast<const VActiveObjectRecord&>(*r);
    if (!IsObjectEntryRequired(active)) continue;
    VDBTableContext* context = active.tableNumber == 0 ? base->GetTableContext(fTable, false)
                                                        : base->GetTableContextByNumber(active.tableNumber, false);
    if (context && context->HasCurrentRecord() && ReportEmptyMandatoryField(context, active.fieldNumber)) return true;
  }
  return false;
}

void saisierec::ClearChangedFieldMarks(VDBQzTableProxy* table) {
  VDBBaseContext* base = EntryCurrentBaseContext();
  if (!base || !fFormContext) return;
  auto clear = [](VDBTableContext* context) {
    if (VDBRecord* record = context ? context->GetCurrentRecord() : nullptr) record->ClearChangedMarks();
  };
  if (fTable) clear(base->GetTableContext(fTable, false));
  if (table) clear(base->GetTableContext(table, false));
  for (const VObjectRecord* r : fFieldObjects)
    if (r->kind == kRecordActive)
      if (sLONG number = static_cast<const VActiveObjectRecord*>(r)->tableNumber; number != 0)
        clear(base->GetTableContextByNumber(number, false));
}

bool saisierec::DoFormAction(sLONG action) {
  // The list the action concerns tells the line it stands on.
  SetCurrentLineFromList(fCurrentObject);
  switch (action) {
    case kEndCancel:
      finished = cancelled = true;
      endType = kEndCancel;
      return true;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
      // What the focus object holds (a list box cell being typed into) is taken before the
      // record is left, as the accept key does.
      if (EntryHooks().validateFocusChain && !EntryHooks().validateFocusChain(*this, true)) return false;
      if (!quiet && CheckMandatoryFields()) return false;
      finished = true;
      cancelled = false;
      endType = nexa::uBYTE(action);
      return true;
    case kEndDelete:
      finished = cancelled = true;
      endType = kEndDelete;
      return true;
    case 8:
    case 9:
    case 10:
    case 11:
      return PageAction(action);
    case 12:
    case 13:
    case 14:
    case 28:
    case 29:
    case 30:
    case 33:
      return DoListAction(action);
    default:
      return false;
  }
}

bool saisierec::DoListAction(sLONG action) {
  auto* list = dynamic_cast<VFormListContext*>(GetListContext());
  if (!list) {
    // A form that is no list gives the action to its focus object (a selection list box).
    return fCurrentObject && EntryHooks().doStandardAction && EntryHooks().doStandardAction(fCurrentObject, action);
  }
  const sLONG row = list->GetFirstSelectedRow();
  switch (action) {
    case 12:
    case 30: return row >= 0 && row < list->GetRecordCount() && list->OpenRow(row, action == 12);
    case 13: return list->DeleteSelection(true);
    case 14: return list->enterableInList ? list->AddRecordInList() : list->AddRecordInDetail();
    case 28: return list->AddRecordInDetail();
    case 29: return row >= 0 && list->EnterRowForEditing(row);
    default: return list->AddRecordInList();
  }
}

sLONG saisierec::GetPageCount() const {
  return fFormContext && fFormContext->GetFormDefinition() ? fFormContext->GetFormDefinition()->GetLastPageIndex() : 0;
}

bool saisierec::PageAction(sLONG action) {
  if (!fFormContext) return false;
  const sLONG current = fFormContext->GetCurrentPage(), count = GetPageCount();
  sLONG page = 0;
  switch (action) {
    case 8: page = current < count ? current + 1 : 0; break;
    case 9: page = current >= 2 ? current - 1 : 0; break;
    case 10: page = 1; break;
    case 11: page = count; break;
    default: break;
  }
  if (page < 1 || page == current) return false;
  // The page changes once the click or the key that asked for it has been handled.
  RequestPage(page);
  return true;
}

sLONG saisierec::RaiseControlEvent(VObjectRecord* object, sLONG code) {
  if (quiet) return 0;
  rejected = false;
  sLONG result = 0;
  CallFormEventMethods(code, nullptr, object, nullptr, true, &result, true);
  if (finished && !cancelled && (rejected || CheckMandatoryFields())) finished = false;
  return result;
}
