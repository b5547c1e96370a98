#include "platform/storex/CDBQzTable.h"

#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzQuery.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/CDBQzSet.h"
#include "platform/storex/DBQzSQLite.h"

namespace nexa {

VRefPtr<CDBQzQueryResult> DBQzExecuteQuery(CDBQzTable& table, const CDBQzQuery& query, CDBQzBaseContext* context,
                                           const DBQzQueryOptions& options, VError& outErr);

// --- catalog ------------------------------------------------------------------------------------

VString CDBQzTable::GetName() const {
  if (!fBase) return fName;
  std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
  return fName;
}

sLONG CDBQzTable::GetStamp() const {
  if (!fBase) return fStamp;
  std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
  return fStamp;
}

bool CDBQzTable::IsDeleted() const {
  if (!fBase) return true;
  std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
  return fDeleted;
}

bool CDBQzTable::IsExcludedFromLists() const { return fHidden; }

bool CDBQzTable::KeepsRecordStamps() const {
  if (!fBase) return false;
  std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
  bool on = false;
  return fExtra && fExtra->GetBool(kRecordStampsProperty, on) && on;
}
bool CDBQzTable::LeavesTagOnDelete() const { return fLeaveTagOnDelete; }

sWORD CDBQzTable::CountFields() const {
  if (!fBase) return sWORD(fFields.size());
  std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
  return sWORD(fFields.size());
}

VRefPtr<CDBQzField> CDBQzTable::RetainField(sLONG number) const {
  if (!fBase) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
  if (number < 1 || size_t(number) > fFields.size()) return nullptr;
  return fFields[size_t(number - 1)];
}

sWORD CDBQzTable::FindField(const VString& name) const {
  if (!fBase) return 0;
  std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
  std::u16string folded = DBQzCollator::Fold(name.View());
  for (const auto& f : fFields)
    if (f && DBQzCollator::Fold(f->fDef.name.View()) == folded) return f->GetNumber();
  return 0;
}

std::vector<sLONG> CDBQzTable::GetFieldStamps() const {
  std::vector<sLONG> stamps;
  if (!fBase) return stamps;
  std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
  for (const auto& f : fFields) stamps.push_back(f ? f->fStamp : 0);
  return stamps;
}

std::vector<VRefPtr<CDBQzRelation>> CDBQzTable::GetRelationsStarting() const {
  std::vector<VRefPtr<CDBQzRelation>> out;
  if (!fBase) return out;
  for (const auto& r : fBase->GetRelations())
    if (r->GetSourceTableNumber() == fNumber) out.push_back(r);
  return out;
}

std::vector<VRefPtr<CDBQzRelation>> CDBQzTable::GetRelationsEnding() const {
  std::vector<VRefPtr<CDBQzRelation>> out;
  if (!fBase) return out;
  for (const auto& r : fBase->GetRelations())
    if (r->GetDestinationTableNumber() == fNumber) out.push_back(r);
  return out;
}

std::vector<VRefPtr<CDBQzIndex>> CDBQzTable::GetIndexes() const {
  std::vector<VRefPtr<CDBQzIndex>> out;
  if (!fBase) return out;
  for (const auto& i : fBase->GetIndexes())
    if (i->GetTableNumber() == fNumber) out.push_back(i);
  return out;
}

VRefPtr<DBQzBag> CDBQzTable::RetainExtraProperties() const {
  if (!fBase) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
  return fExtra ? fExtra->Clone() : nullptr;
}

VError CDBQzTable::SetExtraProperties(const DBQzBag* bag, CDBQzBaseContext* context) {
  return fBase ? fBase->SetTableExtra(*this, bag, context) : MakeDBError(kDBErr_BaseClosed);
}

VError CDBQzTable::SetName(const VString& name, CDBQzBaseContext* context) {
  return fBase ? fBase->RenameTable(*this, name, context) : MakeDBError(kDBErr_BaseClosed);
}

VError CDBQzTable::AddField(const DBQzFieldDefinition& def, CDBQzBaseContext* context, sWORD* outNumber) {
  return fBase ? fBase->AddField(*this, def, context, outNumber) : MakeDBError(kDBErr_BaseClosed);
}

VError CDBQzTable::DeleteField(sLONG number, CDBQzBaseContext* context) {
  return fBase ? fBase->DeleteField(*this, number, context) : MakeDBError(kDBErr_BaseClosed);
}

std::vector<sLONG> CDBQzTable::GetRetiredFieldNumbers() const {
  if (!fBase) return {};
  std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
  return std::vector<sLONG>(fRetiredFields.begin(), fRetiredFields.end());
}

VError CDBQzTable::RetireFieldNumber(sLONG number) {
  return fBase ? fBase->RetireFieldNumber(*this, number) : MakeDBError(kDBErr_BaseClosed);
}

void CDBQzTable::Invalidate() {
  fStatements.store(nullptr, std::memory_order_release);
  ++fLayoutVersion;
}

const CDBQzTable::DataStatements* CDBQzTable::GetDataStatements() const {
  if (const DataStatements* current = fStatements.load(std::memory_order_acquire)) return current;
  std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
  return GetDataStatementsLocked();
}

const CDBQzTable::DataStatements* CDBQzTable::GetDataStatementsLocked() const {
  if (const DataStatements* current = fStatements.load(std::memory_order_acquire)) return current;
  auto s = std::make_unique<DataStatements>();
  s->slots = fFields;
  s->version = fLayoutVersion;
  s->empties.reserve(fFields.size());
  s->forms.resize(fFields.size());
  for (size_t i = 0; i < fFields.size(); ++i) {
    const CDBQzField* f = fFields[i].Get();
    s->empties.push_back(f ? DBQzValue::EmptyOfKind(f->GetKind()) : DBQzValue());
    if (!f) continue;
    SlotForm& form = s->forms[i];
    const DBQzFieldKind kind = f->GetKind();
    form.kind = kind;
    form.storage = DBQzValue::StorageKindOf(kind);
    form.live = true;
    // Integers narrow to their width, alpha cuts to its length: those go through the conversion.
    form.storesAsGiven = kind != DB_BYTE && kind != DB_WORD && kind != DB_LONG && kind != DB_SUBTABLE_KEY && kind != DB_STRING;
    form.neverNull = f->IsNeverNull();
    if (kind == DB_STRING) form.alphaLimit = f->GetAlphaLimit();
    if (f->IsAutoSequence()) s->autoSequenceSlots.push_back(i);
  }
  std::string name = DataTableName(fNumber), columns, values;
  for (const auto& f : fFields) {
    if (!f) continue;
    s->columns.push_back(f->GetNumber());
    s->kinds.push_back(f->GetKind());
    columns += ", " + DataColumnName(f->GetNumber());
    values += ", ?" + std::to_string(s->columns.size());
  }
  s->load = "SELECT st" + columns + " FROM " + name + " WHERE rn = ?1";
  s->insert = "INSERT INTO " + name + "(st" + columns + ") VALUES(1" + values + ")";
  const DataStatements* built = s.get();
  fLayouts.push_back(std::move(s));
  fStatements.store(built, std::memory_order_release);
  return built;
}

sLONG8 CDBQzTable::TakeSequenceNumber() {
  sLONG8 next = fNextSequence.load(std::memory_order_relaxed);
  while (next > 0)
    if (fNextSequence.compare_exchange_weak(next, next + 1, std::memory_order_relaxed)) return next;
  return fBase->TakeSequenceNumber(fNumber);
}

// --- records ------------------------------------------------------------------------------------

namespace {

VError CheckDataCall(const CDBQzBase* base, CDBQzBaseContext* context) {
  if (!base || base->IsClosed()) return MakeDBError(kDBErr_BaseClosed);
  if (!context || context->GetBase() != base) return MakeDBError(kDBErr_InvalidArgument);
  return VE_OK;
}

}  // namespace

sLONG8 CDBQzTable::CountRecords(CDBQzBaseContext* context, VError* outErr) const {
  VError err = CheckDataCall(fBase, context);
  DBQzConnection* connection = err == VE_OK ? context->GetConnection(err) : nullptr;
  sLONG8 count = 0;
  if (connection) {
    sqlite3_stmt* stmt = connection->Prepare("SELECT count(*) FROM " + DataTableName(fNumber), err);
    if (stmt) {
      StStatementReset reset(stmt);
      int rc = sqlite3_step(stmt);
      if (rc == SQLITE_ROW) count = sqlite3_column_int64(stmt, 0);
      else err = DBQzErrorFromSQLite(rc);
    }
  }
  if (outErr) *outErr = err;
  return count;
}

VRefPtr<CDBQzRecord> CDBQzTable::NewRecord(CDBQzBaseContext* context, VError& outErr) {
  outErr = CheckDataCall(fBase, context);
  if (outErr != VE_OK) return nullptr;
  if (!fBase->HasDataFile()) {
    outErr = MakeDBError(kDBErr_NoDataFile);
    return nullptr;
  }
  const DataStatements* layout = GetDataStatements();
  VRefPtr<CDBQzRecord> record = CDBQzRecord::Make(this, context, layout);
  record->fSequence = TakeSequenceNumber();
  // The other fields already hold their empty value.
  for (size_t i : layout->autoSequenceSlots) record->fSlots[i].value.AssignInteger(record->fSequence);
  return record;
}

VRefPtr<CDBQzRecord> CDBQzTable::LoadRecord(sLONG recordNumber, bool lock, CDBQzBaseContext* context,
                                            VError& outErr) {
  outErr = CheckDataCall(fBase, context);
  if (outErr != VE_OK || recordNumber < 0) return nullptr;
  DBQzConnection* connection = context->GetConnection(outErr);
  if (!connection) return nullptr;
  auto layout = GetDataStatements();
  sqlite3_stmt* stmt =
      context->GetKeptStatement(fNumber, layout->version, CDBQzBaseContext::kLoadStatement, layout->load, outErr);
  if (!stmt) return nullptr;
  StStatementReset reset(stmt);
  sqlite3_bind_int64(stmt, 1, recordNumber);
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) outErr = DBQzErrorFromSQLite(rc);
    return nullptr;
  }
  return RecordFromRow(stmt, 0, recordNumber, lock, context, layout, outErr);
}

