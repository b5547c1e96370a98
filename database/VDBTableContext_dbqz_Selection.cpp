// Work on the whole current selection of a real table that the engine does in one call: sorting,
// distinct values and statistics.
#include "database/EngineErrorReporting.h"
#include "database/EngineQueryBuilder.h"
#include "database/EngineSortOrder.h"
#include "database/VDBTableContext_dbqz.h"
#include "database/VArrayTransferSettings.h"
#include "database/VQzDatabase.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/storex/DBQzErrors.h"

using nexa::sLONG;
using nexa::VE_OK;
using nexa::VError;
using nexa::VRefPtr;

bool VDBTableContext_dbqz_Table::OrderSelection(VSortLines* lines) {
  nexa::CDBQzSelection* selection = GetCurrentSelection();
  if (!selection) return true;
  if (!lines) return false;
  VDBLanguageContext* language = nullptr;
  if (VQzDatabase* database = VQzDatabase::GetCurrentDatabase()) language = database->GetCurrentLanguageContext();
  VRefPtr<nexa::CDBQzSortOrder> order = MakeEngineSortOrder(*lines, GetTableProxy(), language);
  if (!order) return false;
  // The sort reorders the selection the context holds: the position follows the record.
  sLONG loaded = GetLoadedRecordNumber();
  VError err = PushEngineFormulaError(selection->Sort(*order, GetEngineContext()), {nexa::kDBErr_Interrupted});
  if (loaded >= 0) {
    sLONG index = selection->FindRecord(loaded);
    if (index >= 0) SetPosition(index + 1);
  }
  return err == VE_OK;
}


bool VDBTableContext_dbqz_Table::DistinctValues(sLONG fieldNumber, VDataSource_array* array) {
  nexa::CDBQzSelection* selection = GetCurrentSelection();
  if (!selection) return true;
  nexa::CDBQzTable* table = GetEngineTable();
  VRefPtr<nexa::CDBQzField> field = table ? table->RetainField(fieldNumber) : nullptr;
  if (!field || !array) return false;
  std::vector<nexa::DBQzValue> values;
  VError err = PushEngineError(selection->GetDistinctValues(*field, GetEngineContext(), values),
                               {nexa::kDBErr_Interrupted});
  if (err != VE_OK) return false;
  array->DeleteElements(1, array->GetCount());
  for (const auto& value : values) {
    ValueCell cell{};
    EngineValueToValueCell(value, field->GetKind(), &cell);
    sLONG code = array->AppendValueCell(&cell);
    ClearValueCell(&cell);
    if (code != 0) return false;
  }
  return true;
}

bool VDBTableContext_dbqz_Table::ComputeStatistic(sLONG fieldNumber, sLONG kind, nexa::CDBQzSelection* selection,
                                                  ValueCell* out) {
  if (!selection) return VDBTableContext::ComputeStatistic(fieldNumber, kind, selection, out);
  nexa::CDBQzTable* table = GetEngineTable();
  VRefPtr<nexa::CDBQzField> field = table ? table->RetainField(fieldNumber) : nullptr;
  nexa::DBQzAggregate aggregate;
  switch (kind) {
    case kStat_Sum: aggregate = nexa::DB_Sum; break;
    case kStat_Average: aggregate = nexa::DB_Average; break;
    case kStat_Maximum: aggregate = nexa::DB_Maximum; break;
    case kStat_Minimum: aggregate = nexa::DB_Minimum; break;
    case kStat_SumOfSquares: aggregate = nexa::DB_SumOfSquares; break;
    case kStat_Count: aggregate = nexa::DB_Count; break;
    default:
      ClearValueCell(out);
      return false;
  }
  nexa::DBQzValue value;
  VError err = field && table->GetBase()
                   ? table->GetBase()->ComputeAggregate(*field, aggregate, *selection, GetEngineContext(), value)
                   : nexa::MakeVError(nexa::kCOMPONENT_NEXA, 2);
  PushEngineError(err, {nexa::kDBErr_Interrupted});
  ClearValueCell(out);
  if (err != VE_OK || value.IsNull()) return false;
  if (kind == kStat_Count) {
    out->type = VT_LONGINT;
    out->u.longint = sLONG(value.GetInteger());
    return true;
  }
  EngineValueToValueCell(value, field->GetKind(), out);
  return out->type != VT_UNDEFINED;
}

