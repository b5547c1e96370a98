// Work on the whole current selection of a real table that the engine does in one call: sorting,
// distinct values and statistics.
#include "database/EngineErrorReporting.h"
#include "database/EngineQueryBuilder.h"
#include "database/EngineSortOrder.h"
#include "database/VDBTableContext_dbqz.h"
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
  VError err = PushEngineError(selection->Sort(*order, GetEngineContext()), {nexa::kDBErr_Interrupted});
  if (loaded >= 0) {
    sLONG index = selection->FindRecord(loaded);
    if (index >= 0) SetPosition(index + 1);
  }
  return err == VE_OK;
}

namespace {

// A language cell of the value, typed as the field's kind asks.
void EngineValueToCell(const nexa::DBQzValue& value, nexa::DBQzFieldKind kind, ValueCell* out) {
  switch (value.GetKind()) {
    case nexa::DBQzValue::kBoolean:
      out->type = VT_BOOLEAN;
      out->u.boolean = value.GetBoolean();
      break;
    case nexa::DBQzValue::kInteger:
      if (kind == nexa::DB_LONG8) {
        out->type = VT_LONG8;
        out->u.long8 = value.GetInteger();
      } else if (kind == nexa::DB_REAL || kind == nexa::DB_FLOAT) {
        out->type = VT_REAL;
        out->u.real = double(value.GetInteger());
      } else {
        out->type = VT_LONGINT;
        out->u.longint = sLONG(value.GetInteger());
      }
      break;
    case nexa::DBQzValue::kReal:
      out->type = VT_REAL;
      out->u.real = value.GetReal();
      break;
    case nexa::DBQzValue::kDuration:
      out->type = VT_TIME;
      out->u.time = sLONG(value.GetDuration() / 1000);
      break;
    case nexa::DBQzValue::kDate: {
      nexa::DBQzDate date = value.GetDate();
      out->type = VT_DATE;
      out->u.date = {date.day, date.month, date.year};
      break;
    }
    case nexa::DBQzValue::kString: StringToTextCell(value.GetString(), out); break;
    default: out->type = VT_UNDEFINED; break;
  }
}

}  // namespace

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
    EngineValueToCell(value, field->GetKind(), &cell);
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
  EngineValueToCell(value, field->GetKind(), out);
  return out->type != VT_UNDEFINED;
}
