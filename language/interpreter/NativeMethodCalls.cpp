#include "language/interpreter/NativeMethodCalls.h"

#include <vector>

#include "language/interpreter/CommandCall.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {
NativeMethodFinder gFinder = nullptr;
}  // namespace

void SetNativeMethodFinder(NativeMethodFinder finder) { gFinder = finder; }

bool HasNativeMethod(IQzLanguageDatabase* database, const nexa::VString& name) {
  return gFinder && database && gFinder(database, name);
}

bool CallNativeMethod(IQzLanguageDatabase* database, calcblock& caller, const nexa::VString& name, sLONG count,
                      ValueCell* cells, sWORD* outError) {
  const NativeMethodRoutine routine = gFinder && database ? gFinder(database, name) : nullptr;
  if (!routine) return false;
  // The parameters are values already computed: the routine reads them as a command's values.
  std::vector<void*> parameters(size_t(count > 0 ? count : 0));
  for (sLONG i = 1; i <= count; ++i) {
    cells[i].marker = kCommandValueMarker;
    parameters[size_t(i - 1)] = &cells[i];
  }
  CommandCall call;
  call.result = &cells[0];
  call.block = &caller;
  call.parameters = parameters.empty() ? nullptr : parameters.data();
  call.parameterCount = count;
  routine(&call);
  for (sLONG i = 1; i <= count; ++i) cells[i].marker = 0;
  *outError = GetPendingLanguageErrorCode();
  return true;
}
