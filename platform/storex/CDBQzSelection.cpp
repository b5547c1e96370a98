#include "platform/storex/CDBQzSelection.h"

#include <algorithm>
#include <atomic>
#include <numeric>

#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzQuery.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzSet.h"
#include "platform/storex/DBQzSQLite.h"

namespace nexa {

namespace {
std::atomic<uLONG> gSelectionStamp{0};
constexpr size_t kLinearSearchLimit = 32;
}  // namespace

VRefPtr<CDBQzSelection> CDBQzSelection::New(sLONG tableNumber, sLONG kind) {
  VRefPtr<CDBQzSelection> s = VRefPtr<CDBQzSelection>::Adopt(new CDBQzSelection(tableNumber, kind));
  s->Changed();
  return s;
}

void CDBQzSelection::Changed() {
  fStamp = ++gSelectionStamp;
  fPositions.reset();
}

sLONG CDBQzSelection::GetRecordAt(sLONG position) const {
  return position >= 1 && size_t(position) <= fRecords.size() ? fRecords[size_t(position - 1)] : -1;
}

sLONG CDBQzSelection::FindRecord(sLONG recordNumber) const {
  if (fRecords.size() <= kLinearSearchLimit) {
    auto it = std::find(fRecords.begin(), fRecords.end(), recordNumber);
    return it == fRecords.end() ? -1 : sLONG(it - fRecords.begin());
  }
  if (!fPositions) {
    fPositions = std::make_unique<std::unordered_map<sLONG, sLONG>>();
    fPositions->reserve(fRecords.size());
    for (size_t i = 0; i < fRecords.size(); ++i) fPositions->try_emplace(fRecords[i], sLONG(i));
  }
  auto it = fPositions->find(recordNumber);
  return it == fPositions->end() ? -1 : it->second;
}

void CDBQzSelection::Append(sLONG recordNumber) {
  fRecords.push_back(recordNumber);
  Changed();
}

void CDBQzSelection::RemoveAt(sLONG index) {
  if (index < 0 || size_t(index) >= fRecords.size()) return;
  fRecords.erase(fRecords.begin() + index);
  Changed();
}

void CDBQzSelection::Reduce(sLONG count) {
  if (count < 0 || size_t(count) >= fRecords.size()) return;
  fRecords.resize(size_t(count));
  Changed();
}

void CDBQzSelection::Clear() {
  fRecords.clear();
  Changed();
}

void CDBQzSelection::Assign(std::vector<sLONG> records) {
  fRecords = std::move(records);
  Changed();
}

void CDBQzSelection::SetSingle(sLONG recordNumber) { Assign({recordNumber}); }

VRefPtr<CDBQzSelection> CDBQzSelection::Clone() const {
  VRefPtr<CDBQzSelection> copy = New(fTable, fKind);
  copy->Assign(fRecords);
  return copy;
}

VRefPtr<CDBQzSet> CDBQzSelection::ToSet() const { return ToSet(0, -1); }

VRefPtr<CDBQzSet> CDBQzSelection::ToSet(sLONG first, sLONG last) const {
  VRefPtr<CDBQzSet> set = CDBQzSet::New(fTable);
  if (first < 0) first = 0;
  size_t end = last < 0 || size_t(last) >= fRecords.size() ? fRecords.size() : size_t(last) + 1;
  for (size_t i = size_t(first); i < end; ++i) set->Add(fRecords[i]);
  return set;
}

VError CDBQzSelection::Sort(const CDBQzSortOrder& order, CDBQzBaseContext* context) {
  if (!context) return MakeDBError(kDBErr_InvalidArgument);
  CDBQzBase* base = context->GetBase();
  VRefPtr<CDBQzTable> table = base ? base->RetainTable(fTable) : nullptr;
  if (!table) return MakeDBError(kDBErr_NoSuchTable);
  if (order.Count() == 0 || fRecords.size() < 2) return VE_OK;
  VRefPtr<CDBQzSet> members = ToSet();
  bool onlyOwnFields = !order.HasExpression();
  for (const auto& item : order.GetItems())
    onlyOwnFields &= item.field && item.field->GetTableNumber() == fTable;
  VError err;

  if (onlyOwnFields && members->Count() == sLONG8(fRecords.size())) {
    // By SQL: ORDER BY the fields with the qz collation, then the old position for stability.
    std::unordered_map<sLONG, sLONG> positions;
    positions.reserve(fRecords.size());
    for (size_t i = 0; i < fRecords.size(); ++i) positions.emplace(fRecords[i], sLONG(i));
    std::string sql = "SELECT rn FROM " + DataTableName(fTable) + " WHERE qz_inset(?1, rn) ORDER BY ";
    for (const auto& item : order.GetItems())
      sql += DataColumnName(item.field->GetNumber()) + (IsStringKind(item.field->GetKind()) ? " COLLATE qz" : "") +
             (item.ascending ? " ASC, " : " DESC, ");
    sql += "qz_pos(?2, rn)";
    DBQzConnection* connection = context->GetConnection(err);
    if (!connection) return err;
    sqlite3_stmt* stmt = connection->Prepare(sql, err);
    if (!stmt) return err;
    std::vector<sLONG> sorted;
    sorted.reserve(fRecords.size());
    {
      StStatementReset reset(stmt);
      sqlite3_bind_pointer(stmt, 1, members.Get(), kSetPointerType, nullptr);
      sqlite3_bind_pointer(stmt, 2, &positions, kPositionPointerType, nullptr);
      if ((err = CollectRecordNumbers(stmt, sorted)) != VE_OK) return err;
    }
    // Records deleted since the selection was made keep their order after the others.
    if (sorted.size() < fRecords.size()) {
      VRefPtr<CDBQzSet> found = CDBQzSet::New(fTable);
      for (sLONG n : sorted) found->Add(n);
      for (sLONG n : fRecords)
        if (!found->Contains(n)) sorted.push_back(n);
    }
    Assign(std::move(sorted));
    return VE_OK;
  }

  // Keys computed record by record (expressions, or fields of other tables are not sorted here).
  const auto& items = order.GetItems();
  std::vector<std::vector<DBQzValue>> keys(fRecords.size(), std::vector<DBQzValue>(items.size()));
  for (size_t r = 0; r < fRecords.size(); ++r) {
    VRefPtr<CDBQzRecord> record = table->LoadRecord(fRecords[r], false, context, err);
    if (err != VE_OK) return err;
    if (!record) continue;
    for (size_t k = 0; k < items.size(); ++k) {
      if (items[k].expression) {
        keys[r][k] = items[k].expression->EvaluateToValue(context, record.Get(), err);
        if (err != VE_OK) return err;
      } else if (items[k].field && items[k].field->GetTableNumber() == fTable) {
        if (const DBQzValue* v = record->GetFieldValue(items[k].field->GetNumber())) keys[r][k] = *v;
      }
    }
  }
  const DBQzCollator& collator = base->GetCollator();
  std::vector<size_t> indexes(fRecords.size());
  std::iota(indexes.begin(), indexes.end(), 0);
  std::stable_sort(indexes.begin(), indexes.end(), [&](size_t a, size_t b) {
    for (size_t k = 0; k < items.size(); ++k) {
      int c = DBQzCompareValues(keys[a][k], keys[b][k], collator);
      if (c != 0) return items[k].ascending ? c < 0 : c > 0;
    }
    return false;
  });
  std::vector<sLONG> sorted;
  sorted.reserve(fRecords.size());
  for (size_t i : indexes) sorted.push_back(fRecords[i]);
  Assign(std::move(sorted));
  return VE_OK;
}

VError CDBQzSelection::DeleteRecords(CDBQzBaseContext* context, CDBQzSet* lockedOut) {
  if (!context) return MakeDBError(kDBErr_InvalidArgument);
  CDBQzBase* base = context->GetBase();
  VRefPtr<CDBQzTable> table = base ? base->RetainTable(fTable) : nullptr;
  if (!table) return MakeDBError(kDBErr_NoSuchTable);
  bool started = false;
  VError err = context->BeginWrite(started);
  if (err != VE_OK) return err;
  for (sLONG recordNumber : std::vector<sLONG>(fRecords)) {
    VError one = table->DeleteRecord(recordNumber, context);
    if (one == MakeDBError(kDBErr_RecordLocked) || one == MakeDBError(kDBErr_IntegrityReject) ||
        ErrorComponent(one) != kCOMPONENT_DBMG) {
      if (one != VE_OK && lockedOut) lockedOut->Add(recordNumber);
      continue;
    }
    if (one != VE_OK) {
      err = one;
      break;
    }
  }
  return context->EndWrite(started, err);
}

VError CDBQzSelection::GetDistinctValues(const CDBQzField& field, CDBQzBaseContext* context,
                                         std::vector<DBQzValue>& out) const {
  out.clear();
  if (!context || field.GetTableNumber() != fTable) return MakeDBError(kDBErr_InvalidArgument);
  VError err;
  DBQzConnection* connection = context->GetConnection(err);
  if (!connection) return err;
  std::string column = DataColumnName(field.GetNumber()) + (IsStringKind(field.GetKind()) ? " COLLATE qz" : "");
  sqlite3_stmt* stmt = connection->Prepare("SELECT " + DataColumnName(field.GetNumber()) + " FROM " +
                                               DataTableName(fTable) + " WHERE qz_inset(?1, rn) GROUP BY " + column +
                                               " ORDER BY " + column,
                                           err);
  if (!stmt) return err;
  VRefPtr<CDBQzSet> members = ToSet();
  StStatementReset reset(stmt);
  sqlite3_bind_pointer(stmt, 1, members.Get(), kSetPointerType, nullptr);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    out.emplace_back();
    ReadColumn(stmt, 0, field.GetKind(), out.back());
  }
  return rc == SQLITE_DONE ? VE_OK : DBQzErrorFromSQLite(rc);
}

}  // namespace nexa
