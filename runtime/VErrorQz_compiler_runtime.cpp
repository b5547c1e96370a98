#include "runtime/VErrorQz_compiler_runtime.h"

#include "app/base/VQzLocalizationManager.h"

VErrorQz_compiler_runtime::VErrorQz_compiler_runtime(nexa::sWORD code) : VErrorBase(MakeQzError(code)) {}

nexa::sLONG VErrorQz_compiler_runtime::GetRuntimeErrorNumber() const {
  return kFirstCode - nexa::sWORD(nexa::ErrorCode(GetError()));
}

void VErrorQz_compiler_runtime::GetErrorDescription(nexa::VString& out) const {
  GetIndexedStringOrRef(kTextList, GetRuntimeErrorNumber(), out);
}

void VErrorQz_compiler_runtime::GetActionDescription(nexa::VString& out) const { out.Clear(); }
