#include "app/QzPluginFormFocus.h"

#include "forms/VFormContext.h"
#include "forms/objects/VFormObjectRef.h"
#include "forms/saisierec.h"
#include "language/values/VariableReference.h"
#include "platform/fundus/VObject.h"
#include "plugins/host/PluginHostCurrentForm.h"

namespace {

// As a method's request for the focus: taken up once the running event is over, by the first
// object of the form that shows the variable and can take it; none changes nothing.
void FocusVariable(void* form, const VariableReference& variable) {
  saisierec* controller = static_cast<VFormContext*>(form)->GetInputController();
  if (!controller) return;
  auto reference = nexa::VRefPtr<VFormObjectRef>::Adopt(new VFormObjectRef(variable));
  controller->RequestFocus(reference.Get(), 0);
  controller->ApplyPendingFocus();
}

}  // namespace

void InstallPluginFormFocus() { SetPluginFocusAction(FocusVariable); }
