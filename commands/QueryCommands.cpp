// Searches of the calling process: query lines built from the parameters (kept with the table
// until a call without "*" runs them), searches by text and with an array, the search of one
// value in a field, distinct values and index scans.
#include <fstream>
#include <sstream>

#include "commands/CallQuerySettings.h"
#include "commands/DatabaseParameters.h"
#include "commands/DocumentParameters.h"
#include "commands/QueryCommandList.h"
#include "data/QueryFiles.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/values/QzLanguageHooks.h"
#include "language/values/VariableReference.h"
#include "platform/fundus/VJSONImporter.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/FieldQueryValueType.h"
#include "ui/dialogs/QueryEditorDialog.h"
#include "database/EngineQueryBuilder.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "platform/storex/CDBQzField.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

struct StValueCell {
  ValueCell cell{};
  StValueCell() { cell.type = VT_UNDEFINED; }
  ~StValueCell() { ClearValueCell(&cell); }
  StValueCell(const StValueCell&) = delete;
  StValueCell& operator=(const StValueCell&) = delete;
};

// The value of parameter N as an engine value for the field; false when it cannot be one.
bool ReadQueryValue(const CommandCall& call, sLONG n, VDBQzTableProxy* table, sLONG field, nexa::DBQzValue* out) {
  StValueCell given, converted;
  if (!CopyParameterValue(call, n, &given.cell)) return false;
  if (!ConvertToFieldQueryValue(GetCallLanguageContext(call), table, field, &given.cell, &converted.cell)) return false;
  nexa::VRefPtr<nexa::CDBQzField> engineField = table ? table->RetainField(field) : nullptr;
  return engineField && ValueCellToEngineValue(&converted.cell, engineField->GetKind(), *out);
}

// Whether an array of that kind holds values of a field of that type.
bool ArrayMatchesField(uint8_t arrayType, uint8_t fieldType) {
  switch (arrayType) {
    case VT_ARRAY_REAL: return fieldType == kQzType_Real || fieldType == kQzType_Float;
    case VT_ARRAY_INTEGER: return fieldType == kQzType_Integer;
    case VT_ARRAY_LONGINT: return fieldType == kQzType_Longint || fieldType == kQzType_Time;
    case VT_ARRAY_DATE: return fieldType == kQzType_Date;
    case VT_ARRAY_TEXT:
    case VT_ARRAY_STRING:
    case VT_ARRAY_UNITEXT: return fieldType == kQzType_Alpha || fieldType == kQzType_Text;
    case VT_ARRAY_BOOLEAN: return fieldType == kQzType_Boolean;
    case VT_ARRAY_LONG8: return fieldType == kQzType_Integer64;
    default: return false;
  }
}

// Runs the table's pending query lines with the defaults; the editor asks for lines when none
// wait. The lines are used up whatever the outcome.
bool RunPendingQuery(const CommandCall& call, VDBTableContext* context, nexa::uBYTE searchIn) {
  VQuerySettings local;
  VQuerySettings& settings = DefaultQuerySettingsOrLocal(call, local);
  VQueryLines& lines = context->GetQueryLines(0);
  bool done = false;
  {
    StDefaultSearchIn scope(settings, searchIn);
    bool run = lines.CountLines() > 0 || lines.GetFormula() ||
               RunQueryEditor(context->GetTableProxy(), lines, settings, 0, 0);
    if (run) done = context->QueryByFormula(GetCallLanguageContext(call), &lines, &settings);
  }
  lines.Clear();
  return done;
}

}  // namespace

// Query (selector 0) and query in selection (1): table; optional conjunction; field; comparison;
// value; optional "*" that keeps the line for the next call.
void Command_277(CommandCall& call, sLONG selector) {
  sLONG table = 0;
  sLONG n = ReadTableParameter(call, 1, &table, true);
  VDBTableContext* context = table > 0 ? TableContextForNumber(call, table) : nullptr;
  if (!context) {
    SetOKVariable(call, false);
    return;
  }
  sLONG conjunction = 1;
  n = ReadConjunctionParameter(call, n, &conjunction);
  if (n <= call.parameterCount) {
    VDBQzTableProxy* proxy = nullptr;
    sLONG field = 0;
    if (!ReadFieldReferenceParameter(call, n, &proxy, &field, true)) {
      SetOKVariable(call, false);
      return;
    }
    sLONG comparison = kCompareEqual;
    n = ReadComparisonParameter(call, n + 1, &comparison);
    nexa::DBQzValue value;
    if (!ReadQueryValue(call, n, proxy, field, &value)) {
      RaiseCallError(kCmdErrWrongKind, call);
      SetOKVariable(call, false);
      return;
    }
    context->GetQueryLines(0).AddLine(proxy, nexa::sWORD(field), comparison, conjunction, value);
    if (call.parameterCount > n && IsStarParameter(call, call.parameterCount)) {
      SetOKVariable(call, true);
      return;
    }
  }
  SetOKVariable(call, RunPendingQuery(call, context, selector ? kSearchIn_Selection : kSearchIn_Table));
}