VRefPtr<CDBQzRecord> CDBQzTable::RecordFromRow(sqlite3_stmt* row, int first, sLONG recordNumber, bool lock,
                                               CDBQzBaseContext* context, const DataStatements* layout,
                                               VError& outErr) {
  outErr = VE_OK;
  // Nobody changes a record without its lock, so a row read just before the lock is taken is current.
  bool locked = lock && fBase->IsDataWritable() && fBase->TryLockRecord(fNumber, recordNumber, context);
  VRefPtr<CDBQzRecord> record = CDBQzRecord::Make(this, context, layout);
  record->fRecordNumber = recordNumber;
  record->fHoldsLock = locked;
  record->fReadOnly = !locked;
  record->fStamp = sqlite3_column_int64(row, first);
  for (size_t i = 0; i < layout->columns.size(); ++i)
    ReadColumn(row, first + int(i) + 1, layout->kinds[i], record->fSlots[size_t(layout->columns[i] - 1)].value);
  DBQzTriggerManager* triggers = fBase->GetTriggerManager();
  if (triggers && triggers->HasTrigger(fNumber, DB_TriggerLoad)) {
    outErr = triggers->RunTrigger(context, record.Get(), DB_TriggerLoad);
    if (outErr != VE_OK) return nullptr;
  }
  return record;
}

