#include "language/interpreter/QzProcessLanguage.h"

#include <vector>

#include "app/base/VWindowStack.h"
#include "app/base/taskuser.h"
#include "database/VDBBaseContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/VQzFileManager.h"
#include "language/interpreter/VQzSemaphoreList.h"

void ReleaseProcessLanguage(taskuser* record) {
  if (!record) return;
  nexa::sLONG process = record->GetProcessNumber();
  // Nobody is left to handle the process's windows; a later process given the same number
  // starts with a stack of its own.
  VWindowStack::OfProcess(process).CloseWindowsAbove(0, true);
  VWindowStack::ForgetProcess(process);
  if (VDBLanguageContext* main = record->GetLanguageContext()) {
    std::vector<VDBLanguageContext*> contexts;
    main->GetContextChain(contexts);
    if (contexts.empty()) contexts.push_back(main);
    for (VDBLanguageContext* context : contexts) {
      if (!context) continue;
      if (VQzSemaphoreList* semaphores = context->GetRoot()->GetSemaphoreList()) semaphores->ReleaseAllOf(process);
    }
    main->GetFileManager()->CloseDocumentsOf(process);
    main->ClearContextChain();
    record->SetLanguageContext(nullptr);
    if (!main->GetRoot()->KeepContext(main)) main->Release();
  }
  if (VDBBaseContext* base = record->GetBaseContext()) {
    record->SetBaseContext(nullptr);
    base->Release();
  }
}
