#include "forms/objects/controls/ControlFactory.h"

#include "forms/DesignNamingServices.h"
#include "forms/VFormContext.h"
#include "lists/VTree.h"
#include "plugins/host/PluginHostDataServices.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/objects/controls/VFormObject_BevelButton.h"
#include "forms/objects/controls/VFormObject_BooleanField.h"
#include "forms/objects/controls/VFormObject_Picture.h"
#include "forms/objects/controls/VFormObject_PictureMenuButtonBase.h"
#include "forms/objects/controls/VFormObject_ComboBox.h"
#include "forms/objects/controls/VFormObject_DropDown.h"
#include "forms/objects/controls/VFormObject_PopUpMenu.h"
#include "forms/objects/controls/VFormObject_ScrollBar.h"
#include "forms/objects/controls/VFormObject_TabControl.h"
#include "forms/objects/controls/VFormObject_TextEdit.h"
#include "forms/objects/controls/VFormObject_TextEdit_MultiStyle.h"
#include "forms/objects/controls/VFormObject_ThermoRuler.h"
#include "forms/objects/static/VFormObject_Shape.h"
#include "forms/objects/static/VFormObject_GroupBox.h"
#include "forms/objects/static/VFormObject_ObjectGroup.h"
#include "forms/objects/static/VFormObject_StaticText.h"
#include "forms/objects/static/VFromObject_StaticPicture.h"
#include "forms/objects/controls/VFormObject_WebView.h"
#include "forms/objects/controls/VFormObject_CPlugin.h"
#include "forms/objects/controls/VFormObject_MonitorGraph.h"
#include "forms/objects/controls/VFormObject_Plugin.h"
#include "forms/records/VFormRecords.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBTableContext.h"
#include "database/VDataSource_field.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/saisierec.h"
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

bool IsInternalDialog(VFormContext* context) {
  return context && context->GetDatabase() && context->GetDatabase() == GetDialogDatabase();
}

ChooserObjectMaker gChooserMaker = nullptr;