// Query by text: table; the query as text.
void Command_1102(CommandCall& call, sLONG) {
  sLONG table = 0;
  sLONG n = ReadTableParameter(call, 1, &table, true);
  VDBTableContext* context = table > 0 ? TableContextForNumber(call, table) : nullptr;
  nexa::VString text;
  if (!context || !GetTextParameter(call, n, text)) {
    SetOKVariable(call, false);
    return;
  }
  VQuerySettings local;
  VQuerySettings& settings = DefaultQuerySettingsOrLocal(call, local);
  bool done;
  {
    StDefaultSearchIn scope(settings, kSearchIn_Table);
    done = context->QueryByText(GetCallLanguageContext(call), text, &settings, 0, 0);
  }
  SetOKVariable(call, done);
}

// Query with array (selector 0) and its search in the selection (1): field; array of values.
void Command_644(CommandCall& call, sLONG selector) {
  VDBQzTableProxy* proxy = nullptr;
  sLONG field = 0;
  if (!ReadFieldReferenceParameter(call, 1, &proxy, &field, true)) return;
  DataSourceRef source(GetParameterDataSource(call, 2, false));
  uint8_t arrayType = source ? source->GetValueType(nullptr) : uint8_t(VT_UNDEFINED);
  if (!ArrayMatchesField(arrayType, GetFieldValueType(proxy, field, nullptr, 0))) {
    RaiseCallError(kCmdErrWrongKind, call);
    return;
  }
  VDBTableContext* context = TableContextForProxy(call, proxy);
  if (!context) return;
  VQuerySettings settings;
  CopyDefaultQuerySettings(call, settings);
  if (selector) {
    settings.IncrementChangeCount();
    settings.SetSearchIn(kSearchIn_Selection);
  }
  VDataSource_array array(source.fSource);
  if (arrayType == VT_ARRAY_LONGINT && GetFieldValueType(proxy, field, nullptr, 0) == kQzType_Time) {
    // The numbers are seconds, as a time's are: searched as times.
    VDataSource_array times(VT_ARRAY_TIME, array.GetCount());
    for (sLONG i = 1; i <= array.GetCount(); ++i) {
      sLONG seconds = 0;
      array.GetLongElement(i, &seconds);
      times.SetLongElement(i, seconds);
    }
    SetOKVariable(call, context->QueryWithArray(GetCallLanguageContext(call), field, &times, &settings));
    return;
  }
  SetOKVariable(call, context->QueryWithArray(GetCallLanguageContext(call), field, &array, &settings));
}

// Find in field: field; variable holding the value. The record number found, -1 for none; a
// text found takes the record's spelling.
void Command_653(CommandCall& call, sLONG) {
  sLONG found = -1;
  VDBQzTableProxy* proxy = nullptr;
  sLONG field = 0;
  VDBTableContext* context = nullptr;
  if (ReadFieldReferenceParameter(call, 1, &proxy, &field, true)) context = TableContextForProxy(call, proxy);
  DataSourceRef source(context ? GetParameterDataSource(call, 2, false) : nullptr);
  if (source) {
    ValueCell given{};  // borrowed from the data source
    StValueCell wanted, stored;
    sWORD code = source->GetValue(&given);
    if (code != 0) {
      RaiseCommandError(call.block, code, VT_UNDEFINED);
    } else if (!ConvertToFieldQueryValue(GetCallLanguageContext(call), proxy, field, &given, &wanted.cell)) {
      RaiseCallError(kCmdErrFieldRefused, call);
    } else {
      context->FindInField(field, &wanted.cell, false, &stored.cell, &found);
      if (found != -1 && IsTextValueType(wanted.cell.type) && IsTextValueType(stored.cell.type)) {
        code = source->SetValue(&stored.cell, kDataSourceConvert);
        RaiseCommandError(call.block, code, wanted.cell.type, true);
      }
    }
  }
  SetLongResult(call, found);
}

