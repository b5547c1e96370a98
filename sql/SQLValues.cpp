#include "sql/SQLValues.h"

#include <algorithm>

#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VDataSource_field.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ArrayCells.h"
#include "language/values/QzLanguageHooks.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueCellToolboxValues.h"
#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/SQLValueText.h"
#include "platform/components/sqls/VSQLResult.h"
#include "platform/fundus/VBlob.h"
#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VDuration.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VLong8.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VWord.h"
#include "runtime/QzProcessAPI.h"
#include "sql/VODBC_SQL_BindingsForExecute.h"

using nexa::MakeSQLSError;
using nexa::sLONG;
using nexa::sLONG8;
using nexa::VError;
using nexa::VRefPtr;

namespace {

constexpr sLONG kMillisecondsPerDay = 86400000;

// Keeps only the time of day of a duration, as a time variable holds one.
sLONG8 TimeOfDay(sLONG8 ms) { return ((ms % kMillisecondsPerDay) + kMillisecondsPerDay) % kMillisecondsPerDay; }

// A cell of the result as a value cell; null cells stay undefined.
void CellOfResult(const nexa::VSQLResult& result, sLONG8 row, sLONG column, ValueCell* out) {
  out->type = VT_UNDEFINED;
  switch (result.GetType(row, column)) {
    case nexa::kSQLInteger: {
      const sLONG8 v = result.GetInteger(row, column);
      if (v >= INT32_MIN && v <= INT32_MAX) {
        out->type = VT_LONGINT;
        out->u.longint = sLONG(v);
      } else {
        out->type = VT_LONG8;
        out->u.long8 = v;
      }
      break;
    }
    case nexa::kSQLReal:
      out->type = VT_REAL;
      out->u.real = result.GetReal(row, column);
      break;
    case nexa::kSQLText: StringToTextCell(result.GetText(row, column), out); break;
    case nexa::kSQLBytes: {
      const std::vector<nexa::uBYTE>& bytes = result.GetBytes(row, column);
      nexa::VBlobWithPtr blob(bytes.data(), nexa::VSize(bytes.size()));
      VValueToValueCell(&blob, out);
      break;
    }
    default: break;
  }
}

// The texts under which SQL gives dates and times, as the language's dates and times.
bool SQLTextAsDate(const nexa::VString& text, DateRecord& out) {
  nexa::DBQzDate date;
  if (!nexa::ParseSQLDateText(text.ToUTF8(), date)) return false;
  out = DateRecord{date.day, date.month, date.year};
  return true;
}

bool SQLTextAsSeconds(const nexa::VString& text, sLONG& out) {
  sLONG8 ms = 0;
  if (!nexa::ParseSQLTimeText(text.ToUTF8(), ms)) return false;
  out = sLONG(ms / 1000);
  return true;
}

}  // namespace

nexa::VValue* NewTypedValueOfText(uint8_t type, const nexa::VValue* value) {
  const auto* text = dynamic_cast<const nexa::VString*>(value);
  if (!text) return nullptr;
  if (type == VT_BOOLEAN) {
    // Drivers that give booleans as characters write "1"/"0", "T"/"F" or "t"/"f".
    const nexa::UniChar first = text->GetLength() > 0 ? (*text)[0] : 0;
    return new nexa::VBoolean(first == u'1' || first == u'T' || first == u't');
  }
  if (type == VT_DATE) {
    nexa::DBQzDate date;
    if (!nexa::ParseSQLDateText(text->ToUTF8(), date)) return nullptr;
    auto* time = new nexa::VTime;
    time->FromUTCTime(date.year, date.month, date.day);
    return time;
  }
  if (type == VT_TIME) {
    sLONG8 ms = 0;
    return nexa::ParseSQLTimeText(text->ToUTF8(), ms) ? new nexa::VDuration(ms) : nullptr;
  }
  return nullptr;
}

nexa::VValue* NewEmptyValueForType(uint8_t type) {
  nexa::VValue* value = nullptr;
  switch (type) {
    case VT_REAL:
    case VT_ARRAY_REAL: return new nexa::VReal(0);
    case VT_STRING:
    case VT_TEXT:
    case VT_ARRAY_TEXT:
    case VT_ARRAY_STRING:
    case VT_FIXED_STRING:
    case VT_UNITEXT:
    case VT_ARRAY_UNITEXT: value = new nexa::VString; break;
    case VT_DATE:
    case VT_ARRAY_DATE: return new nexa::VTime;
    case VT_BOOLEAN:
    case VT_ARRAY_BOOLEAN: value = new nexa::VBoolean(false); break;
    case VT_INTEGER:
    case VT_ARRAY_INTEGER: return new nexa::VWord(0);
    case VT_LONGINT:
    case VT_ARRAY_LONGINT: return new nexa::VLong(0);
    case VT_TIME:
    case VT_ARRAY_TIME: return new nexa::VDuration(0);
    case VT_LONG8:
    case VT_ARRAY_LONG8: return new nexa::VLong8(0);
    case VT_BLOB:
    case VT_ARRAY_BLOB: value = new nexa::VBlobWithPtr; break;
    default: return nullptr;
  }
  value->SetNull(true);
  return value;
}

