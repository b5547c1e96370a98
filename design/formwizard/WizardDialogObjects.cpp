#include "design/formwizard/WizardDialogObjects.h"

#include "app/base/VQzLocalizationManager.h"
#include "forms/VFormContext.h"
#include "forms/input/DialQzRec.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

VRefPtr<VDataSource_variable> WDVariable(DialQzRec* record, const char* name) {
  return VRefPtr<VDataSource_variable>::Adopt(
      new VDataSource_variable(record->GetLanguageContext(), 1, VString(name), 5));
}

}  // namespace

VString WizardText(sLONG list, sLONG item, const char* fallback) {
  VString out;
  if (!LookupIndexedString(out, list, item)) out = VString(fallback);
  return out;
}

std::vector<VString> WizardGroupTexts(const char* group, const std::vector<const char*>& fallbacks) {
  std::vector<VString> texts;
  if (VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager())
    manager->GetOrderedStringsOfGroup(VString(group), texts);
  for (size_t i = texts.size(); i < fallbacks.size(); ++i) texts.emplace_back(fallbacks[i]);
  return texts;
}

void SetDialogPopup(DialQzRec* record, const char* name, const std::vector<VString>& items, sLONG selected) {
  if (!record) return;
  VRefPtr<VDataSource_variable> variable = WDVariable(record, name);
  VDataSource_array array(variable.Get());
  array.EnsureArrayKind(VT_ARRAY_TEXT, 0);
  array.DeleteElements(1, array.GetCount());
  for (const VString& item : items) array.AppendText(item);
  array.SetSelectedElement(sWORD(selected));
}

void SelectDialogPopupItem(DialQzRec* record, const char* name, sLONG item) {
  if (!record) return;
  VRefPtr<VDataSource_variable> variable = WDVariable(record, name);
  VDataSource_array array(variable.Get());
  array.SetSelectedElement(sWORD(item));
}

sLONG GetDialogPopupChoice(DialQzRec* record, const char* name) {
  if (!record) return 0;
  VRefPtr<VDataSource_variable> variable = WDVariable(record, name);
  VDataSource_array array(variable.Get());
  return array.GetSelectedElement();
}

VFormObject* FindDialogObject(DialQzRec* record, const char* name) {
  saisierec* controller = record ? record->GetController() : nullptr;
  VFormContext* form = controller ? controller->GetFormContext() : nullptr;
  if (!form) return nullptr;
  for (VFormObjectIterator i(form); i.GetCurrent(); i.Next())
    if (i.GetCurrent()->name.EqualToString(VString(name), true)) return GetRecordFormObject(i.GetCurrent());
  return nullptr;
}

void EnableDialogObject(DialQzRec* record, const char* name, bool enabled) {
  if (VFormObject* object = FindDialogObject(record, name)) object->SetEnabled(enabled);
}

void ShowDialogObject(DialQzRec* record, const char* name, bool shown) {
  if (VFormObject* object = FindDialogObject(record, name)) object->SetHidden(!shown, true);
}
