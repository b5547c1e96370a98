#include "design/ProcessDebugger.h"

#include "app/base/taskuser.h"
#include "language/interpreter/VDBLanguageContext.h"

void HideCurrentProcessDebugger() {
  taskuser* record = GetCurrentTaskUser();
  VDBLanguageContext* context = record ? record->GetLanguageContext() : nullptr;
  if (context) context->HideDebugWindow();
}