bool CDBQzTable::RecordExists(sLONG recordNumber, CDBQzBaseContext* context, VError* outError) const {
  VError err = CheckDataCall(fBase, context);
  DBQzConnection* connection = err == VE_OK && recordNumber >= 0 ? context->GetConnection(err) : nullptr;
  sqlite3_stmt* stmt =
      connection ? connection->Prepare("SELECT 1 FROM " + DataTableName(fNumber) + " WHERE rn = ?1", err) : nullptr;
  int rc = SQLITE_DONE;
  if (stmt) {
    StStatementReset reset(stmt);
    sqlite3_bind_int64(stmt, 1, recordNumber);
    rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) err = connection->ErrorOf(rc);
  }
  if (outError) *outError = err;
  return rc == SQLITE_ROW;
}

VError CDBQzTable::DeleteRecord(sLONG recordNumber, CDBQzBaseContext* context) {
  VError err = CheckDataCall(fBase, context);
  if (err != VE_OK) return err;
  if (!fBase->IsDataWritable()) return MakeDBError(fBase->HasDataFile() ? kDBErr_DataReadOnly : kDBErr_NoDataFile);
  CDBQzBaseContext* owner = fBase->GetRecordLockOwner(fNumber, recordNumber);
  if (owner && owner != context) return MakeDBError(kDBErr_RecordLocked);
  DBQzConnection* connection = context->GetConnection(err);
  if (!connection) return err;

  DBQzTriggerManager* triggers = fBase->GetTriggerManager();
  std::vector<VRefPtr<CDBQzRelation>> ending = GetRelationsEnding();
  const bool needsRecord = DeletesRecordByRecord();
  VRefPtr<CDBQzRecord> record;
  if (needsRecord) {
    record = LoadRecord(recordNumber, true, context, err);
    if (err != VE_OK) return err;
    if (!record) return VE_OK;
    if (record->IsReadOnly()) return MakeDBError(kDBErr_RecordLocked);
    if (triggers && triggers->HasTrigger(fNumber, DB_TriggerDelete) &&
        (err = triggers->RunTrigger(context, record.Get(), DB_TriggerDelete)) != VE_OK)
      return err;
  }

  bool started = false;
  if ((err = context->BeginWrite(started)) != VE_OK) return err;
  // Relations that end at this table decide what happens to the many records.
  for (const auto& r : ending) {
    if (err != VE_OK || r->GetIntegrity() == DB_IntegrityNone) continue;
    VRefPtr<CDBQzSelection> many = r->LoadMany(*record, context, err);
    if (err != VE_OK || !many || many->Count() == 0) continue;
    if (r->GetIntegrity() == DB_IntegrityReject) {
      err = MakeDBError(kDBErr_IntegrityReject);
    } else if (VRefPtr<CDBQzTable> manyTable = fBase->RetainTable(r->GetSourceTableNumber())) {
      for (sLONG n : many->GetRecords())
        if (err == VE_OK) err = manyTable->DeleteRecord(n, context);
    }
  }
  if (err == VE_OK) {
    sqlite3_stmt* stmt = connection->Prepare("DELETE FROM " + DataTableName(fNumber) + " WHERE rn = ?1", err);
    if (stmt) {
      sqlite3_bind_int64(stmt, 1, recordNumber);
      int rc = sqlite3_step(stmt);
      sqlite3_reset(stmt);
      if (rc != SQLITE_DONE) err = DBQzErrorFromSQLite(rc);
    }
  }
  return context->EndWrite(started, err);
}

