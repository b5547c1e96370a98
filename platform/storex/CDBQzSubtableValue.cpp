#include "platform/storex/CDBQzSubtableValue.h"

#include <algorithm>

#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzQuery.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/DBQzErrors.h"

namespace nexa {

namespace {

// The first key field of the subtable's table, 0 when it has none.
sLONG FindKeyField(const CDBQzTable& table) {
  for (sLONG n = 1; n <= table.CountFields(); ++n) {
    VRefPtr<CDBQzField> f = table.RetainField(n);
    if (f && f->GetKind() == DB_SUBTABLE_KEY) return n;
  }
  return 0;
}

}  // namespace

CDBQzSubtableValue::CDBQzSubtableValue(CDBQzTable* table, CDBQzBaseContext* context, sLONG keyField, bool lock)
    : fTable(table), fContext(context), fKeyField(keyField), fLock(lock) {}

CDBQzSubtableValue::CDBQzSubtableValue(const CDBQzSubtableValue& other)
    : VValue(other),
      fTable(other.fTable),
      fContext(other.fContext),
      fKeyField(other.fKeyField),
      fLock(other.fLock),
      fHeld(other.fHeld),
      fEntries(other.fEntries),
      fSelected(other.fSelected),
      fDeleted(other.fDeleted) {}

CDBQzSubtableValue::~CDBQzSubtableValue() = default;

CDBQzSubtableValue* CDBQzSubtableValue::New(CDBQzRecord* parent, sLONG field, VError& outErr) {
  outErr = MakeDBError(kDBErr_InvalidArgument);
  CDBQzTable* parentTable = parent ? parent->GetTable() : nullptr;
  if (!parentTable || !parent->GetContext()) return nullptr;
  VRefPtr<CDBQzField> f = parentTable->RetainField(field);
  CDBQzBase* base = parentTable->GetBase();
  if (!f || f->GetKind() != DB_SUBTABLE || !base) return nullptr;
  VRefPtr<CDBQzTable> table = base->RetainTable(f->GetSubtableTableNumber());
  sLONG key = table ? FindKeyField(*table) : 0;
  if (!key) return nullptr;

  auto* value = new CDBQzSubtableValue(table.Get(), parent->GetContext(), key, !parent->IsReadOnly());
  outErr = VE_OK;
  if (!parent->IsNew()) {
    VRefPtr<CDBQzQuery> query = CDBQzQuery::New(table->GetNumber());
    VRefPtr<CDBQzField> keyField = table->RetainField(key);
    outErr = query->AddCriterion(keyField.Get(), DB_EqualStrict, DBQzValue::Integer(parent->GetRecordNumber()));
    VRefPtr<CDBQzQueryResult> result;
    if (outErr == VE_OK) result = table->ExecuteQuery(*query, parent->GetContext(), DBQzQueryOptions(), outErr);
    if (outErr != VE_OK) {
      delete value;
      return nullptr;
    }
    if (result && result->selection)
      for (sLONG rn : result->selection->GetRecords()) value->fEntries.push_back(Entry{rn, nullptr});
  }
  value->SelectAll();
  return value;
}

CDBQzSubtableValue* CDBQzSubtableValue::NewHeld(CDBQzTable* table, CDBQzBaseContext* context,
                                                std::vector<VRefPtr<CDBQzRecord>> subrecords) {
  if (!table) return nullptr;
  auto* value = new CDBQzSubtableValue(table, context, FindKeyField(*table), false);
  value->fHeld = true;
  for (auto& record : subrecords)
    if (record) value->fEntries.push_back(Entry{record->GetRecordNumber(), std::move(record)});
  value->SelectAll();
  return value;
}

sLONG CDBQzSubtableValue::GetSelectedNumber(sLONG index) const {
  return index >= 1 && index <= CountSelected() ? fSelected[size_t(index - 1)] : 0;
}

VRefPtr<CDBQzRecord> CDBQzSubtableValue::GetSubrecord(sLONG number, VError& outErr) {
  outErr = VE_OK;
  if (number < 1 || number > CountAll()) return nullptr;
  Entry& entry = fEntries[size_t(number - 1)];
  if (!entry.record) {
    entry.record = fTable->LoadRecord(entry.recordNumber, fLock, fContext.Get(), outErr);
    if (!entry.record && outErr == VE_OK) outErr = MakeDBError(kDBErr_RecordDeleted);
  }
  return entry.record;
}

VRefPtr<CDBQzRecord> CDBQzSubtableValue::GetSelectedSubrecord(sLONG index, VError& outErr) {
  return GetSubrecord(GetSelectedNumber(index), outErr);
}

void CDBQzSubtableValue::SelectAll() {
  fSelected.resize(fEntries.size());
  for (size_t i = 0; i < fSelected.size(); ++i) fSelected[i] = sLONG(i + 1);
}

VError CDBQzSubtableValue::SetSelection(const std::vector<sLONG>& numbers) {
  for (sLONG n : numbers)
    if (n < 1 || n > CountAll()) return MakeDBError(kDBErr_InvalidArgument);
  fSelected = numbers;
  return VE_OK;
}

void CDBQzSubtableValue::Renumber(sLONG removed) {
  std::erase(fSelected, removed);
  for (sLONG& n : fSelected)
    if (n > removed) --n;
}

VError CDBQzSubtableValue::DeleteSelected(sLONG index) {
  sLONG number = GetSelectedNumber(index);
  if (!number) return MakeDBError(kDBErr_InvalidArgument);
  sLONG rn = fEntries[size_t(number - 1)].recordNumber;
  if (rn >= 0) fDeleted.push_back(rn);
  fEntries.erase(fEntries.begin() + (number - 1));
  Renumber(number);
  return VE_OK;
}

VRefPtr<CDBQzRecord> CDBQzSubtableValue::AddNew(VError& outErr) {
  outErr = VE_OK;
  VRefPtr<CDBQzRecord> record = fHeld ? CDBQzRecord::NewRemote(fTable.Get(), fContext.Get(), CDBQzRecord::kNewRecordNumber, false)
                                      : fTable->NewRecord(fContext.Get(), outErr);
  if (!record) return nullptr;
  fEntries.push_back(Entry{CDBQzRecord::kNewRecordNumber, record});
  fSelected.push_back(CountAll());
  return record;
}

VError CDBQzSubtableValue::Sort(const CDBQzSortOrder& order) {
  if (order.HasExpression() || order.GetTableNumber() != fTable->GetNumber())
    return MakeDBError(kDBErr_InvalidArgument);
  CDBQzBase* base = fTable->GetBase();
  if (!base) return MakeDBError(kDBErr_BaseClosed);
  VError err = VE_OK;
  for (sLONG n : fSelected)
    if (GetSubrecord(n, err); err != VE_OK) return err;
  const DBQzCollator& collator = base->GetCollator();
  auto less = [&](sLONG a, sLONG b) {
    const CDBQzRecord& ra = *fEntries[size_t(a - 1)].record;
    const CDBQzRecord& rb = *fEntries[size_t(b - 1)].record;
    for (const auto& item : order.GetItems()) {
      const DBQzValue* va = ra.GetFieldValue(item.field->GetNumber());
      const DBQzValue* vb = rb.GetFieldValue(item.field->GetNumber());
      int c = DBQzCompareValues(va ? *va : DBQzValue(), vb ? *vb : DBQzValue(), collator);
      if (c != 0) return item.ascending ? c < 0 : c > 0;
    }
    return false;
  };
  std::stable_sort(fSelected.begin(), fSelected.end(), less);
  return VE_OK;
}

bool CDBQzSubtableValue::IsModified() const {
  if (!fDeleted.empty()) return true;
  for (const Entry& e : fEntries)
    if (e.record && (e.record->IsNew() || e.record->IsModified())) return true;
  return false;
}

VError CDBQzSubtableValue::Save(sLONG parentRecordNumber) {
  if (parentRecordNumber < 0 || fHeld) return MakeDBError(kDBErr_InvalidArgument);
  while (!fDeleted.empty()) {
    VError err = fTable->DeleteRecord(fDeleted.back(), fContext.Get());
    if (err != VE_OK) return err;
    fDeleted.pop_back();
  }
  for (Entry& e : fEntries) {
    if (!e.record || (!e.record->IsNew() && !e.record->IsModified())) continue;
    const DBQzValue* key = e.record->GetFieldValue(fKeyField);
    if (!key || key->GetInteger() != parentRecordNumber || key->IsNull()) {
      VError err = e.record->SetFieldValue(fKeyField, DBQzValue::Integer(parentRecordNumber));
      if (err != VE_OK) return err;
    }
    if (VError err = e.record->Save(); err != VE_OK) return err;
    e.recordNumber = e.record->GetRecordNumber();
  }
  return VE_OK;
}

}  // namespace nexa
