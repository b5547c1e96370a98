#include "plugins/host/PluginHostToolboxObjects.h"

#include <cstdint>

#include "language/interpreter/calcblock.h"
#include "legacy/compat/VDragContext.h"
#include "platform/fundus/VString.h"
#include "plugins/host/PluginHostAreas.h"
#include "plugins/host/PluginParameters.h"

namespace {

constexpr int16_t kObRefused = -1;

ToolboxFormObjectActions& FormObjectActions() {
  static ToolboxFormObjectActions actions;
  return actions;
}

int32_t AreaReferenceOf(const QzHostCallBlockUni& u) { return int32_t(reinterpret_cast<intptr_t>(u.objects[1])); }

// 633, 634: only the drag being handled, by its address or its reference.
void DropAction(int16_t selector, QzHostCallBlockUni& u) {
  VDragContext* drag = VDragContext::GetCurrentNamed(u.objects[1]);
  if (!drag) {
    u.legacy.error = kObRefused;
    return;
  }
  if (selector == 633) u.legacy.long2 = drag->GetLegacyAction();
  else drag->SetLegacyAction(u.legacy.long2);
}

// 653: -1 without a form in the call.
void WebAreaView(QzHostCallBlockUni& u, calcblock* calc) {
  u.objects[1] = nullptr;
  void* form = calc ? calc->GetFormContext() : nullptr;
  const auto& view = FormObjectActions().webAreaView;
  if (!form || !view) {
    u.legacy.error = kObRefused;
    return;
  }
  nexa::VString name;
  UnitsToText(u.name, 256, name);
  void* native = nullptr;
  const int16_t error = view(form, name, &native);
  u.legacy.error = error;
  if (error == 0) u.objects[1] = native;
}

// 661: an area whose flag is clear takes the focus when asked; one whose flag is set tells the
// entry of a change when the caller gives 0.
void HandOverFocus(QzHostCallBlockUni& u, calcblock* calc) {
  const ToolboxFormObjectActions& actions = FormObjectActions();
  void* form = calc ? calc->GetFormContext() : nullptr;
  const int32_t reference = AreaReferenceOf(u);
  bool flag = false;
  if (!form || !actions.areaFlag || !actions.areaFlag(reference, form, &flag)) {
    u.legacy.error = kObRefused;
    return;
  }
  if (!flag && u.legacy.long1 != 0 && actions.focusArea) actions.focusArea(reference, form);
  else if (flag && u.legacy.long1 == 0 && actions.markAreaChanged) actions.markAreaChanged(reference, form);
}

// 718: the area's flag, the one 597 sets on the second path.
void SetAreaFlag(QzHostCallBlockUni& u, calcblock* calc) {
  void* form = calc ? calc->GetFormContext() : nullptr;
  const auto& setOption = GetPluginAreaObjectActions().setOption;
  if (!form || !setOption || !setOption(AreaReferenceOf(u), form, u.legacy.long1 != 0)) u.legacy.error = kObRefused;
}

}  // namespace

void SetToolboxFormObjectActions(const ToolboxFormObjectActions& actions) { FormObjectActions() = actions; }
const ToolboxFormObjectActions& GetToolboxFormObjectActions() { return FormObjectActions(); }

bool DispatchToolboxObjectSelector(int16_t selector, QzHostCallBlockUni& u, calcblock* calc) {
  switch (selector) {
    case 633:
    case 634: DropAction(selector, u); return true;
    case 653: WebAreaView(u, calc); return true;
    case 661: HandOverFocus(u, calc); return true;
    case 718: SetAreaFlag(u, calc); return true;
    default: return false;
  }
}
