// The selection of a real table as JSON and back: one object per selected record, built from a
// template whose field pointers are resolved on each record in turn; and the objects of a JSON
// array written into the selected records, new records made for the elements beyond them.
#include <algorithm>

#include "database/EngineFieldValues.h"
#include "database/VDBTableContext_dbqz.h"
#include "database/VDBBaseContext.h"
#include "database/VDBRecord.h"
#include "language/values/VJSONObject_pointer.h"
#include "language/values/ValueCellJSON.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VJSONImporter.h"
#include "platform/fundus/VTime.h"
#include "platform/storex/CDBQzSet.h"
#include "platform/storex/CDBQzTable.h"

using nexa::DBQzValue;
using nexa::sLONG;
using nexa::VE_OK;
using nexa::VError;
using nexa::VJSONValue;
using nexa::VRefPtr;

namespace {

// The toolbox error a stopped conversion leaves when nothing more precise was reported.
constexpr VError kSelectionToJSONStopped = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 100);

bool IsNumericKind(nexa::DBQzFieldKind kind) {
  switch (kind) {
    case nexa::DB_BYTE:
    case nexa::DB_WORD:
    case nexa::DB_LONG:
    case nexa::DB_LONG8:
    case nexa::DB_REAL:
    case nexa::DB_FLOAT: return true;
    default: return false;
  }
}

// The engine value a JSON value gives a field of that kind; false leaves the field as it is
// (a kind without a JSON form, or a JSON value of another kind).
bool JSONToFieldValue(const VJSONValue& json, nexa::DBQzFieldKind kind, DBQzValue& out) {
  if (json.IsNull()) {
    out = DBQzValue();
    return true;
  }
  if (kind == nexa::DB_BOOLEAN && json.IsBool()) {
    out = DBQzValue::Boolean(json.GetBool());
    return true;
  }
  if (IsNumericKind(kind) && json.IsNumber()) return DBQzValue::FromReal(json.GetNumber()).ConvertTo(kind, out);
  if (kind == nexa::DB_TIME && json.IsString()) {
    nexa::VTime time;
    if (!json.GetTime(time)) return false;
    out = ToolboxValueToEngine(kind, time);
    return true;
  }
  if (kind == nexa::DB_DURATION && json.IsNumber()) {
    out = DBQzValue::Duration(nexa::sLONG8(json.GetNumber()));
    return true;
  }
  if ((kind == nexa::DB_STRING || kind == nexa::DB_TEXT) && json.IsString()) {
    out = DBQzValue::String(json.GetString());
    return true;
  }
  return false;
}

// Each property names a field of the record's table; properties without a field are passed over.
VError JSONObjectToRecord(const nexa::VJSONObject& object, nexa::CDBQzTable& table, nexa::CDBQzRecord& record) {
  for (sLONG i = 0; i < object.GetPropertyCount(); ++i) {
    const VJSONValue& value = object.GetNthValue(i);
    if (value.IsUndefined()) continue;
    sLONG number = table.FindField(object.GetNthName(i));
    VRefPtr<nexa::CDBQzField> field = number > 0 ? table.RetainField(number) : nullptr;
    DBQzValue stored;
    if (!field || !JSONToFieldValue(value, field->GetKind(), stored)) continue;
    VError err = record.SetFieldValue(number, stored);
    if (err != VE_OK) return err;
    record.TouchField(number);
  }
  return VE_OK;
}

