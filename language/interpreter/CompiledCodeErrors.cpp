#include "language/interpreter/CompiledCodeErrors.h"

#include "language/interpreter/CompiledCodeHeader.h"
#include "language/interpreter/ICompiledCodeDatabase.h"
#include "language/interpreter/LineProtocol.h"
#include "language/interpreter/QzLanguageErrorPath.h"
#include "language/interpreter/VDBLanguageContext_compiled.h"
#include "language/interpreter/VDBLanguageRoot_compiled.h"
#include "language/interpreter/calcblock.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzErrorCodeTexts.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzRuntimeErrorDialog.h"
#include "runtime/VErrorQz_compiler_runtime.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

VDBLanguageContext* ContextOf(CompiledProcessFrame* frame) {
  return frame && frame->context ? frame->context->GetHolderContext() : nullptr;
}

// Pushes the error; a running block keeps it for its next error check.
void Report(VDBLanguageContext* context, nexa::VErrorBase* error) {
  calcblock* block = context ? context->GetCurrentCalcblock() : nullptr;
  if (block)
    ReportError(block, error, false);
  else
    nexa::VTask::GetCurrent()->PushRetainedError(error);
}

void Show(VDBLanguageContext* context) { ShowRuntimeErrorDialog(context ? context->GetErrorContext() : nullptr); }

}  // namespace

sWORD RaiseCompiledRuntimeError(CompiledProcessFrame* frame, sLONG n) {
  VDBLanguageContext* context = ContextOf(frame);
  Report(context, new VErrorQz_compiler_runtime(nexa::sWORD(VErrorQz_compiler_runtime::kFirstCode - n)));
  Show(context);
  return context && context->IsAborting() ? -1000 : 0;
}

void ReportCompiledLanguageError(CompiledProcessFrame* frame, sLONG code) {
  VDBLanguageContext* context = ContextOf(frame);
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

bool HandCompiledErrorToMethod(CompiledProcessFrame* frame, sLONG code) {
  VDBLanguageContext* context = ContextOf(frame);
  if (!context || !context->GetErrorHandlerFlag()) return false;
  if (context->IsAborting()) return true;
  frame->context->NoteHandledError(sWORD(code & 0xFFFF));
  if (ICompiledCodeDatabase* database = frame->context->GetCompiledRoot()->GetCodeDatabase())
    database->CallErrorHandler(context, code);
  return true;
}

namespace {

void RaiseOnLine(CompiledProcessFrame* frame, sWORD code, const std::vector<nexa::uBYTE>* expectedKinds,
                 const VString* local) {
  VDBLanguageContext* context = ContextOf(frame);
  calcblock* block = context ? context->GetCurrentCalcblock() : nullptr;
  VString lineText;
  if (context) context->GetCurrentCodeText(lineText);
  auto* error = expectedKinds ? new VSyntaxErrorQz(code, lineText, -1, *expectedKinds)
                              : new VSyntaxErrorQz(code, block ? block->GetTableNumber() : 0, lineText, -1);
  if (local && !local->IsEmpty() && IsWrongKindError(code)) error->SetUndefinedVariable(*local);
  Report(context, error);
  if (context && context->GetErrorHandlerFlag()) {
    // The error method sees the error, then the code goes on as after an interpreted line whose
    // error was handled.
    context->CollectLastErrors();
    nexa::VTask::GetCurrent()->FlushErrors();
    HandCompiledErrorToMethod(frame, code);
    SetPendingLanguageErrorCode(0);
    return;
  }
  Show(context);
  // As the interpreter's error check leaves it: the process aborts, or the line was let go.
  SetPendingLanguageErrorCode(context && context->IsAborting() ? kProcessAborted : sWORD(0));
}

}  // namespace

void RaiseCompiledLanguageError(CompiledProcessFrame* frame, sWORD code, const std::vector<nexa::uBYTE>* expectedKinds) {
  RaiseOnLine(frame, code, expectedKinds, nullptr);
}

void RaiseCompiledLanguageError(CompiledProcessFrame* frame, sWORD code, const VString& local) {
  RaiseOnLine(frame, code, nullptr, &local);
}

bool CompiledErrorMethodInstalled(CompiledProcessFrame* frame) {
  VDBLanguageContext* context = ContextOf(frame);
  return context && context->GetErrorHandlerFlag();
}

bool RaiseCompiledErrorToMethod(CompiledProcessFrame* frame, sWORD code) {
  if (!CompiledErrorMethodInstalled(frame)) return false;
  RaiseCompiledLanguageError(frame, code);
  return true;
}
