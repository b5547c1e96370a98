// Selections of the calling process: a record by number or by place, the read-only state of the
// tables, values between the selection and arrays (pairs kept by the process until a call
// without "*" runs them), and the selection as JSON and back.
#include <algorithm>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "language/values/VJSONObject_pointer.h"
#include "language/values/ValueCell.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VRefPtr;

namespace {

// The context of the table of parameter 1 (the default table when it is not one), and the index
// of the next parameter.
VDBTableContext* ReadTableContext(const CommandCall& call, sLONG* outNext) {
  sLONG table = 0;
  *outNext = ReadTableParameter(call, 1, &table, true);
  return table > 0 ? TableContextForNumber(call, table) : nullptr;
}

// Fields whose values have a JSON form.
bool HasJSONForm(uint8_t type) {
  switch (type) {
    case kQzType_Alpha:
    case kQzType_Real:
    case kQzType_Text:
    case kQzType_Date:
    case kQzType_Boolean:
    case kQzType_Integer:
    case kQzType_Longint:
    case kQzType_Time:
    case VT_FIXED_STRING:
    case kQzType_Integer64:
    case kQzType_UnicodeText:
    case kQzType_Float: return true;
    default: return false;
  }
}

// A property named after the field whose value points at the field.
void AddFieldProperty(nexa::VJSONObject& object, VDBQzTableProxy* table, sLONG field) {
  VariableReference reference;
  ClearVariableReference(&reference);
  reference.u.field.table = GetTableNumber(table);
  reference.u.field.field = sWORD(field);
  nexa::VString name;
  GetFieldName(table, field, name);
  auto pointer = VRefPtr<VJSONObject_pointer>::Adopt(new VJSONObject_pointer(reference));
  object.SetProperty(name, nexa::VJSONValue(pointer.Get()));
}

}  // namespace

// Go to record (selector 0): table; record number, which becomes the only selected record. Go to
// selected record (1): table; place in the selection (0 unloads the record).
void Command_242(CommandCall& call, sLONG selector) {
  sLONG n = 1;
  VDBTableContext* context = ReadTableContext(call, &n);
  if (!context) return;
  sLONG value = GetLongParameter(call, n);
  if (selector == 0) {
    if (context->GotoRecordNumber(value, kLoad_ReportMissing)) context->SelectCurrentRecordOnly();
  } else if (value == 0) {
    context->UnloadRecord(false);
  } else if (value >= 1 && value <= context->GetSelectionCount()) {
    context->GotoSelectedRecord(value - 1, 0);
  }
}

// Read only (selector 1) and read write (0): the table, or "*" for every table of the process.
void Command_145(CommandCall& call, sLONG selector) {
  if (IsStarParameter(call, 1)) {
    if (VDBBaseContext* base = GetCallBaseContext(call)) base->SetAllTablesReadOnly(selector != 0);
    return;
  }
  sLONG n = 1;
  if (VDBTableContext* context = ReadTableContext(call, &n)) context->SetReadOnly(selector != 0);
}

// Array to selection: pairs (array, field); optional "*" that keeps the pairs for the next call.
void Command_261(CommandCall& call, sLONG) {
  VDBBaseContext* base = GetCallBaseContext(call);
  if (!base) return;
  sLONG last = call.parameterCount;
  const bool wait = last > 0 && IsStarParameter(call, last);
  if (wait) --last;
  bool refused = false;
  for (sLONG n = 1; n + 1 <= last; n += 2) {
    VDBQzTableProxy* proxy = nullptr;
    sLONG field = 0;
    if (!ReadFieldReferenceParameter(call, n + 1, &proxy, &field, false)) continue;
    DataSourceRef source(GetParameterDataSource(call, n, false));
    if (sWORD code = base->AddArrayToSelectionPair(source.fSource, proxy, sWORD(field))) {
      RaiseCallError(code, call);
      refused = true;
    }
  }
  if (wait) return;
  // A refused pair leaves its field out: the records are not written without it.
  sWORD error = 0;
  if (!refused) base->RunArrayToSelection(GetCallLanguageContext(call), 1, 0, &error);
  if (error != 0) RaiseCallError(error, call);
  base->ClearArrayToSelection();
}