bool IsChooserName(const nexa::VString& name) {
  const std::string text = name.ToUTF8();
  static const std::string kSuffix = "_chooser#";
  return text == "ext_ListFile" ||
         (text.size() >= kSuffix.size() && text.compare(text.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0);
}

bool IsStyledDialogArea(const nexa::VString& name) {
  static const char* const kNames[] = {"explo_comment", "vAutoComment", "G4_1_Box_One",
                                       "G5_1_Box_One",  "SQL_C_mess2",  "MES_C_mess1"};
  const std::string text = name.ToUTF8();
  for (const char* n : kNames)
    if (text == n) return true;
  return false;
}

// A boolean field, also while query-by-example makes its value a criterion of another type.
bool IsBooleanField(VDataSource* source) {
  auto* field = dynamic_cast<VDataSource_field*>(source);
  return field && field->GetTableContext() &&
         GetFieldValueType(field->GetTableContext()->GetTableProxy(), field->GetField(), nullptr, 0) == kQzType_Boolean;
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
    case 26: return new VFormObject_DropDown(context, record, page, source);
    case 24: return new VFormObject_PopUpMenu(context, record, page, source);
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
  const uint8_t type = bound->GetValueType(nullptr);
  VFormObject_Control* result = nullptr;
  const bool chooser = gChooserMaker && IsInternalDialog(context) && IsChooserName(record->name);
  // Some areas of the program's own dialogs always hold styled text, whatever their record says.
  if (IsInternalDialog(context) && IsStyledDialogArea(record->name))
    result = new VFormObject_TextEdit_MultiStyle(context, record, page, bound);
  else if (type != VT_PICTURE && type != VT_PICTURE_OLD && type != VT_BOOLEAN && active->multiStyle)
    result = new VFormObject_TextEdit_MultiStyle(context, record, page, bound);
  else if (context && context->GetInputController() && context->GetInputController()->IsQueryByExample() &&
           active->IsField() && IsBooleanField(bound))
    result = new VFormObject_BooleanField(context, record, page, bound);
  else if (chooser)
    result = gChooserMaker(context, record, page, bound);
  else if (type == VT_BOOLEAN && active->IsField())
    result = new VFormObject_BooleanField(context, record, page, bound);
  else if (type == VT_BOOLEAN || type == VT_UNDEFINED) {
    // Not bound to anything typed yet: the declared type decides.
    const uint8_t declared = active->dataKind;
    if (declared == VT_PICTURE_OLD || declared == VT_PICTURE)
      result = new VFormObject_Picture(context, record, page, bound);
    else if (declared == VT_BLOB)
      result = new VFormObject_Control(context, record, page, bound);
    else
      result = new VFormObject_TextEdit(context, record, page, bound);
  } else if (type == VT_PICTURE || type == VT_PICTURE_OLD) {
    result = new VFormObject_Picture(context, record, page, bound);
  } else if (type == VT_BLOB) {
    // A BLOB has no display.
    result = new VFormObject_Control(context, record, page, bound);
  } else {
    result = new VFormObject_TextEdit(context, record, page, bound);
  }
  bound->Release();
  return result;
}

nexa::VObject* CreateFormObject(VFormContext& context, VObjectRecord& record, sLONG page, bool) {
  switch (record.kind) {
    case kRecordActive: {
      // The file list of a dialog may be stored as a plug-in area: it is a chooser there.
      auto* active = dynamic_cast<VActiveObjectRecord*>(&record);
      if (active && (active->controlKind == 10 || active->controlKind == 11) && IsInternalDialog(&context) &&
          record.name.EqualToString(nexa::VString("ext_ListFile")))
        active->controlKind = 0;
      return CreateControlObject(&context, &record, page, nullptr);
    }
    case kRecordRect:
    case kRecordRoundRect:
    case kRecordOval:
    case kRecordLine:
    case kRecordMatrix: return new VFormObject_Shape(&context, &record, page);
    case kRecordStaticText: return new VFormObject_StaticText(&context, &record, page);
    case kRecordGroupBox: return new VFormObject_GroupBox(&context, &record, page);
    case kRecordGroup: return new VFormObject_ObjectGroup(&context, &record, page);
    case kRecordPicture:
    case kRecordLibraryPicture: return new VFromObject_StaticPicture(&context, &record, page);
    case kRecordWebArea:
    case kRecordComponentArea: {
      // The areas of the web engine, the monitor's graphs ("!mogr", or an area without a name),
      // and the areas of the program's other components.
      auto* area = dynamic_cast<VComponentAreaRecord*>(&record);
      if (!area) return nullptr;
      if (record.kind == kRecordWebArea || area->kindName.ToUTF8().rfind("!web", 0) == 0)
        return new VFormObject_WebView(&context, &record, page, nullptr);
      if (area->kindName.IsEmpty() || area->kindName.ToUTF8() == "!mogr")
        return new VFormObject_MonitorGraph(&context, &record, page);
      return new VFormObject_CPlugin(&context, &record, page);
    }
    // Subforms and list boxes are made by their own factories.
    default: return nullptr;
  }
}

void SetChooserObjectMaker(ChooserObjectMaker maker) { gChooserMaker = maker; }

void InstallFormObjectFactory() {
  // The items of lists that forms show may be references to the application's texts.
  SetTreeTextLocalizer([](VQzDatabase*, const nexa::VString& text) {
    nexa::VString shown = text;
    ResolveLocalizedReference(shown);
    return shown;
  });
  // The plug-ins of the areas ask which page their form shows.
  SetFormPageQuery([](void* form) -> int32_t { return static_cast<VFormContext*>(form)->GetCurrentPage(); });
  VFormContext::SetFormObjectFactory(&CreateFormObject);
  VFormContext::SetObjectEventHandler(&RunObjectMethod);
  VFormContext::SetObjectEventTest(&TestObjectEvent);
}
