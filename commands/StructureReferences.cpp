#include "commands/StructureReferences.h"

#include "commands/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/TableProxyHelpers.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/interpreter/VQzPointer.h"
#include "language/values/VDataSource.h"
#include "legacy/compat/MacCharset.h"

using nexa::sLONG;
using nexa::sWORD;

bool ReadPointerParameter(const CommandCall& call, sLONG n, VariableReference* out) {
  ClearVariableReference(out);
  if (GetParameterType(call, n) != VT_POINTER) return GetPointerParameter(call, n, out);
  ValueCell value;
  if (!CopyParameterValue(call, n, &value)) return false;
  if (const VariableReference* reference = PointerReference(&value)) *out = *reference;
  ClearValueCell(&value);
  return true;
}

VDBQzTableProxy* GetCallTableProxy(const CommandCall& call, sLONG table) {
  VQzDatabase* database = GetCallDatabase(call);
  if (table < 1 || table > CountDatabaseTables(database)) return nullptr;
  return GetDatabaseTableProxy(database, table);
}

bool ResolveFieldPointer(const CommandCall& call, const VariableReference& pointer, VDBQzTableProxy** outProxy,
                         sLONG* outField) {
  *outProxy = nullptr;
  *outField = 0;
  if (pointer.isVariable) return false;
  VDBQzTableProxy* proxy = GetCallTableProxy(call, pointer.u.field.table);
  if (!proxy) return false;
  const sWORD field = pointer.u.field.field;
  if (field == 0) {
    *outProxy = proxy;
    return true;
  }
  if (pointer.u.field.pathLength == 0) {
    if (!FieldExists(proxy, field)) return false;
    *outProxy = proxy;
    *outField = field;
    return true;
  }
  // A subfield: one level below a subtable field.
  VDBQzTableProxy* subtable = pointer.u.field.pathLength == 1 ? GetSubtableProxyOfField(proxy, field) : nullptr;
  const sWORD subfield = pointer.u.field.path[0];
  if (!subtable || !FieldExists(subtable, subfield)) return false;
  *outProxy = subtable;
  *outField = subfield;
  return true;
}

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
