#include "database/VDBTableContext_dbqz_SubTable.h"

#include <cmath>

#include "database/EngineSortOrder.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBRecord.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/ValueCell.h"
#include "platform/storex/CDBQzSubtableValue.h"

using nexa::CDBQzRecord;
using nexa::CDBQzSubtableValue;
using nexa::sLONG;
using nexa::sWORD;
using nexa::VError;
using nexa::VRefPtr;

VDBTableContext_dbqz_SubTable::VDBTableContext_dbqz_SubTable(VDBTableContext_dbqz_Table* parent,
                                                             VDBQzTableProxy* proxy, sWORD field)
    : VDBTableContext_dbqz(parent->GetBaseContext(), proxy), fParent(parent), fField(field) {}

CDBQzSubtableValue* VDBTableContext_dbqz_SubTable::GetSubtableValue() const {
  VDBRecord_dbqz* parentRecord = fParent->GetCurrentEngineRecordObject();
  nexa::VValue* value = nullptr;
  if (!parentRecord || parentRecord->GetEngineFieldValue(fField, 0, &value) != 0) return nullptr;
  return dynamic_cast<CDBQzSubtableValue*>(value);
}

void VDBTableContext_dbqz_SubTable::ResetToFirstSubrecord() {
  ++fChangeCount;
  CDBQzSubtableValue* value = GetSubtableValue();
  SetCurrentRecord(value && value->CountSelected() > 0 ? 1 : 0, nullptr);
}

void VDBTableContext_dbqz_SubTable::LoadPositionedRecord() {
  // The parent's move left the first subrecord positioned but unread: a field read reads it.
  if (GetPosition() > 0 && !GetCurrentEngineRecord()) GotoSelectedRecord(sLONG(GetPosition()) - 1, 0);
}

sLONG VDBTableContext_dbqz_SubTable::CountRecordsInTable() {
  CDBQzSubtableValue* value = GetSubtableValue();
  return value ? value->CountAll() : 0;
}

sLONG VDBTableContext_dbqz_SubTable::GetSelectionCount() {
  CDBQzSubtableValue* value = GetSubtableValue();
  return value ? value->CountSelected() : 0;
}

sLONG VDBTableContext_dbqz_SubTable::GetSelectionChangeCount() {
  return sLONG((nexa::uLONG(fParent->GetRecordChangeCount()) << 16) | fChangeCount);
}

bool VDBTableContext_dbqz_SubTable::IsReadOnly() const { return fParent->IsReadOnly(); }

void VDBTableContext_dbqz_SubTable::SelectAllRecords(sLONG flags) {
  CDBQzSubtableValue* value = GetSubtableValue();
  if (!value) return;
  ++fChangeCount;
  value->SelectAll();
  GotoFirstSelectedRecord(flags);
}

bool VDBTableContext_dbqz_SubTable::IsPastLastSelected() {
  return !(GetSelectionCount() > 0 && GetSelectedRecordIndex() != -1);
}

bool VDBTableContext_dbqz_SubTable::GotoSelectedRecord(sLONG index, sLONG flags) {
  CDBQzSubtableValue* value = GetSubtableValue();
  if (!value) return false;
  if (index < -1 || index >= value->CountSelected()) return false;
  sLONG position = index + 1;
  bool related = (flags & (kLoad_ManyToOne | kLoad_OneToMany)) != 0;
  if (flags & kLoad_PositionOnly) {
    SetCurrentRecord(position, nullptr);
  } else {
    VError err;
    VRefPtr<CDBQzRecord> subrecord = index == -1 ? nullptr : value->GetSelectedSubrecord(position, err);
    CDBQzRecord* current = GetCurrentEngineRecord();
    if (subrecord && current && subrecord.Get() == current) SetPosition(position);
    else SetCurrentRecord(position, subrecord.Get());
    if (!related) return true;
  }
  LoadRelatedRecords((flags & kLoad_ManyToOne) != 0, (flags & kLoad_OneToMany) != 0, 1);
  return true;
}

bool VDBTableContext_dbqz_SubTable::GotoRecordNumber(sLONG number, sLONG flags) {
  CDBQzSubtableValue* value = GetSubtableValue();
  if (!value) return false;
  if (flags & kLoad_PositionOnly) {
    SetCurrentRecord(GetPosition(), nullptr);
    return true;
  }
  VError err;
  VRefPtr<CDBQzRecord> subrecord = value->GetSubrecord(number + 1, err);
  SetCurrentRecord(GetPosition(), subrecord.Get());
  return err == nexa::VE_OK;
}

