#include "forms/objects/FormObjectPasses.h"

#include "forms/VFormContext.h"
#include "forms/objects/VFormObject.h"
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
    if (VFormObject* object = GetRecordFormObject(record)) object->FlushPendingUpdate();
}

void DrawFormObjects(VFormContext& context, nexa::VGraphicContext* graphicContext) {
  for (VObjectRecord* record = context.GetCurrentObjects(); record; record = record->next)
    if (VFormObject* object = GetRecordFormObject(record); object && !object->IsHidden()) object->Draw(graphicContext, 0);
}
