#include "forms/objects/controls/ControlFactory.h"

#include "forms/VFormContext.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/objects/controls/VFormObject_BevelButton.h"
#include "forms/objects/controls/VFormObject_BooleanField.h"
#include "forms/objects/controls/VFormObject_Picture.h"
#include "forms/objects/controls/VFormObject_PictureMenuButtonBase.h"
#include "forms/objects/controls/VFormObject_ComboBox.h"
#include "forms/objects/controls/VFormObject_DropDown.h"
#include "forms/objects/controls/VFormObject_ScrollBar.h"
#include "forms/objects/controls/VFormObject_TabControl.h"
#include "forms/objects/controls/VFormObject_TextEdit.h"
#include "forms/objects/controls/VFormObject_TextEdit_MultiStyle.h"
#include "forms/objects/controls/VFormObject_ThermoRuler.h"
#include "forms/objects/static/VFormObject_Shape.h"
#include "forms/objects/static/VFormObject_StaticText.h"
#include "forms/objects/static/VFromObject_StaticPicture.h"
#include "forms/objects/controls/VFormObject_WebView.h"
#include "forms/objects/controls/VFormObject_MonitorGraph.h"
#include "forms/objects/controls/VFormObject_Plugin.h"
#include "forms/records/VFormRecords.h"
#include "language/values/VDataSource.h"

using nexa::sLONG;

namespace {

// The object's method for an event of the form.
nexa::sWORD RunObjectMethod(VFormContext&, VObjectRecord& record, sLONG event, sLONG* outResult) {
  VFormObject* object = GetRecordFormObject(&record);
  return object ? object->CallObjectMethod(event, outResult) : 0;
}

bool TestObjectEvent(VObjectRecord& record, sLONG event, sLONG* outDelivered) {
  VFormObject* object = GetRecordFormObject(&record);
  return object && object->IsEventEnabled(event, outDelivered);
}

}  // namespace

VFormObject_Control* CreateControlObject(VFormContext* context, VObjectRecord* record, sLONG page, VDataSource* source) {
  auto* active = dynamic_cast<VActiveObjectRecord*>(record);
  if (!active) return nullptr;
  switch (active->controlKind) {
    case 6:
    case 23:
    case 36: return nullptr;
    case 0:
    case 1: break;
    case 11: return new VFormObject_Plugin(context, record, page, source);
    case 16: return new VFormObject_TabControl(context, record, page, source);
    case 32: return new VFormObject_ScrollBar(context, record, page, source);
    case 18:
    case 19:
    case 20: return new VFormObject_BevelButton(context, record, page, source);
    case 5:
    case 21:
    case 24:
    case 26: return new VFormObject_DropDown(context, record, page, source);
    case 17: return new VFormObject_PictureMenu(context, record, page, source);
    case 27: return new VFormObject_PictureButton(context, record, page, source);
    case 25: return new VFormObject_ComboBox(context, record, page, source);
    case 12:
    case 13:
    case 14: return new VFormObject_ThermoRuler(context, record, page, source);
    // The kinds whose own classes are not built yet draw and act as plain controls.
    default: return new VFormObject_Control(context, record, page, source);
  }
  // Entry areas: the value type decides, so the source is made first.
  VFormObject_Control probe(context, record, page, source);
  VDataSource* bound = probe.GetDataSource();
  bound->Retain();
  uint8_t type = bound->GetValueType(nullptr);
  VFormObject_Control* result;
  if (type == VT_UNDEFINED || (type == VT_BOOLEAN && !active->IsField()))
    type = active->dataKind == VT_PICTURE_OLD ? uint8_t(VT_PICTURE) : active->dataKind;
  // BLOBs have no display: they stay plain controls.
  if (type == VT_PICTURE || type == VT_PICTURE_OLD)
    result = new VFormObject_Picture(context, record, page, bound);
  else if (type == VT_BLOB)
    result = new VFormObject_Control(context, record, page, bound);
  else if (type == VT_BOOLEAN && active->IsField())
    result = new VFormObject_BooleanField(context, record, page, bound);
  else if (active->multiStyle)
    result = new VFormObject_TextEdit_MultiStyle(context, record, page, bound);
  else
    result = new VFormObject_TextEdit(context, record, page, bound);
  bound->Release();
  return result;
}

nexa::VObject* CreateFormObject(VFormContext& context, VObjectRecord& record, sLONG page, bool) {
  switch (record.kind) {
    case kRecordActive: return CreateControlObject(&context, &record, page, nullptr);
    case kRecordRect:
    case kRecordRoundRect:
    case kRecordOval:
    case kRecordLine:
    case kRecordMatrix: return new VFormObject_Shape(&context, &record, page);
    case kRecordStaticText:
    case kRecordGroupBox: return new VFormObject_StaticText(&context, &record, page);
    case kRecordPicture:
    case kRecordLibraryPicture: return new VFromObject_StaticPicture(&context, &record, page);
    case kRecordWebArea:
    case kRecordComponentArea: {
      // The areas of the web engine; other components have no object yet.
      auto* area = dynamic_cast<VComponentAreaRecord*>(&record);
      if (area && (record.kind == kRecordWebArea || area->kindName.ToUTF8().rfind("!web", 0) == 0))
        return new VFormObject_WebView(&context, &record, page, nullptr);
      // The monitor's graphs: "!mogr", or an area without a name.
      if (area && (area->kindName.IsEmpty() || area->kindName.ToUTF8() == "!mogr"))
        return new VFormObject_MonitorGraph(&context, &record, page);
      return nullptr;
    }
    // Subforms, groups, list boxes and areas have no object yet.
    default: return nullptr;
  }
}

void InstallFormObjectFactory() {
  VFormContext::SetFormObjectFactory(&CreateFormObject);
  VFormContext::SetObjectEventHandler(&RunObjectMethod);
  VFormContext::SetObjectEventTest(&TestObjectEvent);
}
