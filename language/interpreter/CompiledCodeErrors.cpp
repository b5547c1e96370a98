#include "language/interpreter/CompiledCodeErrors.h"

#include "language/interpreter/CompiledCodeHeader.h"
#include "language/interpreter/ICompiledCodeDatabase.h"
#include "language/interpreter/IQzLanguage.h"
#include "language/interpreter/VDBLanguageContext_compiled.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzErrorCodeTexts.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzRuntimeErrorDialog.h"
#include "runtime/VErrorQz_compiler_runtime.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

IQzLanguageContext* ContextOf(CompiledProcessFrame* frame) {
  if (!frame || !frame->context) return nullptr;
  IQzLanguageContext* context = frame->context;
  return context->GetHostContext() ? context->GetHostContext() : context;
}

// Pushes the error; a running block keeps it for its next error check.
void Report(IQzLanguageContext* context, nexa::VErrorBase* error) {
  calcblock* block = context ? context->GetCurrentCalcblock() : nullptr;
  if (block)
    ReportError(block, error, false);
  else
    nexa::VTask::GetCurrent()->PushRetainedError(error);
}

void Show(IQzLanguageContext* context) {
  if (context) {
    CompiledErrorContext errors(context);
    ShowRuntimeErrorDialog(&errors);
  } else {
    ShowRuntimeErrorDialog(nullptr);
  }
}

}  // namespace

bool CompiledErrorContext::HasErrorHandler() const { return fContext->GetErrorHandlerFlag(); }

void CompiledErrorContext::HandleErrors(nexa::VErrorContext* errors) {
  IQzLanguageRoot* root = fContext->GetRoot();
  if (root && root->GetDatabase()) root->GetDatabase()->CallErrorHandler(fContext, GetLanguageErrorCode(errors));
}

void CompiledErrorContext::AbortExecution(bool forGood) { fContext->AbortExecution(forGood); }
bool CompiledErrorContext::IsAborting() const { return fContext->IsAborting(); }

void CompiledErrorContext::GetCurrentMethodInfo(nexa::VString& location, sLONG& line) const {
  sLONG at = 0;
  fContext->GetCurrentMethodInfo(location, true, &at);
  line = at;
}

void CompiledErrorContext::GetCurrentCodeText(nexa::VString& text) const { fContext->GetCurrentCodeText(text); }

sWORD RaiseCompiledRuntimeError(CompiledProcessFrame* frame, sLONG n) {
  IQzLanguageContext* context = ContextOf(frame);
  Report(context, new VErrorQz_compiler_runtime(nexa::sWORD(VErrorQz_compiler_runtime::kFirstCode - n)));
  Show(context);
  return context && context->IsAborting() ? -1000 : 0;
}

void ReportCompiledLanguageError(CompiledProcessFrame* frame, sLONG code) {
  IQzLanguageContext* context = ContextOf(frame);
  sWORD saved = GetPendingLanguageErrorCode();
  bool handler = context && context->GetErrorHandlerFlag();
  if (code <= 0) {
    Report(context, new VErrorQz_generic(sWORD(code)));
    if (!handler) Show(context);
  } else if (!handler) {
    Report(context, new VSyntaxErrorQz(sWORD(code), 0, nexa::VString(), -1));
    Show(context);
  }
  SetPendingLanguageErrorCode(saved);
}
