// Conversions between table and field numbers and pointers, their names and field counts, and
// the checks of table and field numbers.
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/StructureReferences.h"
#include "database/TableProxyHelpers.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

// Selectors of Command_252 and Command_253.
enum : sLONG {
  kTableReference = 1,  // 252
  kFieldCount = 2,      // 255
  kTableName = 3,       // 256
  kFieldReference = 1,  // 253
  kFieldName = 2,       // 257
};

constexpr sLONG kLargestNumber = 32767;

bool IsNumberInRange(sLONG number) { return number >= 1 && number <= kLargestNumber; }

}  // namespace

void Command_252(CommandCall& call, sLONG selector) {
  VDBQzTableProxy* proxy = nullptr;
  const bool numeric = IsNumericParameter(call, 1);
  if (numeric) {
    proxy = GetCallTableProxy(call, GetLongParameter(call, 1));
    if (GetPendingLanguageErrorCode()) return;
    if (!proxy) {
      RaiseCallError(kCmdErrOutOfRange, call);
      return;
    }
  } else {
    VariableReference pointer;
    if (!ReadPointerParameter(call, 1, &pointer) || pointer.isVariable) return;
    proxy = GetCallTableProxy(call, pointer.u.field.table);
    if (!proxy) {
      RaiseCallError(kCmdErrNotATableReference, call);
      return;
    }
  }
  switch (selector) {
    case kTableReference:
      if (numeric) {
        VariableReference pointer;
        MakeFieldPointer(GetTableNumber(proxy), 0, 0, &pointer);
        SetPointerResult(call, pointer);
      } else {
        SetLongResult(call, GetTableNumber(proxy));
      }
      break;
    case kFieldCount: SetLongResult(call, CountFields(proxy)); break;
    case kTableName: {
      VString name;
      GetTableName(proxy, name);
      SetTextResult(call, name);
      break;
    }
    default: break;
  }
}

void Command_253(CommandCall& call, sLONG selector) {
  if (GetParameterType(call, 1) == VT_POINTER) {
    VariableReference pointer;
    VDBQzTableProxy* proxy = nullptr;
    sLONG field = 0;
    const bool resolved = ReadPointerParameter(call, 1, &pointer) && ResolveFieldPointer(call, pointer, &proxy, &field);
    if (selector == kFieldReference) {
      // A subfield answers its subtable field in the parent table.
      if (resolved) SetLongResult(call, pointer.u.field.field);
    } else {
      VString name;
      if (resolved && field != 0) GetFieldName(proxy, field, name);
      SetTextResult(call, name);
    }
    return;
  }

  const sLONG table = GetLongParameter(call, 1);
  const sLONG field = GetLongParameter(call, 2);
  sWORD subfield = 0;
  const bool hasSubfield = ReadOptionalWordParameter(call, 3, &subfield);
  if (GetPendingLanguageErrorCode()) return;
  VDBQzTableProxy* proxy = GetCallTableProxy(call, table);
  if (!proxy || field < 1 || field > CountFields(proxy)) {
    RaiseCallError(kCmdErrOutOfRange, call);
    return;
  }
  VDBQzTableProxy* subtable = nullptr;
  if (hasSubfield && subfield != 0) {
    subtable = IsSubtableField(proxy, field) ? GetSubtableProxy(proxy, field) : nullptr;
    if (!subtable || !FieldExists(subtable, subfield)) {
      RaiseCallError(kCmdErrOutOfRange, call);
      return;
    }
  }
  if (selector == kFieldReference) {
    VariableReference pointer;
    MakeFieldPointer(sWORD(table), sWORD(field), subtable ? subfield : 0, &pointer);
    SetPointerResult(call, pointer);
  } else {
    VString name;
    if (subtable)
      GetFieldName(subtable, subfield, name);
    else
      GetFieldName(proxy, field, name);
    SetTextResult(call, name);
  }
}

void Command_999(CommandCall& call, sLONG) {
  const sLONG table = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode()) return;
  VDBQzTableProxy* proxy = IsNumberInRange(table) ? GetCallTableProxy(call, table) : nullptr;
  SetBooleanResult(call, proxy && !proxy->IsTrashed());
}

void Command_1000(CommandCall& call, sLONG) {
  VDBQzTableProxy* proxy = nullptr;
  if (IsNumericParameter(call, 1)) {
    const sLONG table = GetLongParameter(call, 1);
    proxy = IsNumberInRange(table) ? GetCallTableProxy(call, table) : nullptr;
    if (proxy && proxy->IsTrashed()) proxy = nullptr;
  } else {
    // A pointer names a table whatever its state.
    VariableReference pointer;
    if (ReadPointerParameter(call, 1, &pointer) && !pointer.isVariable)
      proxy = GetCallTableProxy(call, pointer.u.field.table);
  }
  const sLONG field = GetLongParameter(call, 2);
  if (GetPendingLanguageErrorCode()) return;
  SetBooleanResult(call, proxy && IsNumberInRange(field) && FieldExists(proxy, field));
}