// A copy of the template for the records loaded now: a property that points at a field takes the
// field's value in the record its table's context holds; the other values are cloned, pointers
// within them resolved by the cloner.
VError InstantiateTemplate(VDBBaseContext* base, const nexa::VJSONObject& pattern, VJSONClonerQz& cloner,
                           VJSONValue& out) {
  auto object = VRefPtr<nexa::VJSONObject>::Adopt(new nexa::VJSONObject);
  for (sLONG i = 0; i < pattern.GetPropertyCount(); ++i) {
    const VJSONValue& value = pattern.GetNthValue(i);
    VariableReference reference;
    VJSONValue resolved;
    if (GetJSONPointerReference(value, &reference) && !reference.isVariable && reference.u.field.field != 0 &&
        reference.u.field.pathLength == 0) {
      VDBTableContext* table = base ? base->GetTableContextByNumber(reference.u.field.table, true) : nullptr;
      ValueCell cell{};
      cell.type = VT_UNDEFINED;
      if (table && table->GetCurrentRecord()->GetFieldValue(reference.u.field.field, 0, &cell) == 0)
        ValueCellToJSONValue(&cell, resolved, false);
      ClearValueCell(&cell);
    } else if (VError err = cloner.CloneValue(value, resolved); err != VE_OK) {
      return err;
    }
    object->SetProperty(pattern.GetNthName(i), resolved);
  }
  out.SetObject(object.Get());
  return VE_OK;
}

}  // namespace

bool VDBTableContext_dbqz_Table::SelectionToJSON(VDBLanguageContext* context, const nexa::VJSONObject* pattern,
                                                 nexa::VString& out) {
  out.Clear();
  const sLONG changeCount = GetSelectionChangeCount();
  const sLONG count = GetSelectionCount();
  auto array = VRefPtr<nexa::VJSONArray>::Adopt(new nexa::VJSONArray);
  bool result = true;
  {
    VJSONClonerQz cloner(context, true);
    auto empty = VRefPtr<nexa::VJSONObject>::Adopt(new nexa::VJSONObject);
    for (sLONG i = 0; result && i < count; ++i) {
      if (!GotoSelectedRecord(i, kLoad_ManyToOne)) {
        result = false;
        break;
      }
      VJSONValue element;
      VError err = InstantiateTemplate(GetBaseContext(), pattern ? *pattern : *empty, cloner, element);
      if (err != VE_OK || GetSelectionChangeCount() != changeCount) {
        result = false;
      } else {
        array->Push(element);
      }
    }
  }
  if (!result) {
    array->Clear();
    if (nexa::VTask::GetCurrent()->GetLastError() == VE_OK)
      nexa::VTask::GetCurrent()->PushRetainedError(new nexa::VErrorBase(kSelectionToJSONStopped));
  }
  UnloadRecord(true);
  VJSONWriterQz writer(context, nexa::kJSONWrite_QuoteStrings);
  return writer.StringifyArray(array.Get(), out) == VE_OK && result;
}

bool VDBTableContext_dbqz_Table::JSONToSelection(VDBLanguageContext* owner, const nexa::VString& text) {
  nexa::CDBQzTable* table = GetEngineTable();
  if (!table) return false;
  VRefPtr<nexa::CDBQzSet> locked = table->NewSet();
  VJSONValue parsed;
  if (nexa::VJSONImporter::ParseString(text, parsed, nexa::kJSONImport_AllowComments | nexa::kJSONImport_EmptyIsUndefined) !=
      VE_OK) {
    StoreLockedSet(owner, locked.Get());
    return false;
  }
  const nexa::VJSONArray* elements = parsed.GetArray();
  if (!elements || elements->IsEmpty()) {
    StoreLockedSet(owner, locked.Get());
    return true;
  }
  const sLONG total = elements->GetCount();
  const sLONG updated = std::min(GetSelectionCount(), total);
  bool result = true;
  auto write = [&](sLONG index) {
    const nexa::VJSONObject* object = elements->GetNth(index).GetObject();
    nexa::CDBQzRecord* record = GetCurrentEngineRecord();
    if (!record) return false;
    return (!object || JSONObjectToRecord(*object, *table, *record) == VE_OK) && SaveCurrentRecord(0);
  };
  for (sLONG j = 0; result && j < updated; ++j) {
    if (!GotoSelectedRecord(j, 0)) {
      result = false;
    } else if (IsCurrentRecordReadOnly()) {
      locked->Add(GetLoadedRecordNumber());
    } else {
      result = write(j);
    }
  }
  for (sLONG j = updated; result && j < total; ++j) {
    result = CreateRecord(0) && write(j);
    if (result) result = AddRecordToSelection(GetLoadedRecordNumber());
  }
  UnloadRecord(true);
  StoreLockedSet(owner, locked.Get());
  return result;
}
