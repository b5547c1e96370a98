#include "language/interpreter/qzMethodRunner.h"

#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/calcblock.h"
#include "runtime/VQzLegacyGlobals.h"

_qzMethodRunner::_qzMethodRunner() = default;

_qzMethodRunner::_qzMethodRunner(const nexa::VString& componentName) { SetComponentName(componentName); }

_qzMethodRunner::~_qzMethodRunner() = default;

void _qzMethodRunner::SetComponentName(const nexa::VString& name) {
  fComponentName.reset(name.IsEmpty() ? nullptr : new nexa::VString(name));
}

bool _qzMethodRunner::SetMethodName(const nexa::VString& name) {
  fDatabaseMethodKind = 0;
  fMethodName = name;
  IInterpreterContext* context = GetCurrentInterpreterContext();
  if (context && context->HasProjectMethod(name)) {
    fComponentName.reset();
    return true;
  }
  return false;
}

bool _qzMethodRunner::SetMethodNumber(nexa::uWORD kind) {
  fDatabaseMethodKind = kind;
  return false;
}

bool _qzMethodRunner::Run(VLanguageParameterList& parameters) {
  return RunIn(GetCurrentInterpreterContext(), parameters);
}

bool _qzMethodRunner::RunIn(IInterpreterContext* context, VLanguageParameterList& parameters) {
  if (!context || fDatabaseMethodKind != 0) return false;
  ValueCell result;
  result.type = VT_UNDEFINED;
  ValueCell* cells = parameters.GetCells();
  nexa::sLONG count = parameters.GetCount() > 0 ? parameters.GetCount() - 1 : 0;
  calcblock outer(context, nullptr);
  nexa::sWORD saved = GetPendingLanguageErrorCode();
  SetPendingLanguageErrorCode(0);
  nexa::sWORD code = context->CallProjectMethod(outer, fMethodName, count, cells ? cells : &result);
  bool ok = code == 0 && GetPendingLanguageErrorCode() == 0;
  SetPendingLanguageErrorCode(saved);
  ClearValueCell(&result);
  return ok;
}