VError StoreValueIntoVariable(const CommandCall& call, VDataSource* target, const nexa::VValue* value) {
  VRefPtr<VDataSource> destination(target);
  uint8_t type = destination->GetValueType(nullptr);
  if (type == VT_POINTER) {
    VariableReference reference;
    VDataSource* pointed = destination->GetPointer(&reference) == 0
                               ? NewFieldOrVariableDataSource(call.block ? call.block->GetLanguageContext() : nullptr,
                                                              &reference)
                               : nullptr;
    if (!pointed) return MakeSQLSError(nexa::kSQLSErr_BadPointer);
    destination = VRefPtr<VDataSource>::Adopt(pointed);
    type = destination->GetValueType(nullptr);
  }
  // An array that SQL does not fill row by row (BLOBs, 64-bit integers...) takes no one value:
  // writing it would make the variable that value.
  if (IsArrayValueType(type)) return MakeSQLSError(nexa::kSQLSErr_Conversion);
  std::unique_ptr<nexa::VValue> made;
  if (!value || value->GetValueKind() == nexa::VK_EMPTY) {
    made.reset(NewEmptyValueForType(type));
    value = made.get();
  }
  if (!value) return nexa::VE_OK;  // a target of a kind without an empty value keeps its value
  if (nexa::VValue* typed = NewTypedValueOfText(type, value)) {
    made.reset(typed);
    value = made.get();
  }
  if (type == VT_TIME && value->GetValueKind() == nexa::VK_TIME) {
    sLONG8 ms = static_cast<const nexa::VTime*>(value)->GetMilliseconds();
    made.reset(new nexa::VDuration(TimeOfDay(ms)));
    value = made.get();
  } else if (type == VT_TIME && value->GetValueKind() == nexa::VK_DURATION) {
    made.reset(new nexa::VDuration(TimeOfDay(static_cast<const nexa::VDuration*>(value)->ConvertToMilliseconds())));
    value = made.get();
  } else if (type == VT_DATE && value->GetValueKind() == nexa::VK_DURATION) {
    made.reset(new nexa::VTime(static_cast<const nexa::VDuration*>(value)->ConvertToMilliseconds()));
    value = made.get();
  }
  ValueCell cell;
  cell.type = VT_UNDEFINED;
  if (VValueToValueCell(value, &cell) != 0) {
    ClearValueCell(&cell);
    return MakeSQLSError(nexa::kSQLSErr_Conversion);
  }
  const bool binary = cell.type == VT_BLOB || cell.type == VT_PICTURE;
  const nexa::sWORD written = destination->SetValue(&cell, kSetValueNewStampTake | kDataSourceConvert);
  ClearValueCell(&cell);
  return binary && written != 0 ? MakeSQLSError(nexa::kSQLSErr_Conversion) : nexa::VE_OK;
}

VError FetchSessionRow(const CommandCall& call, VODBC_SQL_BindingsForExecute& bindings, const nexa::VSQLResult& result) {
  if (bindings.fCurrentRow + 1 >= result.GetRowCount()) return nexa::VE_OK;
  const sLONG8 row = ++bindings.fCurrentRow;
  const sLONG count = std::min<sLONG>(sLONG(bindings.fOutputs.size()), result.GetColumnCount());
  for (sLONG c = 0; c < count; ++c) {
    std::unique_ptr<nexa::VValue> value(result.NewValue(row, c));
    VError err = StoreValueIntoVariable(call, bindings.fOutputs[size_t(c)].Get(), value.get());
    if (err != nexa::VE_OK) return err;
  }
  return nexa::VE_OK;
}

