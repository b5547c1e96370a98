#include "language/interpreter/QzLanguageErrorPath.h"

#include "app/base/taskuser.h"
#include "language/interpreter/IQzLanguageDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/calcblock.h"
#include "runtime/QzErrorCodeTexts.h"

using nexa::sLONG;

namespace {

IQzLanguageErrorContext* ContextOfBlock(calcblock* block) {
  VDBLanguageContext* context = block ? block->GetLanguageContext() : nullptr;
  return context ? context->GetMainContext()->GetErrorContext() : nullptr;
}

bool CurrentContext(IQzLanguageErrorContext*& out) {
  taskuser* record = GetCurrentTaskUser();
  VDBLanguageContext* context = record ? record->GetLanguageContext() : nullptr;
  out = context ? context->GetErrorContext() : nullptr;
  return out != nullptr;
}

}  // namespace

bool VQzLanguageErrorContext::HasErrorHandler() const { return fContext->GetErrorHandlerFlag(); }

void VQzLanguageErrorContext::HandleErrors(nexa::VErrorContext* errors) {
  nexa::sWORD code = GetLanguageErrorCode(errors);
  if (errors) errors->Flush();
  if (IQzLanguageDatabase* database = fContext->GetRoot()->GetDatabase()) database->CallErrorHandler(fContext, code);
}

void VQzLanguageErrorContext::AbortExecution(bool forGood) { fContext->AbortExecution(forGood); }

bool VQzLanguageErrorContext::IsAborting() const { return fContext->IsAborting(); }

bool VQzLanguageErrorContext::IsCurrentMethodTraceable() const { return fContext->IsCurrentMethodTraceable(); }

bool VQzLanguageErrorContext::CurrentMethodHasCode() const { return fContext->CurrentMethodHasCode(); }

void VQzLanguageErrorContext::GetCurrentMethodInfo(nexa::VString& location, sLONG& line) const {
  fContext->GetCurrentMethodInfo(location, 0, &line);
}

void VQzLanguageErrorContext::GetCurrentCodeText(nexa::VString& text) const { fContext->GetCurrentCodeText(text); }

void VQzLanguageErrorContext::StartTracing(sLONG reason) { fContext->StartTracing(reason, nullptr); }

void VQzLanguageErrorContext::InterruptCurrentBlock() {
  if (calcblock* block = fContext->GetCurrentCalcblock()) block->SetInterrupted(true);
}

void InstallLanguageErrorPathHooks() {
  QzErrorPathHooks hooks = GetErrorPathHooks();
  hooks.contextOfBlock = ContextOfBlock;
  hooks.currentContext = CurrentContext;
  SetErrorPathHooks(hooks);
}
