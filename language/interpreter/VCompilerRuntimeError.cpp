#include "language/interpreter/VCompilerRuntimeError.h"

#include "language/interpreter/ICompiledCodeDatabase.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VTask.h"

VCompilerRuntimeError::VCompilerRuntimeError(ICompiledCodeDatabase* database, nexa::sLONG code)
    : VErrorBase(nexa::MakeVError(kCompiledCodeComponent, code)), fDatabase(database) {
  if (database) {
    nexa::VString name;
    database->GetName(name);
    SetParameter("db_name", name);
  }
}

void VCompilerRuntimeError::SetRequiredComponentName(const nexa::VString& name) {
  SetParameter("required_component_name", name);
}

void VCompilerRuntimeError::SetRequiredMethodName(const uint8_t* pstring) {
  nexa::VString name;
  if (pstring) MacStringToVString(pstring + 1, pstring[0], name);
  SetParameter("required_method_name", name);
}

VCompilerRuntimeError* MakeCompiledCodeError(ICompiledCodeDatabase* database, nexa::sLONG code) {
  return new VCompilerRuntimeError(database, code);
}

VCompilerRuntimeError* PushCompiledCodeError(ICompiledCodeDatabase* database, nexa::sLONG code) {
  VCompilerRuntimeError* error = MakeCompiledCodeError(database, code);
  nexa::VTask::GetCurrent()->PushRetainedError(error);
  return error;
}
