#include "commands/DatabaseParameters.h"

#include <cstdlib>
#include <cstring>

#include "language/interpreter/CommandParameters.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VQuerySettings.h"
#include "database/VSortLines.h"
#include "language/interpreter/Statements.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueCell.h"
#include "language/values/VariableReference.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr uint8_t kOperatorEntry = 0;
constexpr sLONG kMaxSortLines = 30;
constexpr uint8_t kAscending = 1;
constexpr uint8_t kDescending = 0;

bool DatabaseParameterInRange(const CommandCall& call, sLONG n) { return call.parameters && n >= 1 && n <= call.parameterCount; }

// The table/field entry at N, or null.
const uint8_t* FieldEntry(const CommandCall& call, sLONG n) {
  if (!DatabaseParameterInRange(call, n)) return nullptr;
  const uint8_t* entry = GetCommandReferenceParameter(call, n);
  return entry && entry[0] == kReferenceField ? entry : nullptr;
}

// The symbol code of the operator entry at N, 0 when it is none.
uint8_t SymbolAt(const CommandCall& call, sLONG n) {
  if (!DatabaseParameterInRange(call, n)) return 0;
  const uint8_t* entry = GetCommandReferenceParameter(call, n);
  return entry && entry[0] == kOperatorEntry ? entry[2] : 0;
}

sLONG DefaultTable(const CommandCall& call) {
  VDBLanguageContext* context = GetCallLanguageContext(call);
  if (context) return context->GetDefaultTable();
  return call.block ? call.block->GetTableNumber() : 0;
}

bool IsValidTable(const CommandCall& call, sLONG table) { return GetCallTableProxy(call, table) != nullptr; }

// The field entry resolved: the default table stands for table 0, subtable paths are followed.
bool ResolveEntry(const CommandCall& call, const uint8_t* entry, VDBQzTableProxy** outProxy, sLONG* outField) {
  VFieldToken token = VFieldToken::Read(entry);
  VDBQzTableProxy* defaultProxy = token.table == 0 ? GetCallTableProxy(call, DefaultTable(call)) : nullptr;
  return ResolveFieldReference(token, defaultProxy, outProxy, outField);
}

bool TextIs(const VString& text, const char* ascii) { return text.EqualToStringRaw(VString(ascii)); }

}  // namespace

// --- symbols, comparisons and conjunctions ----------------------------------------------------

bool IsTextParameter(const CommandCall& call, sLONG n) { return IsTextValueType(GetParameterType(call, n)); }

bool IsSymbolParameter(const CommandCall& call, sLONG n, uint8_t symbol) {
  return symbol != 0 && SymbolAt(call, n) == symbol;
}

sLONG ReadConjunctionParameter(const CommandCall& call, sLONG n, sLONG* outCode) {
  switch (SymbolAt(call, n)) {
    case kSymbolAnd: *outCode = 1; return n + 1;
    case kSymbolOr: *outCode = 2; return n + 1;
    case kSymbolHash: *outCode = 3; return n + 1;
    default: return n;
  }
}

sLONG ReadComparisonParameter(const CommandCall& call, sLONG n, sLONG* outCode) {
  if (uint8_t symbol = SymbolAt(call, n)) {
    switch (symbol) {
      case kSymbolLess: *outCode = kCompareLess; break;
      case kSymbolGreater: *outCode = kCompareGreater; break;
      case kSymbolHash: *outCode = kCompareNotEqual; break;
      case kSymbolLessOrEqual: *outCode = kCompareLessOrEqual; break;
      case kSymbolGreaterOrEqual: *outCode = kCompareGreaterOrEqual; break;
      case kSymbolPercent: *outCode = kCompareKeyword; break;
      default: *outCode = kCompareEqual; break;
    }
    return n + 1;
  }
  VString text;
  GetTextParameter(call, n, text);
  // The two-character texts first, so that ">=" is not taken for ">".
  if (TextIs(text, "#")) {
    *outCode = kCompareNotEqual;
  } else if (TextIs(text, ">=")) {
    *outCode = kCompareGreaterOrEqual;
  } else if (TextIs(text, "<=")) {
    *outCode = kCompareLessOrEqual;
  } else if (TextIs(text, ">")) {
    *outCode = kCompareGreater;
  } else if (TextIs(text, "<")) {
    *outCode = kCompareLess;
  } else if (TextIs(text, "%")) {
    *outCode = kCompareKeyword;
  } else {
    *outCode = kCompareEqual;
  }
  return n + 1;
}

bool CheckWriteResult(const CommandCall& call, uint8_t expectedType, sWORD code) {
  return code == 0 || RaiseCommandError(call.block, code, expectedType, true);
}