// Distinct values: field; array that receives them.
void Command_339(CommandCall& call, sLONG) {
  VDBQzTableProxy* proxy = nullptr;
  sLONG field = 0;
  if (!ReadFieldReferenceParameter(call, 1, &proxy, &field, true)) return;
  if (proxy->GetParent() && !IsFieldIndexReachable(proxy, field)) {
    RaiseCallError(kCmdErrNoIndex, call);
    return;
  }
  if (GetFieldValueType(proxy, field, nullptr, 0) == kQzType_Blob) {
    RaiseCallError(kCmdErrBadPosition, call);
    return;
  }
  VDBTableContext* context = TableContextForProxy(call, proxy);
  DataSourceRef source(context ? GetParameterDataSource(call, 2, false) : nullptr);
  if (!source) return;
  sWORD length = 0;
  uint8_t type = GetFieldQueryValueType(GetCallLanguageContext(call), proxy, field, &length);
  if (type == VT_FIXED_STRING || type == VT_PICTURE_OLD) type = VT_UNITEXT;
  VDataSource_array_link array(&call, source.fSource);
  if (!PrepareArrayForType(&array, call.block, type, length, IsUnicodeCall(call))) return;
  SetOKVariable(call, context->DistinctValues(field, &array));
}

// Scan index: field; number of records; optional "<" for the highest values first.
void Command_350(CommandCall& call, sLONG) {
  VDBQzTableProxy* proxy = nullptr;
  sLONG field = 0;
  if (!ReadFieldReferenceParameter(call, 1, &proxy, &field, true)) return;
  sLONG count = GetLongParameter(call, 2);
  VDBTableContext* context = TableContextForProxy(call, proxy);
  if (!context) return;
  VQuerySettings settings;
  FreshQuerySettings(call, settings);
  settings.SetRecordLimit(count);
  bool descending = IsSymbolParameter(call, 3, kSymbolLess);
  SetOKVariable(call, context->ScanIndex(GetCallLanguageContext(call), field, descending, &settings));
}

// --- the native methods of the query dialog --------------------------------------------------

namespace {

// Whether a query line's table (0: the main one) and field exist, so that its value is read.
bool QueryLineFieldExists(nexa::sWORD table, nexa::sWORD field) {
  if (table < 1 || table > CountTables()) return false;
  VDBQzTableProxy* proxy = GetTableProxy(table);
  return proxy && (field == 0 || FieldExists(proxy, field));
}

// "C_CONVERT_QUERY"(path; ->object; main table) -> 1: the saved-query object of a legacy query
// file, or the root object of a JSON file, into the object the pointer names (nothing when
// neither reads).
void ConvertQueryNativeMethod(void* record) {
  CommandCall& call = *static_cast<CommandCall*>(record);
  nexa::VString text;
  GetTextParameter(call, 1, text);
  VariableReference target;
  const bool hasTarget = GetPointerParameter(call, 2, &target);
  const sLONG mainTable = GetLongParameter(call, 3);
  if (IsLanguageErrorPending()) return;
  SetLongResult(call, 1);
  nexa::VFilePath path;
  if (!hasTarget || !ResolvePath(call, text, path)) return;
  std::ifstream in(path.GetPosixPathUTF8(), std::ios::binary);
  if (!in) return;
  std::stringstream bytes;
  bytes << in.rdbuf();
  bool notLegacy = false;
  nexa::VRefPtr<nexa::VJSONObject> object =
      ConvertLegacyQueryFile(bytes.str(), sWORD(mainTable), QueryLineFieldExists, &notLegacy);
  if (!object && notLegacy) {
    nexa::VJSONValue root;
    if (nexa::VJSONImporter::ParseString(nexa::VString(bytes.str()), root) == nexa::VE_OK && root.IsObject())
      object = nexa::VRefPtr<nexa::VJSONObject>(root.GetObject());
  }
  if (!object) return;
  nexa::VRefPtr<VDataSource> source =
      nexa::VRefPtr<VDataSource>::Adopt(NewFieldOrVariableDataSource(GetCallLanguageContext(call), &target));
  if (source) source->SetObject(object.Get());
}

// The query form's methods read old query files while it is open.
[[maybe_unused]] const bool kConvertQueryOffered =
    (OfferQueryFormNativeMethod("C_CONVERT_QUERY", &ConvertQueryNativeMethod), true);

}  // namespace

void RegisterQueryNativeMethods(VQzDatabase& database) {
  database.RegisterNativeMethod(nexa::VString("C_CONVERT_QUERY"), &ConvertQueryNativeMethod);
}