bool VDBTableContext_dbqz_SubTable::DeleteSelectedRecord(sLONG index, sLONG mode) {
  CDBQzSubtableValue* value = GetSubtableValue();
  if (!value || value->DeleteSelected(index + 1) != nexa::VE_OK) return false;
  if (mode == 2) {
    value->SetSelection({});
    ++fChangeCount;
  }
  return true;
}

bool VDBTableContext_dbqz_SubTable::DeleteCurrentRecord(sLONG mode) {
  sLONG index = GetSelectedRecordIndex();
  return index == -1 || DeleteSelectedRecord(index, mode);
}

bool VDBTableContext_dbqz_SubTable::AddNewRecord() {
  CDBQzSubtableValue* value = GetSubtableValue();
  if (!value) return false;
  VError err;
  VRefPtr<CDBQzRecord> subrecord = value->AddNew(err);
  if (!subrecord) return false;
  SetCurrentRecord(value->CountSelected(), subrecord.Get());
  ++fChangeCount;
  return true;
}

bool VDBTableContext_dbqz_SubTable::ApplyToSelection(VDBLanguageContext* context, VQzTokens* statement) {
  CDBQzSubtableValue* value = GetSubtableValue();
  if (!value || !context) return false;
  bool result = true;
  for (sLONG i = 0; result && i < value->CountSelected(); ++i) {
    GotoSelectedRecord(i, 0);
    sWORD code = VDBLanguageContext::ExecuteCode(context, statement, GetTableProxy(), nullptr, 3, nullptr, 0, nullptr);
    if (code != 0) result = false;
  }
  GotoFirstSelectedRecord(0);
  return result;
}

bool VDBTableContext_dbqz_SubTable::OrderSelection(VSortLines* lines) {
  CDBQzSubtableValue* value = GetSubtableValue();
  if (!value || !lines) return false;
  VRefPtr<nexa::CDBQzSortOrder> order = MakeEngineSortOrder(*lines, GetTableProxy());
  if (!order) return false;
  ++fChangeCount;
  return value->Sort(*order) == nexa::VE_OK;
}

// Statistics over fewer records than they need answer 0 instead of dividing by zero: the
// average, minimum and maximum of no record, the variance and deviation of one record or none.
bool VDBTableContext_dbqz_SubTable::ComputeStatistic(sLONG field, sLONG kind, nexa::CDBQzSelection*, ValueCell* out) {
  ClearValueCell(out);
  out->type = VT_UNDEFINED;
  CDBQzSubtableValue* value = GetSubtableValue();
  if (!value) return false;
  sLONG n = value->CountSelected();
  if (kind == kStat_Count) {
    out->type = VT_LONGINT;
    out->u.longint = n;
    return true;
  }
  QzValueType type = GetFieldValueType(GetTableProxy(), field, nullptr, 1);
  if (!IsNumericValueType(type)) return false;

  double sum = 0, squares = 0, maximum = 0, minimum = 0;
  sLONG counted = 0;
  for (sLONG i = 1; i <= n; ++i) {
    VError err;
    VRefPtr<CDBQzRecord> subrecord = value->GetSelectedSubrecord(i, err);
    if (err != nexa::VE_OK) return false;
    const nexa::DBQzValue* stored = subrecord ? subrecord->GetFieldValue(field) : nullptr;
    if (!stored) continue;  // a subrecord without the field counts for nothing
    double x = stored->GetReal();
    if (counted == 0 || x > maximum) maximum = x;
    if (counted == 0 || x < minimum) minimum = x;
    ++counted;
    sum += x;
    squares += x * x;
  }
  double variance = counted < 2 ? 0.0 : (counted * squares - sum * sum) / (double(counted) * (counted - 1));
  if (variance < 0) variance = 0;  // rounding of equal values
  double result;
  switch (kind) {
    case kStat_Sum: result = sum; break;
    case kStat_Average: result = counted == 0 ? 0.0 : sum / counted; break;
    case kStat_Maximum: result = maximum; break;
    case kStat_Minimum: result = minimum; break;
    case kStat_SumOfSquares: result = squares; break;
    case kStat_Variance: result = variance; break;
    case kStat_StandardDeviation: result = std::sqrt(variance); break;
    default: return false;
  }
  out->type = VT_REAL;
  out->u.real = result;
  return true;
}