bool CDBQzTable::DeletesRecordByRecord() const {
  DBQzTriggerManager* triggers = fBase->GetTriggerManager();
  if (triggers && triggers->HasTrigger(fNumber, DB_TriggerDelete)) return true;
  for (const auto& r : GetRelationsEnding())
    if (r->GetIntegrity() != DB_IntegrityNone) return true;
  return false;
}

VError CDBQzTable::DeleteAllRecords(CDBQzBaseContext* context) {
  VError err = CheckDataCall(fBase, context);
  if (err != VE_OK) return err;
  if (!fBase->IsDataWritable()) return MakeDBError(fBase->HasDataFile() ? kDBErr_DataReadOnly : kDBErr_NoDataFile);
  if (!context->CanDeleteAllRecords(*this)) return MakeDBError(kDBErr_RecordLocked);
  if (DeletesRecordByRecord()) {
    VRefPtr<CDBQzSelection> all = SelectAllRecords(context, err);
    if (!all) return err;
    VRefPtr<CDBQzSet> refused = NewSet();
    err = all->DeleteRecords(context, refused.Get());
    return err == VE_OK && !refused->IsEmpty() ? MakeDBError(kDBErr_IntegrityReject) : err;
  }
  DBQzConnection* connection = context->GetConnection(err);
  if (!connection) return err;
  bool started = false;
  if ((err = context->BeginWrite(started)) != VE_OK) return err;
  err = connection->Exec("DELETE FROM " + DataTableName(fNumber));
  return context->EndWrite(started, err);
}

