#include "commands/StructureReferences.h"

#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "language/interpreter/VQzPointer.h"
#include "language/values/VDataSource.h"
#include "legacy/compat/MacCharset.h"

using nexa::sLONG;
using nexa::sWORD;

void MakeFieldPointer(sWORD table, sWORD field, sWORD subfield, VariableReference* out) {
  VQzPointer pointer(table, field, subfield > 0 ? 1 : 0, subfield > 0 ? &subfield : nullptr);
  *out = pointer.GetReference();
}

bool SetLegacyStringParameter(const CommandCall& call, sLONG n, const nexa::VString& text) {
  uint8_t legacy[256];
  VStringToMacString(text, legacy, sizeof legacy);
  DataSourceRef source(IsReferenceParameter(call, n) ? GetParameterDataSource(call, n, false) : nullptr);
  if (!source) {
    RaiseCallError(kCmdErrNotAssignable, call);
    return false;
  }
  return RaiseCommandError(call.block, source->SetPString(legacy), VT_STRING, true);
}
