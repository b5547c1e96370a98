#include "design/ProcessDebugger.h"

#include "app/base/taskuser.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"

void HideCurrentProcessDebugger() {
  VDBLanguageContext* context = nullptr;
  if (taskuser* record = GetCurrentTaskUser()) context = record->GetLanguageContext();
  if (!context) {
    if (calcblock* block = GetCurrentCalcBlock()) context = block->GetLanguageContext();
  }
  if (context) context->HideDebugWindow();
}