bool VDBTableContext_dbqz_Table::SelectionToArrays(VSelectionToArraySettings* pairs, sLONG first, sLONG last) {
  if (!pairs) return false;
  const auto& columns = pairs->GetPrepared();
  nexa::CDBQzSelection* selection = GetCurrentSelection();
  nexa::CDBQzTable* table = GetEngineTable();
  sLONG count = selection ? selection->Count() : 0;
  if (last < 0 || last >= count) last = count - 1;
  if (first < 0) first = 0;
  for (const auto& column : columns) column.array->DeleteElements(1, column.array->GetCount());
  if (!selection || !table) return true;
  for (sLONG i = first; i <= last; ++i) {
    sLONG number = selection->GetRecordAt(i + 1);
    VError err = VE_OK;
    VRefPtr<nexa::CDBQzRecord> record = table->LoadRecord(number, false, GetEngineContext(), err);
    if (PushEngineError(err, {nexa::kDBErr_Interrupted}) != VE_OK) return false;
    for (const auto& column : columns) {
      ValueCell cell{};
      if (column.field == 0) {
        cell.type = VT_LONGINT;
        cell.u.longint = number;
      } else {
        VRefPtr<nexa::CDBQzField> field = table->RetainField(column.field);
        const nexa::DBQzValue* value = record && field ? record->GetFieldValue(column.field) : nullptr;
        nexa::DBQzValue empty = field ? nexa::DBQzValue::EmptyOfKind(field->GetKind()) : nexa::DBQzValue();
        EngineValueToValueCell(value && !value->IsNull() ? *value : empty, field ? field->GetKind() : nexa::DB_LONG,
                               &cell);
      }
      sLONG code = column.array->AppendValueCell(&cell);
      ClearValueCell(&cell);
      if (code != 0) return false;
    }
  }
  return true;
}

void VDBTableContext_dbqz_Table::ArraysToSelection(VDBLanguageContext* owner, VArrayToSelectionSettings* pairs, sLONG,
                                                   sLONG) {
  nexa::CDBQzTable* table = GetEngineTable();
  if (!pairs || !table || pairs->GetPrepared().empty()) return;
  TakePendingNewRecord();
  if (!GetCurrentSelection()) ReplaceSelection(table->NewSelection(3).Get());
  nexa::CDBQzSelection* selection = GetCurrentSelection();
  const auto& columns = pairs->GetPrepared();
  sLONG count = columns.front().array->GetCount();
  VRefPtr<nexa::CDBQzSet> locked = table->NewSet();
  for (sLONG i = 1; i <= count; ++i) {
    VError err = VE_OK;
    VRefPtr<nexa::CDBQzRecord> record;
    bool existing = i <= selection->Count();
    if (existing) {
      record = table->LoadRecord(selection->GetRecordAt(i), !IsReadOnly(), GetEngineContext(), err);
      if (record && record->IsReadOnly()) {
        locked->Add(record->GetRecordNumber());
        continue;
      }
    } else {
      record = table->NewRecord(GetEngineContext(), err);
    }
    if (!record || PushEngineError(err, {nexa::kDBErr_RecordLocked, nexa::kDBErr_Interrupted}) != VE_OK) break;
    for (const auto& column : columns) {
      VRefPtr<nexa::CDBQzField> field = table->RetainField(column.field);
      ValueCell cell{};
      bool owned = false;
      if (!field || column.array->GetElementCell(i, &cell, &owned) != 0) continue;
      nexa::DBQzValue value;
      if (ValueCellToEngineValue(&cell, field->GetKind(), value)) record->SetFieldValue(column.field, value);
      if (owned) ClearValueCell(&cell);
    }
    if (!SaveEngineRecord(record.Get())) break;
    if (!existing) selection->Append(record->GetRecordNumber());
  }
  StoreLockedSet(owner, locked.Get());
}
