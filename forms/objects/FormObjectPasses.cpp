#include "forms/objects/FormObjectPasses.h"

#include "forms/VFormContext.h"
#include "forms/objects/FormObjectDragging.h"
#include "forms/objects/VFormObject.h"
#include "platform/fenestra/VEvent.h"
#include "forms/records/VFormRecords.h"

void PrepareFormObjects(VFormContext& context) {
  for (VFormObjectIterator it(&context); VObjectRecord* record = it.GetCurrent(); it.Next())
    if (VFormObject* object = GetRecordFormObject(record)) {
      object->ApplyJSONProperties(1);
      object->Load(object->GetPage());
    }
}

void UpdateFormObjects(VFormContext& context) {
  for (VFormObjectIterator it(&context); VObjectRecord* record = it.GetCurrent(); it.Next())
    if (VFormObject* object = GetRecordFormObject(record)) {
      object->FlushPendingUpdate();
      // The objects of a page subform draw in this form's window too.
      if (VFormContext* inner = object->GetSubformContext(); inner && inner->GetContainerObject() == object)
        UpdateFormObjects(*inner);
    }
}

void DrawFormObjects(VFormContext& context, nexa::VGraphicContext* graphicContext) {
  for (VObjectRecord* record = context.GetCurrentObjects(); record; record = record->next)
    if (VFormObject* object = GetRecordFormObject(record); object && !object->IsHidden()) object->Draw(graphicContext, 0);
}

bool DispatchWheelToFormObjects(VFormContext& context, nexa::VMouseEvent* event) {
  if (!event) return false;
  VFormWheelEvent wheel;
  wheel.where = FormMouseEventOf(event).where;
  wheel.deltaX = event->GetWheelDeltaX();
  wheel.deltaY = event->GetWheelDeltaY();
  VFormObject* target = nullptr;
  for (VObjectRecord* record = context.GetCurrentObjects(); record; record = record->next)
    if (VFormObject* object = GetRecordFormObject(record);
        object && !object->IsHidden() && object->IsActiveKind() && object->HitTest(wheel.where, -1))
      target = object;
  return target && target->MouseWheel(wheel);
}