VError LoadResultIntoArrays(const CommandCall&, VODBC_SQL_BindingsForExecute& bindings, nexa::VSQLResult& result,
                            sLONG8 limit) {
  const sLONG8 first = bindings.fCurrentRow + 1;
  sLONG8 rows = std::max<sLONG8>(0, result.GetRowCount() - first);
  if (limit >= 0) rows = std::min(rows, limit);
  if (rows > INT32_MAX) return MakeSQLSError(nexa::kSQLSErr_Conversion);
  const sLONG columns = std::min<sLONG>(sLONG(bindings.fOutputs.size()), result.GetColumnCount());
  for (sLONG c = 0; c < sLONG(bindings.fOutputs.size()); ++c) {
    VDataSource* target = bindings.fOutputs[size_t(c)].Get();
    sLONG width = 0;
    const uint8_t type = target->GetValueType(&width);
    if (!IsSQLArrayType(type)) return MakeSQLSError(nexa::kSQLSErr_MixedBindings);
    // A new array of the target's kind, filled and then handed over whole.
    ValueCell array;
    array.type = VT_UNDEFINED;
    if (NewArrayCell(&array, type, width, c < columns ? sLONG(rows) : 0) != 0) return MakeSQLSError(nexa::kSQLSErr_Conversion);
    for (sLONG8 r = 0; c < columns && r < rows; ++r) {
      if (r % 5000 == 4999) YieldToSchedulerIfDue();
      const sLONG8 row = first + r;
      if (result.GetType(row, c) == nexa::kSQLNull) continue;  // the new element is already empty
      // The common kinds go straight into their elements.
      const nexa::SQLCellType cellType = result.GetType(row, c);
      if (type == VT_ARRAY_UNITEXT && cellType == nexa::kSQLText) {
        TextPayload& element = UniTextElement(&array, sLONG(r + 1));
        element.buffer = result.TakeText(row, c, element.length, element.capacity);
        continue;
      }
      if (type == VT_ARRAY_LONGINT && cellType == nexa::kSQLInteger) {
        const sLONG8 value = result.GetInteger(row, c);
        if (value >= INT32_MIN && value <= INT32_MAX) {
          *reinterpret_cast<sLONG*>(ArrayElementAddress(&array, kLongElementWidth, sLONG(r + 1))) = sLONG(value);
          continue;
        }
      }
      if (type == VT_ARRAY_REAL && (cellType == nexa::kSQLReal || cellType == nexa::kSQLInteger)) {
        *reinterpret_cast<double*>(ArrayElementAddress(&array, kRealElementWidth, sLONG(r + 1))) =
            result.GetReal(row, c);
        continue;
      }
      ValueCell cell;
      cell.type = VT_UNDEFINED;
      if (cellType == nexa::kSQLText) {
        const nexa::VString text = result.GetText(row, c);
        if (type == VT_ARRAY_DATE && SQLTextAsDate(text, cell.u.date)) cell.type = VT_DATE;
        if (type == VT_ARRAY_TIME && SQLTextAsSeconds(text, cell.u.time)) cell.type = VT_TIME;
      }
      if (cell.type == VT_UNDEFINED) CellOfResult(result, row, c, &cell);
      const nexa::sWORD err = SetArrayElementFromCell(&array, sLONG(r + 1), -1, &cell, 2 | 4 | 8);
      ClearValueCell(&cell);
      if (err != 0) {
        ClearValueCell(&array);
        return MakeSQLSError(nexa::kSQLSErr_Conversion);
      }
    }
    const nexa::sWORD written = target->SetValue(&array, kSetValueNewStampTake);
    ClearValueCell(&array);
    if (written != 0) return MakeSQLSError(nexa::kSQLSErr_Conversion);
  }
  bindings.fCurrentRow = first + rows - 1;
  return nexa::VE_OK;
}

VError FetchRowsIntoRecords(const CommandCall& call, VODBC_SQL_BindingsForExecute& bindings,
                            const nexa::VSQLResult& result, bool fetchAll, sLONG8 limit) {
  VDBLanguageContext* language = call.block ? call.block->GetLanguageContext() : nullptr;
  VDBBaseContext* base = language ? language->GetBaseContext() : nullptr;
  VDBTableContext* table = base ? base->GetTableContextByNumber(bindings.fOutputTable, true) : nullptr;
  if (!table) return MakeSQLSError(nexa::kSQLSErr_NoSuchTable);
  const sLONG8 remaining = result.GetRowCount() - bindings.fCurrentRow - 1;
  sLONG8 rows = fetchAll ? remaining : std::min<sLONG8>(remaining, 1);
  if (limit >= 0) rows = std::min(remaining, limit);
  const sLONG columns = std::min<sLONG>(sLONG(bindings.fOutputFields.size()), result.GetColumnCount());
  for (sLONG8 r = 0; r < rows; ++r) {
    const sLONG8 row = ++bindings.fCurrentRow;
    if (!table->CreateRecord(0)) return MakeSQLSError(nexa::kSQLSErr_Unsupported);
    for (sLONG c = 0; c < columns; ++c) {
      auto field = VRefPtr<VDataSource>::Adopt(
          new VDataSource_field(table, nexa::sWORD(bindings.fOutputFields[size_t(c)]), kDataSourceConvert));
      std::unique_ptr<nexa::VValue> value(result.NewValue(row, c));
      VError err = StoreValueIntoVariable(call, field.Get(), value.get());
      if (err != nexa::VE_OK) return err;
    }
    if (!table->SaveCurrentRecord(1)) return MakeSQLSError(nexa::kSQLSErr_Execution);
  }
  return nexa::VE_OK;
}
