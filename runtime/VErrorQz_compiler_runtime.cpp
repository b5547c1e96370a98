#include "runtime/VErrorQz_compiler_runtime.h"

#include "runtime/QzStringLists.h"

using nexa::sLONG;
using nexa::sWORD;

VErrorQz_compiler_runtime::VErrorQz_compiler_runtime(sLONG n)
    : VErrorBase(MakeQzError(sWORD(kCompiledRuntimeErrorBase - n))) {}

sLONG VErrorQz_compiler_runtime::GetRuntimeErrorNumber() const {
  return kCompiledRuntimeErrorBase - sWORD(nexa::ErrorCode(GetError()));
}

void VErrorQz_compiler_runtime::GetErrorDescription(nexa::VString& out) const {
  out.Clear();
  if (!LookupIndexedString(out, kCompiledRuntimeErrorList, GetRuntimeErrorNumber())) VErrorBase::GetErrorDescription(out);
}