bool CheckReadResult(const CommandCall& call, uint8_t expectedType, sWORD code) {
  return code == 0 || RaiseCommandError(call.block, code, expectedType, false);
}

void* ResizePointerBlock(void* block, size_t newSize) {
  if (newSize == 0) newSize = 1;
  return std::realloc(block, newSize);
}

// --- the calling process ----------------------------------------------------------------------

VDBLanguageContext* GetCallLanguageContext(const CommandCall& call) {
  return call.block ? call.block->GetLanguageContext() : nullptr;
}

VDBBaseContext* GetCallBaseContext(const CommandCall& call) {
  VDBLanguageContext* context = GetCallLanguageContext(call);
  return context ? context->GetBaseContext() : nullptr;
}

VQzDatabase* GetCallDatabase(const CommandCall& call) {
  VDBBaseContext* base = GetCallBaseContext(call);
  return base ? base->GetDatabase() : nullptr;
}

VDBTableContext* TableContextForNumber(const CommandCall& call, sLONG table) {
  VDBBaseContext* base = GetCallBaseContext(call);
  if (!base || table < 1) return nullptr;
  return base->GetTableContextByNumber(table, true);
}

VDBTableContext* TableContextForProxy(const CommandCall& call, VDBQzTableProxy* proxy) {
  VDBBaseContext* base = GetCallBaseContext(call);
  return base && proxy ? base->GetTableContext(proxy, true) : nullptr;
}

VDBTableContext* TableContextForCallProxy(const CommandCall& call, VDBQzTableProxy* proxy) {
  return TableContextForProxy(call, proxy);
}

VQuerySettings* GetDefaultQuerySettings(const CommandCall& call) {
  VDBBaseContext* base = GetCallBaseContext(call);
  return base ? &base->GetDefaultQuerySettings() : nullptr;
}

// --- tables and fields ------------------------------------------------------------------------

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

sLONG ReadTableParameter(const CommandCall& call, sLONG n, sLONG* outTable, bool required) {
  *outTable = 0;
  sLONG next = n;
  const uint8_t* entry = FieldEntry(call, n);
  const VFieldToken token = entry ? VFieldToken::Read(entry) : VFieldToken();
  if (entry && token.field == 0) {
    *outTable = token.table == 0 ? DefaultTable(call) : token.table;
    next = n + 1;
  } else {
    *outTable = DefaultTable(call);
  }
  if (!IsValidTable(call, *outTable)) {
    *outTable = 0;
    if (required) RaiseCallError(kCmdErrNoTable, call);
  }
  return next;
}

sLONG ReadTableProxyParameter(const CommandCall& call, sLONG n, VDBQzTableProxy** outProxy, bool required) {
  *outProxy = nullptr;
  const uint8_t* entry = FieldEntry(call, n);
  if (entry && VFieldToken::Read(entry).field != 0) {
    VDBQzTableProxy* proxy = nullptr;
    sLONG field = 0;
    if (!ResolveEntry(call, entry, &proxy, &field) || !IsSubtableField(proxy, field)) {
      RaiseCallError(kCmdErrNotATable, call);
      return n + 1;
    }
    *outProxy = GetSubtableProxyOfField(proxy, field);
    return n + 1;
  }
  sLONG table = 0;
  sLONG next = ReadTableParameter(call, n, &table, required);
  if (table) *outProxy = GetCallTableProxy(call, table);
  return next;
}

bool ReadTableReferenceParameter(const CommandCall& call, sLONG n, sLONG* outTable, bool required) {
  *outTable = 0;
  const uint8_t* entry = FieldEntry(call, n);
  const VFieldToken token = entry ? VFieldToken::Read(entry) : VFieldToken();
  if (entry && token.field == 0) {
    sLONG table = token.table == 0 ? DefaultTable(call) : token.table;
    if (IsValidTable(call, table)) {
      *outTable = table;
      return true;
    }
  }
  if (required) RaiseCallError(kCmdErrNotATableReference, call);
  return false;
}

bool ReadFieldReferenceParameter(const CommandCall& call, sLONG n, VDBQzTableProxy** outProxy, sLONG* outField,
                                 bool required) {
  *outProxy = nullptr;
  *outField = 0;
  const uint8_t* entry = FieldEntry(call, n);
  if (entry && VFieldToken::Read(entry).field != 0 && ResolveEntry(call, entry, outProxy, outField) &&
      *outField != 0 && FieldExists(*outProxy, *outField))
    return true;
  *outProxy = nullptr;
  *outField = 0;
  if (required) RaiseCallError(kCmdErrNotAField, call);
  return false;
}

