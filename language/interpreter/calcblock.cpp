#include "language/interpreter/calcblock.h"

#include <cstring>
#include <memory>

#include "app/base/taskuser.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/VDBInterpreterContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzRuntimeErrorDialog.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;

std::atomic<uint32_t> gLanguageAttention{0};

namespace {

CurrentInterpreterContextProvider gContextProvider = nullptr;
TokenLineRenderer gLineRenderer = nullptr;

constexpr sWORD kProcessAborted = -1000;

// Dialogs are suppressed for a process that is ended, asked to abort or evaluating silently.
bool ProcessAllowsDialog() {
  taskuser* record = GetCurrentTaskUser();
  if (!record) return true;
  return !record->IsEnded() && !record->IsAbortRequested() && record->GetSilentEvaluationDepth() <= 0;
}

}  // namespace

calcblock::calcblock(IInterpreterContext* context, void* formContext, sLONG parameterCount, ValueCell* parameters)
    : fParameterCount(parameterCount), fParameters(parameters), fContext(context), fFormContext(formContext) {
  (void)fFlag;
}

namespace {
// The view of no context: its answers are those of an absent context.
IInterpreterContext* NoContextView() {
  static const std::unique_ptr<IInterpreterContext> view = NewDBInterpreterContext(nullptr);
  return view.get();
}
}  // namespace

calcblock::calcblock(VDBLanguageContext* context, void* formContext)
    : fParameterCount(0),
      fParameters(nullptr),
      fContext(context ? context->GetInterpreterView() : NoContextView()),
      fLanguageContext(context),
      fFormContext(formContext) {}

calcblock::~calcblock() = default;

sWORD calcblock::CheckPushedError() {
  if (nexa::VErrorContext::NoneHeld()) return 0;
  nexa::VTask* task = nexa::VTask::GetCurrent();
  if (task->GetLastError() == nexa::VE_OK) return 0;
  sWORD result = 0;
  bool handler = fContext && fContext->GetErrorHandlerFlag();
  if (!handler && ProcessAllowsDialog()) {
    ShowRuntimeErrorDialog(fContext ? fContext->GetErrorContext() : nullptr);
    if (fContext && fContext->IsAborting()) result = kProcessAborted;
  } else if (fContext) {
    result = fContext->CollectLastErrors();
  }
  task->FlushErrors();
  return result;
}

void calcblock::NoteUndefinedRead(Handle line, uint8_t scope, const uint8_t* name) {
  fUndefinedLine = line;
  fUndefinedScope = scope;
  std::memcpy(fUndefinedName, name, sizeof fUndefinedName);
}

nexa::VString calcblock::GetUndefinedRead() const {
  nexa::VString shown;
  if (!fUndefinedLine || fUndefinedLine != fCurrentLine || !fContext) return shown;
  // A value given since (by a command of the line) is not the cause.
  ValueCell value;
  if (fContext->GetVariable(fUndefinedScope, fUndefinedName, 0, &value, nullptr) && value.type != VT_UNDEFINED) return shown;
  nexa::VString name;
  MacStringToVString(fUndefinedName + 1, fUndefinedName[0], name);
  shown = nexa::VString(fUndefinedScope == 0 ? "$" : fUndefinedScope == 2 ? "<>" : "");
  return shown.AppendString(name);
}

bool IsWrongKindError(sWORD code) {
  switch (code) {
    case 7: case 8: case 15: case 32: case 54: case 55: case 64: return true;
    default: return false;
  }
}

void RaiseLanguageErrorAt(calcblock* block, sWORD code, sLONG position, const std::vector<nexa::uBYTE>* expectedKinds) {
  if (!block) return;
  nexa::VString text;
  RenderTokenLine(block->GetCurrentLine(), text);
  // A block running no token line runs compiled code: its context knows the line's text.
  if (!block->GetCurrentLine() && block->GetLanguageContext()) block->GetLanguageContext()->GetCurrentCodeText(text);
  auto* error = expectedKinds ? new VSyntaxErrorQz(code, text, position, *expectedKinds)
                              : new VSyntaxErrorQz(code, block->GetTableNumber(), text, position);
  if (IsWrongKindError(code))
    if (const nexa::VString name = block->GetUndefinedRead(); !name.IsEmpty()) error->SetUndefinedVariable(name);
  nexa::VTask::GetCurrent()->PushRetainedError(error);
  SetPendingLanguageErrorCode(block->CheckPushedError());
}

void RaiseLanguageError(calcblock* block, sWORD code) { RaiseLanguageErrorAt(block, code, -1); }

void SetCurrentInterpreterContextProvider(CurrentInterpreterContextProvider provider) { gContextProvider = provider; }

IInterpreterContext* GetCurrentInterpreterContext() { return gContextProvider ? gContextProvider() : nullptr; }

calcblock* GetCurrentCalcBlock() {
  taskuser* record = GetCurrentTaskUser();
  if (record && record->IsEnded()) return nullptr;
  IInterpreterContext* context = GetCurrentInterpreterContext();
  return context ? context->GetCurrentCalcblock() : nullptr;
}

void SetTokenLineRenderer(TokenLineRenderer renderer) { gLineRenderer = renderer; }

void RenderTokenLine(Handle line, nexa::VString& out) {
  out.Clear();
  if (line && gLineRenderer) gLineRenderer(line, out);
}
