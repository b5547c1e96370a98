// What the input form controller keeps between an event and the end of its step: the line of the
// list last used by a standard action, the highlighted records the methods read, an object's
// editing window asked for, and the print job its methods opened.
#include <utility>

#include "app/base/taskuser.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VNamedSet.h"
#include "forms/VFormContext.h"
#include "forms/objects/VFormObject.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDBLanguageContext.h"

using nexa::sLONG;
using nexa::uLONG;

namespace {

ProcessPrintJobQuery gPrintJobOpen = nullptr;
ProcessPrintJobEnd gPrintJobEnd = nullptr;
ObjectEditingWindowOpener gEditingWindowOpener = nullptr;

// The context of that serial number among the form and the subforms inside it (at any depth).
VFormContext* FindShownContextBySerial(VFormContext* context, uLONG serial) {
  if (!context) return nullptr;
  if (context->GetSerialNumber() == serial) return context;
  for (VFormObjectIterator it(context); VObjectRecord* record = it.GetCurrent(); it.Next())
    if (VFormObject* object = GetRecordFormObject(record))
      if (VFormContext* found = FindShownContextBySerial(object->GetSubformContext(), serial)) return found;
  return nullptr;
}

bool ContextHoldsObject(VFormContext* context, const VFormObject* object) {
  for (VFormObjectIterator it(context); VObjectRecord* record = it.GetCurrent(); it.Next())
    if (GetRecordFormObject(record) == object) return true;
  return false;
}

}  // namespace

void SetProcessPrintJobHooks(ProcessPrintJobQuery isOpen, ProcessPrintJobEnd end) {
  gPrintJobOpen = isOpen;
  gPrintJobEnd = end;
}

void SetObjectEditingWindowOpener(ObjectEditingWindowOpener opener) { gEditingWindowOpener = opener; }

void saisierec::NotePrintJobAtStepStart() { fPrintJobOpenAtStep = gPrintJobOpen && gPrintJobOpen(); }

void saisierec::EndEventPrintJob() {
  if (!fPrintJobOpenAtStep && gPrintJobEnd) gPrintJobEnd();
}

void saisierec::SetCurrentLineFromList(VObjectRecord* record) {
  const VFormObject* object = record ? GetRecordFormObject(record) : nullptr;
  if (const sLONG line = object ? object->GetListLine() : 0; line > 0) fCurrentLine = line;
}

bool saisierec::IsFocusEditingListItem() const {
  const VFormObject* focus = fCurrentObject ? GetRecordFormObject(fCurrentObject) : nullptr;
  return focus && focus->IsEditingListItem();
}

bool saisierec::LeaveFocusUpTo(bool validate, const VFormContext* context) {
  // The focus moves straight between the objects of nested forms: an object of the context (or
  // of a form around it) takes it once the focus object has let its entry go.
  (void)context;
  VFormObject* focus = fCurrentObject ? GetRecordFormObject(fCurrentObject) : nullptr;
  return !focus || focus->TakeFocusAway(validate, false);
}

void saisierec::SaveHighlightedRecords() {
  VDBBaseContext* base = fLanguageContext ? fLanguageContext->GetBaseContext() : nullptr;
  if (!base) {
    taskuser* process = GetCurrentTaskUser();
    base = process ? process->GetBaseContext() : nullptr;
  }
  VDBTableContext* table = base && fTable ? base->GetTableContext(fTable, false) : nullptr;
  if (VUserSet* highlighted = table ? table->GetUserSet(false) : nullptr)
    StoreNamedSet(fLanguageContext, kSetKind_Process, highlighted);
}

void saisierec::SetPendingObjectRequest(VFormObject* object) {
  fPendingObject = object;
  fPendingObjectSerial = object && object->GetFormContext() ? object->GetFormContext()->GetSerialNumber() : 0;
}

void saisierec::RunPendingObjectRequest() {
  VFormObject* object = std::exchange(fPendingObject, nullptr);
  const uLONG serial = std::exchange(fPendingObjectSerial, 0);
  if (!object || serial == 0) return;
  // The object's form may have gone while the step ran (a subform changed its form).
  VFormContext* context = FindShownContextBySerial(fFormContext, serial);
  if (context && ContextHoldsObject(context, object) && gEditingWindowOpener) gEditingWindowOpener(object);
}