bool ReadFieldReferenceOptional(const CommandCall& call, sLONG n, VDBQzTableProxy** outProxy, sLONG* outField,
                                bool required) {
  *outProxy = nullptr;
  *outField = 0;
  const uint8_t* entry = FieldEntry(call, n);
  if (entry && ResolveEntry(call, entry, outProxy, outField) &&
      (*outField == 0 || FieldExists(*outProxy, *outField)))
    return true;
  *outProxy = nullptr;
  *outField = 0;
  if (required) RaiseCallError(kCmdErrNoTable, call);
  return false;
}

namespace {

bool ReadCheckedWord(const CommandCall& call, sLONG n, sLONG* out) {
  sLONG value = GetLongParameter(call, n);
  if (value < -32768 || value > 32767) {
    RaiseCallError(kCmdErrOutOfRange, call);
    return false;
  }
  *out = value;
  return true;
}

}  // namespace

sLONG ReadFieldNumbersOrPointer(const CommandCall& call, sLONG n, VDBQzTableProxy** outProxy, sLONG* outField) {
  *outProxy = nullptr;
  *outField = 0;
  if (GetParameterType(call, n) == VT_POINTER) {
    VariableReference pointer;
    if (ReadPointerParameter(call, n, &pointer)) ResolveFieldPointer(call, pointer, outProxy, outField);
    return n + 1;
  }
  sLONG table = 0, field = 0;
  if (!ReadCheckedWord(call, n, &table) || !ReadCheckedWord(call, n + 1, &field)) return n + 2;
  *outProxy = GetCallTableProxy(call, table);
  *outField = *outProxy ? field : 0;
  return n + 2;
}

sLONG ReadTableNumberOrPointer(const CommandCall& call, sLONG n, VDBQzTableProxy** outProxy) {
  *outProxy = nullptr;
  sLONG table = 0;
  if (GetParameterType(call, n) == VT_POINTER) {
    VariableReference pointer;
    if (ReadPointerParameter(call, n, &pointer) && !pointer.isVariable) table = pointer.u.field.table;
  } else if (!ReadCheckedWord(call, n, &table)) {
    return n + 1;
  }
  *outProxy = GetCallTableProxy(call, table);
  return n + 1;
}

uint8_t ReadSortDirection(const CommandCall& call, sLONG* n, uint8_t fallback) {
  switch (SymbolAt(call, *n)) {
    case kSymbolLess: ++*n; return kDescending;
    case kSymbolGreater: ++*n; return kAscending;
    default: return fallback;
  }
}

bool ReadSortCriteria(const CommandCall& call, sLONG first, VSortLines* lines, bool* outStar) {
  *outStar = false;
  sLONG n = first;
  while (n <= call.parameterCount) {
    if (IsStarParameter(call, n) && n == call.parameterCount) {
      *outStar = true;
      break;
    }
    VDBQzTableProxy* proxy = nullptr;
    sLONG field = 0;
    if (!ReadFieldReferenceParameter(call, n, &proxy, &field, true)) return false;
    ++n;
    const uint8_t direction = ReadSortDirection(call, &n, kAscending);
    if (lines->CountLines() >= kMaxSortLines) {
      RaiseCallError(kCmdErrTooManySortLevels, call);
      return false;
    }
    if (!lines->AddField(proxy, sWORD(field), direction, lines->CountLines() + 1)) {
      RaiseCallError(kCmdErrFieldRefused, call);
      return false;
    }
  }
  return true;
}

// --- optional values --------------------------------------------------------------------------

bool ReadOptionalBooleanParameter(const CommandCall& call, sLONG n, bool* outValue) {
  if (!DatabaseParameterInRange(call, n)) return false;
  uint8_t type = GetParameterType(call, n);
  if (type == VT_BOOLEAN || IsNumericValueType(type)) *outValue = GetBooleanParameter(call, n);
  return true;
}

bool ReadOptionalWordParameter(const CommandCall& call, sLONG n, sWORD* outValue) {
  if (!DatabaseParameterInRange(call, n) || !IsNumericParameter(call, n)) return false;
  sLONG value = 0;
  if (!ReadCheckedWord(call, n, &value)) return false;
  *outValue = sWORD(value);
  return true;
}

bool ReadOptionalLongParameter(const CommandCall& call, sLONG n, sLONG* outValue) {
  if (!DatabaseParameterInRange(call, n)) return false;
  *outValue = GetLongParameter(call, n);
  return true;
}

bool IsNumericParameter(const CommandCall& call, sLONG n) { return IsNumericValueType(GetParameterType(call, n)); }

// --- checks ------------------------------------------------------------------------------------

// Nothing forbids record editing or a command in a process of this program yet: the server-side
// and trigger restrictions join these checks when those processes exist.
bool CheckRecordEditingAllowed(const CommandCall&) { return true; }

bool CheckCommandAvailable(const CommandCall&) { return true; }
