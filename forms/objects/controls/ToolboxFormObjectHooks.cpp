#include "forms/objects/controls/ToolboxFormObjectHooks.h"

#include <cstdint>

#include "forms/VFormContext.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/VFormObject_Plugin.h"
#include "forms/objects/controls/VFormObject_WebView.h"
#include "forms/saisierec.h"
#include "platform/fundus/VString.h"
#include "plugins/host/PluginHostToolboxObjects.h"

bool InstallToolboxFormObjectHooks() {
  ToolboxFormObjectActions actions;
  actions.webAreaView = [](void* form, const nexa::VString& name, void** outView) -> int16_t {
    *outView = nullptr;
    if (name.IsEmpty()) return -2;
    VFormObject* object = nullptr;
    for (VFormObjectIterator i(static_cast<VFormContext*>(form), &name); i.GetCurrent() && !object; i.Next())
      object = GetRecordFormObject(i.GetCurrent());
    if (!object) return -2;
    auto* web = dynamic_cast<VFormObject_WebView*>(object);
    if (!web) return -3;
    if (VWebAreaPage* page = web->GetPage()) *outView = reinterpret_cast<void*>(uintptr_t(page->GetNativeWindow()));
    return 0;
  };
  actions.areaFlag = [](int32_t reference, void* form, bool* outFlag) {
    VFormObject_Plugin* area = VFormObject_Plugin::FindOnForm(reference, form);
    if (area) *outFlag = area->GetAreaOption();
    return area != nullptr;
  };
  actions.focusArea = [](int32_t reference, void* form) {
    VFormObject_Plugin* area = VFormObject_Plugin::FindOnForm(reference, form);
    saisierec* controller = area ? area->GetInputController() : nullptr;
    if (!controller || controller->GetCurrentObject() == area->GetRecord()) return;
    // The object that has the focus lets its entry go first; one that keeps it keeps it.
    if (VFormObject* current = GetRecordFormObject(controller->GetCurrentObject()))
      if (!current->TakeFocusAway(true, false)) return;
    area->GiveFocus(3);
  };
  actions.markAreaChanged = [](int32_t reference, void* form) {
    VFormObject_Plugin* area = VFormObject_Plugin::FindOnForm(reference, form);
    if (saisierec* controller = area ? area->GetInputController() : nullptr)
      controller->focusChanged = controller->needsUpdate = true;
  };
  SetToolboxFormObjectActions(actions);
  return true;
}
