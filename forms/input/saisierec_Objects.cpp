// What the input controller does with the objects of its form: the entry going on in a subform,
// the focus object letting its entry go, the objects of a form that goes, and an object's editing
// window asked for during a step.
#include <algorithm>
#include <utility>

#include "app/base/taskuser.h"
#include "database/VDBBaseContext.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "forms/VFormContext.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"

using nexa::sLONG;
using nexa::uLONG;

namespace {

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

void SetObjectEditingWindowOpener(ObjectEditingWindowOpener opener) { gEditingWindowOpener = opener; }

bool saisierec::HasRecordChanges() const {
  taskuser* process = GetCurrentTaskUser();
  VDBBaseContext* base = process ? process->GetBaseContext() : nullptr;
  VDBTableContext* context = base && fTable ? base->GetTableContext(fTable, false) : nullptr;
  if (context)
    if (VDBRecord* record = context->GetCurrentRecord(); record && record->HasChangedMarks()) return true;
  // An entry going on in a subform is a change of the record it belongs to.
  const auto* focus = fCurrentObject ? GetRecordFormObject(fCurrentObject) : nullptr;
  return focus && focus->GetFormContext() && focus->GetFormContext() != fFormContext;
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

void saisierec::ForgetObjectsOf(const VFormContext* context) {
  if (!context) return;
  // An object belongs to the context when it lies in it or in a context nested in it.
  auto inContext = [context](const VFormObject* object) {
    for (const VFormContext* c = object ? object->GetFormContext() : nullptr; c; c = c->GetContainerContext())
      if (c == context) return true;
    return false;
  };
  auto forget = [&](VObjectRecord*& record) {
    if (record && inContext(GetRecordFormObject(record))) record = nullptr;
  };
  if (inContext(dynamic_cast<const VFormObject*>(fTrackingObject))) SetTrackingObject(nullptr);
  forget(fHovered);
  forget(fCurrentObject);
  forget(previousFocus);
  forget(currentHitObject);
  std::erase_if(fAttached, [&](VObjectRecord* r) { return inContext(GetRecordFormObject(r)); });
  std::erase_if(fPendingGrowth, [&](const std::pair<VFormObject*, sLONG>& g) { return inContext(g.first); });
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
  if (context && ContextHoldsObject(context, object) && gEditingWindowOpener)
    gEditingWindowOpener(object);
}
