#include "language/interpreter/qzMethodRunner.h"

#include "app/base/taskuser.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/VDBInterpreterContext.h"
#include "language/interpreter/calcblock.h"
#include "runtime/VQzLegacyGlobals.h"

namespace {

// The context of the current process: the one the application installed, else the language
// context of the current process record.
IInterpreterContext* CurrentContext(std::unique_ptr<IInterpreterContext>& holder) {
  if (IInterpreterContext* context = GetCurrentInterpreterContext()) return context;
  taskuser* record = GetCurrentTaskUser();
  VDBLanguageContext* context = record ? record->GetLanguageContext() : nullptr;
  if (!context) return nullptr;
  holder = NewDBInterpreterContext(context);
  return holder.get();
}

}  // namespace

_qzMethodRunner::_qzMethodRunner() = default;

_qzMethodRunner::_qzMethodRunner(const nexa::VString& componentName) { SetComponentName(componentName); }

_qzMethodRunner::~_qzMethodRunner() = default;

void _qzMethodRunner::SetComponentName(const nexa::VString& name) {
  fComponentName.reset(name.IsEmpty() ? nullptr : new nexa::VString(name));
}

bool _qzMethodRunner::SetMethodName(const nexa::VString& name) {
  fDatabaseMethodKind = 0;
  fMethodName = name;
  std::unique_ptr<IInterpreterContext> holder;
  IInterpreterContext* context = CurrentContext(holder);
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
  std::unique_ptr<IInterpreterContext> holder;
  return RunIn(CurrentContext(holder), parameters);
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