VError CDBQzTable::SuspendIndexMaintenance(CDBQzBaseContext* context) {
  VError err = CheckDataCall(fBase, context);
  if (err != VE_OK) return err;
  if (!fBase->IsDataWritable()) return MakeDBError(fBase->HasDataFile() ? kDBErr_DataReadOnly : kDBErr_NoDataFile);
  DBQzConnection* connection = context->GetConnection(err);
  if (!connection) return err;
  std::string drop;
  for (const auto& index : GetIndexes())
    if (!index->IsUnique()) drop += "DROP INDEX IF EXISTS " + index->GetSQLName() + ";";
  if (drop.empty()) return VE_OK;
  bool started = false;
  if ((err = context->BeginWrite(started)) != VE_OK) return err;
  return context->EndWrite(started, connection->Exec(drop));
}

VError CDBQzTable::ResumeIndexMaintenance(CDBQzBaseContext* context) {
  VError err = CheckDataCall(fBase, context);
  if (err != VE_OK) return err;
  if (!fBase->IsDataWritable()) return VE_OK;
  DBQzConnection* connection = context->GetConnection(err);
  if (!connection) return err;
  std::map<std::string, std::string> wanted = fBase->WantedIndexes();
  std::string create;
  for (const auto& index : GetIndexes())
    if (auto it = wanted.find(index->GetSQLName()); it != wanted.end()) create += it->second + ";";
  if (create.empty()) return VE_OK;
  bool started = false;
  if ((err = context->BeginWrite(started)) != VE_OK) return err;
  return context->EndWrite(started, connection->Exec(create));
}

VRefPtr<CDBQzSelection> CDBQzTable::SelectAllRecords(CDBQzBaseContext* context, VError& outErr) const {
  outErr = CheckDataCall(fBase, context);
  DBQzConnection* connection = outErr == VE_OK ? context->GetConnection(outErr) : nullptr;
  if (!connection) return nullptr;
  sqlite3_stmt* stmt = connection->Prepare("SELECT rn FROM " + DataTableName(fNumber) + " ORDER BY rn", outErr);
  if (!stmt) return nullptr;
  StStatementReset reset(stmt);
  std::vector<sLONG> records;
  if ((outErr = CollectRecordNumbers(stmt, records)) != VE_OK) return nullptr;
  VRefPtr<CDBQzSelection> selection = CDBQzSelection::New(fNumber, 4);
  selection->Assign(std::move(records));
  return selection;
}

VRefPtr<CDBQzSelection> CDBQzTable::NewSelection(sLONG kind) const { return CDBQzSelection::New(fNumber, kind); }

VRefPtr<CDBQzSet> CDBQzTable::NewSet() const { return CDBQzSet::New(fNumber); }

VRefPtr<CDBQzQueryResult> CDBQzTable::ExecuteQuery(const CDBQzQuery& query, CDBQzBaseContext* context,
                                                   const DBQzQueryOptions& options, VError& outErr) {
  outErr = CheckDataCall(fBase, context);
  if (outErr != VE_OK) return nullptr;
  return DBQzExecuteQuery(*this, query, context, options, outErr);
}

sLONG CDBQzTable::GetLockStatus(sLONG recordNumber, CDBQzBaseContext* asker, VRefPtr<DBQzBag>* outOwner) const {
  if (outOwner) *outOwner = nullptr;
  if (!fBase) return 0;
  CDBQzBaseContext* owner = fBase->GetRecordLockOwner(fNumber, recordNumber);
  if (!owner || owner == asker) return 0;
  if (outOwner) {
    CDBQzContext* holder = owner->GetContext();
    *outOwner = holder ? holder->RetainLockOwnerDescription() : DBQzBag::New();
  }
  return 1;
}

sLONG8 CDBQzTable::PeekNextSequenceNumber() const { return fBase ? fBase->PeekSequenceNumber(fNumber) : -1; }

VError CDBQzTable::SetNextSequenceNumber(sLONG8 next) {
  return fBase ? fBase->SetSequenceNumber(fNumber, next) : MakeDBError(kDBErr_BaseClosed);
}

VError CDBQzTable::SkipSequenceNumbers(sLONG8 count) {
  if (!fBase) return MakeDBError(kDBErr_BaseClosed);
  return fBase->SkipSequenceNumbers(fNumber, count);
}

}  // namespace nexa
