#include "platform/storex/CDBQzRecord.h"

#include <climits>

#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/DBQzSQLite.h"

namespace nexa {

namespace {
constexpr sLONG kDefaultAlphaLength = 255;
}

CDBQzRecord::CDBQzRecord(CDBQzTable* table, CDBQzBaseContext* context) : fTable(table), fContext(context) {}

CDBQzRecord::~CDBQzRecord() {
  if (fHoldsLock && fContext) fContext->ReleaseRecordLock(fTable->GetNumber(), fRecordNumber);
}

bool CDBQzRecord::IsModified() const {
  for (bool m : fModified)
    if (m) return true;
  return false;
}

bool CDBQzRecord::IsFieldModified(sLONG field) const {
  return field >= 1 && size_t(field) <= fModified.size() && fModified[size_t(field - 1)];
}

sLONG CDBQzRecord::GetFieldStamp(sLONG field) const {
  return field >= 1 && size_t(field) <= fFieldStamps.size() ? fFieldStamps[size_t(field - 1)] : 0;
}

const DBQzValue* CDBQzRecord::GetFieldValue(sLONG field) const {
  return const_cast<CDBQzRecord*>(this)->GetFieldValueForWrite(field);
}

DBQzValue* CDBQzRecord::GetFieldValueForWrite(sLONG field) {
  VRefPtr<CDBQzField> f = fTable->RetainField(field);
  if (!f) return nullptr;
  if (size_t(field) > fValues.size()) {
    // A field added after the record was read: it holds the empty value.
    size_t old = fValues.size();
    fValues.resize(size_t(field));
    fFieldStamps.resize(size_t(field), 0);
    fModified.resize(size_t(field), false);
    for (size_t i = old; i < fValues.size(); ++i)
      if (VRefPtr<CDBQzField> added = fTable->RetainField(sLONG(i + 1)))
        fValues[i] = DBQzValue::EmptyOfKind(added->GetKind());
  }
  return &fValues[size_t(field - 1)];
}

void CDBQzRecord::TouchField(sLONG field) {
  if (!GetFieldValueForWrite(field)) return;
  fModified[size_t(field - 1)] = true;
  ++fFieldStamps[size_t(field - 1)];
}

VError CDBQzRecord::SetFieldValue(sLONG field, const DBQzValue& value) {
  VRefPtr<CDBQzField> f = fTable->RetainField(field);
  DBQzValue* slot = GetFieldValueForWrite(field);
  if (!f || !slot) return MakeDBError(kDBErr_NoSuchField);
  DBQzValue converted;
  if (!value.ConvertTo(f->GetKind(), converted)) return MakeDBError(kDBErr_ValueConversion);
  if (converted.IsNull() && f->IsNeverNull()) converted = DBQzValue::EmptyOfKind(f->GetKind());
  if (f->GetKind() == DB_STRING) {
    sLONG limit = f->GetLimitingLength() > 0 ? f->GetLimitingLength() : kDefaultAlphaLength;
    if (converted.GetString().GetLength() > limit) {
      VString cut = converted.GetString();
      cut.Truncate(limit);
      converted = DBQzValue::String(cut);
    }
  }
  *slot = std::move(converted);
  TouchField(field);
  return VE_OK;
}

VError CDBQzRecord::SetFieldNull(sLONG field) { return SetFieldValue(field, DBQzValue()); }

std::vector<sLONG> CDBQzRecord::GetModifiedFields() const {
  std::vector<sLONG> out;
  for (size_t i = 0; i < fModified.size(); ++i)
    if (fModified[i]) out.push_back(sLONG(i + 1));
  return out;
}

VError CDBQzRecord::Save() {
  CDBQzBase* base = fTable->GetBase();
  if (!base || base->IsClosed()) return MakeDBError(kDBErr_BaseClosed);
  if (!fContext) return MakeDBError(kDBErr_InvalidArgument);
  if (fReadOnly) {
    sLONG table = fTable->GetNumber();
    CDBQzBaseContext* owner = base->GetRecordLockOwner(table, fRecordNumber);
    return MakeDBError(owner && owner != fContext.Get() ? kDBErr_RecordLocked : kDBErr_DataReadOnly);
  }
  if (!base->IsDataWritable()) return MakeDBError(base->HasDataFile() ? kDBErr_DataReadOnly : kDBErr_NoDataFile);
  if (!IsNew() && !IsModified()) return VE_OK;
  if (DBQzTriggerManager* triggers = base->GetTriggerManager()) {
    DBQzTriggerEvent event = IsNew() ? DB_TriggerSaveNew : DB_TriggerSaveExisting;
    if (triggers->HasTrigger(fTable->GetNumber(), event)) {
      VError refused = triggers->RunTrigger(fContext.Get(), this, event);
      if (refused != VE_OK) return refused;
    }
  }
  VError err;
  DBQzConnection* connection = fContext->GetConnection(err);
  if (!connection) return err;
  auto statements = fTable->GetDataStatements();
  if (!statements->columns.empty()) GetFieldValueForWrite(statements->columns.back());  // every column has a value
  auto valueOf = [&](size_t i) -> const DBQzValue& { return fValues[size_t(statements->columns[i] - 1)]; };

  bool started = false;
  if ((err = fContext->BeginWrite(started)) != VE_OK) return err;
  sLONG8 newNumber = -1;
  if (IsNew()) {
    sqlite3_stmt* stmt = connection->Prepare(statements->insert, err);
    if (stmt) {
      for (size_t i = 0; i < statements->columns.size(); ++i) BindValue(stmt, int(i) + 1, valueOf(i));
      int rc = sqlite3_step(stmt);
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
      if (rc != SQLITE_DONE) err = DBQzErrorFromSQLite(rc);
      else newNumber = sqlite3_last_insert_rowid(connection->Get());
      if (err == VE_OK && newNumber > INT_MAX) err = MakeDBError(kDBErr_DiskFull);
    }
    if (err == VE_OK) fContext->NoteSequenceUsed(fTable->GetNumber(), fSequence);
  } else {
    std::string sql = "UPDATE " + DataTableName(fTable->GetNumber()) + " SET st = st + 1";
    std::vector<size_t> bound;
    for (size_t i = 0; i < statements->columns.size(); ++i) {
      if (!IsFieldModified(statements->columns[i])) continue;
      bound.push_back(i);
      sql += ", " + DataColumnName(statements->columns[i]) + " = ?" + std::to_string(bound.size());
    }
    sql += " WHERE rn = ?" + std::to_string(bound.size() + 1);
    sqlite3_stmt* stmt = connection->Prepare(sql, err);
    if (stmt) {
      for (size_t j = 0; j < bound.size(); ++j) BindValue(stmt, int(j) + 1, valueOf(bound[j]));
      sqlite3_bind_int64(stmt, int(bound.size()) + 1, fRecordNumber);
      int rc = sqlite3_step(stmt);
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
      if (rc != SQLITE_DONE) err = DBQzErrorFromSQLite(rc);
      else if (sqlite3_changes(connection->Get()) == 0) err = MakeDBError(kDBErr_RecordDeleted);
    }
  }
  err = fContext->EndWrite(started, err);
  if (err != VE_OK) return err;
  if (newNumber >= 0) {
    fRecordNumber = sLONG(newNumber);
    fHoldsLock = base->TryLockRecord(fTable->GetNumber(), fRecordNumber, fContext.Get());
  }
  ++fStamp;
  fModified.assign(fModified.size(), false);
  return VE_OK;
}

VRefPtr<CDBQzRecord> CDBQzRecord::Clone() const {
  VRefPtr<CDBQzRecord> copy = VRefPtr<CDBQzRecord>::Adopt(new CDBQzRecord(fTable.Get(), fContext.Get()));
  copy->fRecordNumber = fRecordNumber;
  copy->fSequence = fSequence;
  copy->fStamp = fStamp;
  copy->fReadOnly = true;
  copy->fValues = fValues;
  copy->fFieldStamps = fFieldStamps;
  copy->fModified = fModified;
  return copy;
}

}  // namespace nexa