// Selection to array (selector 0): pairs (field or table, array), optional "*" that keeps them
// for the next call; a table gives record numbers. Selection range to array (1): first and last
// place, then the pairs.
void Command_260(CommandCall& call, sLONG selector) {
  VDBBaseContext* base = GetCallBaseContext(call);
  if (!base) return;
  sLONG start = 0, end = -1, n = 1;
  sLONG last = call.parameterCount;
  bool wait = false;
  if (selector != 0) {
    start = std::max<sLONG>(GetLongParameter(call, 1) - 1, 0);
    end = GetLongParameter(call, 2) - 1;
    // An empty range transfers nothing; -1 would mean "to the end".
    if (end < start) {
      if (start == 0) start = 1;
      end = start - 1;
    }
    n = 3;
  } else {
    wait = last > 0 && IsStarParameter(call, last);
    if (wait) --last;
  }
  bool complete = true;
  for (; n + 1 <= last; n += 2) {
    VDBQzTableProxy* proxy = nullptr;
    sLONG field = 0;
    if (!ReadFieldReferenceOptional(call, n, &proxy, &field, false)) {
      complete = false;
      break;
    }
    DataSourceRef source(GetParameterDataSource(call, n + 1, false));
    if (sWORD code = base->AddSelectionToArrayPair(source.fSource, proxy, sWORD(field))) {
      RaiseCallError(code, call);
      complete = false;
      break;
    }
  }
  if (wait) return;
  sWORD error = 0;
  if (complete) base->RunSelectionToArray(start, end, &error);
  if (error != 0) RaiseCallError(error, call);
  base->ClearSelectionToArray();
}

// JSON to selection: table; JSON text of an array of objects.
void Command_1235(CommandCall& call, sLONG) {
  sLONG table = 0;
  if (!ReadTableReferenceParameter(call, 1, &table, true)) return;
  VDBTableContext* context = TableContextForNumber(call, table);
  nexa::VString text;
  if (!context || !GetTextParameter(call, 2, text)) return;
  SetOKVariable(call, context->JSONToSelection(GetCallLanguageContext(call), text));
}

// Selection to JSON: table; then nothing (every field), fields, or one object as the template.
void Command_1234(CommandCall& call, sLONG) {
  nexa::VString text;
  sLONG table = 0;
  VDBTableContext* context = nullptr;
  if (ReadTableReferenceParameter(call, 1, &table, true)) context = TableContextForNumber(call, table);
  if (!context) {
    SetTextResult(call, text);
    return;
  }
  VDBQzTableProxy* proxy = context->GetTableProxy();
  VRefPtr<nexa::VJSONObject> pattern;
  ValueCell given{};
  given.type = VT_UNDEFINED;
  if (call.parameterCount >= 2 && GetParameterType(call, 2) == VT_OBJECT && CopyParameterValue(call, 2, &given) &&
      given.type == VT_OBJECT && given.u.object) {
    pattern = VRefPtr<nexa::VJSONObject>(given.u.object);
  } else {
    pattern = VRefPtr<nexa::VJSONObject>::Adopt(new nexa::VJSONObject);
    if (call.parameterCount < 2) {
      for (sLONG field = 1; field <= CountFields(proxy); ++field)
        if (FieldExists(proxy, field) && HasJSONForm(GetFieldValueType(proxy, field, nullptr, 0)))
          AddFieldProperty(*pattern, proxy, field);
    } else {
      for (sLONG n = 2; n <= call.parameterCount; ++n) {
        VDBQzTableProxy* fieldTable = nullptr;
        sLONG field = 0;
        if (ReadFieldReferenceParameter(call, n, &fieldTable, &field, false) && !IsSubtableField(fieldTable, field))
          AddFieldProperty(*pattern, fieldTable, field);
      }
    }
  }
  ClearValueCell(&given);
  SetOKVariable(call, context->SelectionToJSON(GetCallLanguageContext(call), pattern.Get(), text));
  SetTextResult(call, text);
}
